#!/usr/bin/env python3
"""Runs tablajoin and the tools a user would reach for instead on the same generated files.

Each tool runs the workloads W1-W5 at each N; every run is checked for the expected number of
result rows, and the medians of wall time, CPU time (user + system) and peak RSS are printed as
a table with the floor (read the input, write an output of tablajoin's size) and the ratios,
and written to bench/results/latest.tsv. A tool that is missing and cannot be installed is
skipped with a note. Exit status 1 when any run gave a wrong row count or failed.

Each workload runs twice: as the table file (tablajoin) and the plain CSV files (the others),
and as CSV files with about one cell in twenty quoted around a comma, which tablajoin reads with
--csv like every other tool (rows "W1-csv" and so on).

    bench/futtat.py                      N = 100000 and 1000000, 3 runs each
    bench/futtat.py -n 10000 -r 1        a quick check, as CI runs it
    bench/futtat.py -n 10000000 -w W1 -t tablajoin
"""

import argparse
import mmap
import os
import shutil
import statistics
import subprocess
import sys

GYOKER = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EPITES = os.path.join(GYOKER, "build", "bench")
ADAT = os.path.join(GYOKER, "bench", "data")
EREDMENYEK = os.path.join(GYOKER, "bench", "results")
DUCKDB_CSOMAG = "@duckdb/node-api@1.5.6-r.1"
# Later releases of the Polars package do not install here; its native part is pinned beside it.
POLARS_CSOMAGOK = ["nodejs-polars@0.25.2", "nodejs-polars-linux-x64-gnu@0.25.2"]
NPM_IDOKORLAT = 300  # seconds an npm install may take, so that a hung registry cannot stall CI
IDO = "/usr/bin/time"
DEBIAN_PYTHON = "/usr/bin/python3"  # pandas comes from Debian's python3-pandas

# The tables of each workload, in join order.
TABLAK = {"W1": ["A", "B"], "W2": ["A", "B"], "W3": ["T1", "T2", "T3", "T4"], "W4": ["P", "R"],
          "W5": ["A", "B", "S"]}


def megjegyzes(szoveg):
    print("-- " + szoveg, flush=True)


# ---- setting up ----

def debian_csomagok(csomagok):
    """Installs the Debian packages that are missing; apt-get update at most once."""
    hianyzik = [c for c in csomagok
                if subprocess.run(["dpkg", "-s", c], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode != 0]
    if not hianyzik:
        return
    if os.geteuid() != 0 or not shutil.which("apt-get"):
        megjegyzes("missing packages, not installed (needs root and apt-get): " + " ".join(hianyzik))
        return
    megjegyzes("installing " + " ".join(hianyzik))
    kornyezet = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "update", "-qq"], env=kornyezet, stdout=subprocess.DEVNULL)
    for c in hianyzik:  # one at a time, so that one that is not found does not stop the others
        if subprocess.run(["apt-get", "install", "-y", "-qq", c], env=kornyezet,
                          stdout=subprocess.DEVNULL).returncode != 0:
            megjegyzes("could not install " + c)


def npm_telepit(mappa, csomagok, modul, telepithet):
    """Node packages in bench/data/<mappa>, each set in its own folder, since an npm install
    without a package.json removes what it was not asked for. Returns the environment in which
    node finds `modul`, or None when it is not there, cannot be installed, or does not load."""
    if not shutil.which("node"):
        return None
    hely = os.path.join(ADAT, mappa)
    kornyezet = dict(os.environ, NODE_PATH=os.path.join(hely, "node_modules"))

    def betolt():
        try:
            return subprocess.run(["node", "-e", f"require('{modul}')"], env=kornyezet,
                                  capture_output=True, timeout=60).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    if betolt():
        return kornyezet
    if not telepithet or not shutil.which("npm"):
        return None
    os.makedirs(hely, exist_ok=True)
    try:
        r = subprocess.run(["npm", "install", "--prefix", hely, "--no-audit", "--no-fund",
                            "--no-save"] + csomagok, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=NPM_IDOKORLAT)
    except subprocess.TimeoutExpired:
        return None
    return kornyezet if r.returncode == 0 and betolt() else None


def epit():
    for lepes in (["cmake", "--preset", "bench"], ["cmake", "--build", "--preset", "bench"]):
        subprocess.run(lepes, cwd=GYOKER, check=True, stdout=subprocess.DEVNULL)


# ---- data ----

def adatot_general(munka, n, mag):
    """Writes the workload's files unless present; returns (base path, expected rows)."""
    alap = os.path.join(ADAT, f"{munka.lower()}_{n}")
    vart_fajl = alap + ".sorok"
    if not os.path.exists(vart_fajl) or open(vart_fajl).read().split()[1] != str(mag):
        vart = subprocess.run([os.path.join(EPITES, "bench", "generalo"), munka, str(n), str(mag),
                               ADAT], check=True, capture_output=True, text=True).stdout.strip()
        with open(vart_fajl, "w") as f:
            f.write(f"{vart} {mag}\n")
    return alap, int(open(vart_fajl).read().split()[0])


def csv_fejlec(ut):
    with open(ut) as f:
        return f.readline().strip().split(",")


# ---- counting result rows ----

def sorok(ut, fejlec):
    """Lines of a CSV output, less the header line when it has one."""
    if not os.path.exists(ut):
        return -1
    with open(ut, "rb") as f:
        if os.fstat(f.fileno()).st_size == 0:
            return 0
        with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
            db = m[:].count(b"\n")
            if m[-1:] != b"\n":
                db += 1
    return db - (1 if fejlec else 0)


def eredmeny_sorai(ut):
    """Rows of the result table, the last table of a tablajoin output file."""
    if not os.path.exists(ut):
        return -1
    with open(ut, "rb") as f:
        with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
            fej = m.rfind(b"\r\n\r\nresult(")
            if fej < 0:
                return 0
            fej_vege = m.find(b"\r\n", fej + 4)
            return m[fej_vege + 2:].count(b"\r\n")


# ---- the commands of each tool ----

def csvkit_parancs(munka, alap, ki):
    """csvjoin joins every file on one column each; a chain on other columns goes through a pipe."""
    f = {t: f"{alap}_{t}.csv" for t in TABLAK[munka]}
    if munka in ("W1", "W2"):
        kulcs = csv_fejlec(f["A"])[0]
        parancs = f"csvjoin -I -c {kulcs} {f['A']} {f['B']} > {ki}"
    elif munka == "W3":
        parancs = (f"csvjoin -I -c b {f['T1']} {f['T2']} | csvjoin -I -c c - {f['T3']} "
                   f"| csvjoin -I -c d - {f['T4']} > {ki}")
    elif munka == "W5":
        parancs = f"csvjoin -I -c g {f['A']} {f['B']} | csvjoin -I -c a - {f['S']} > {ki}"
    else:
        return None  # without a column it pairs rows by position, not every combination
    return ["bash", "-c", "set -o pipefail; " + parancs]


def tablajoin_csv_parancs(tablajoin):
    def parancs(munka, alap, ki):
        return [tablajoin, "--csv", "-o", ki] + [f"{alap}_{t}.csv" for t in TABLAK[munka]]
    return parancs


def sqlite_parancs(munka, alap, ki):
    sql = [".mode csv"]
    for t in TABLAK[munka]:
        sql.append(f".import {alap}_{t}.csv {t}")
    sql += [".headers on", f".output {ki}",
            "SELECT * FROM " + " NATURAL JOIN ".join(TABLAK[munka]) + ";"]
    return ["sqlite3", ":memory:"], "\n".join(sql) + "\n"


def rendezve(forras, mezo):
    return f"LC_ALL=C sort -t, -k{mezo},{mezo} {forras}"


def sort_join_parancs(munka, alap, ki):
    """GNU sort + join; the key goes first in join's output, so later keys move one field on."""
    t = [f"<(tail -n +2 {alap}_{nev}.csv | LC_ALL=C sort -t, -k1,1)" for nev in TABLAK[munka]]
    if munka in ("W1", "W2"):
        parancs = f"LC_ALL=C join -t, {t[0]} {t[1]} > {ki}"
    elif munka == "W3":
        t1 = f"<(tail -n +2 {alap}_T1.csv | LC_ALL=C sort -t, -k2,2)"
        j1 = f"LC_ALL=C join -t, -1 2 -2 1 {t1} {t[1]}"                       # b,a,c
        j2 = f"LC_ALL=C join -t, -1 3 -2 1 <({j1} | {rendezve('', 3)}) {t[2]}"   # c,b,a,d
        parancs = f"LC_ALL=C join -t, -1 4 -2 1 <({j2} | {rendezve('', 4)}) {t[3]} > {ki}"
    elif munka == "W5":
        j1 = f"LC_ALL=C join -t, {t[0]} {t[1]}"                                      # g,a,b
        parancs = f"LC_ALL=C join -t, -1 2 -2 1 <({j1} | {rendezve('', 2)}) {t[2]} > {ki}"
    else:
        return None  # join pairs rows on a field; it has no product
    return ["bash", "-c", parancs]


def miller_parancs(munka, alap, ki):
    f = {t: f"{alap}_{t}.csv" for t in TABLAK[munka]}
    if munka in ("W1", "W2"):
        kulcs = csv_fejlec(f["A"])[0]
        parancs = f"mlr --csv join -j {kulcs} -f {f['A']} {f['B']} > {ki}"
    elif munka == "W3":
        parancs = (f"mlr --csv join -j b -f {f['T1']} then join -j c -f {f['T3']} "
                   f"then join -j d -f {f['T4']} {f['T2']} > {ki}")
    elif munka == "W5":
        parancs = f"mlr --csv join -j g -f {f['A']} then join -j a -f {f['S']} {f['B']} > {ki}"
    else:
        parancs = (f"mlr --csv join -j _k -f <(mlr --csv put '$_k=1' {f['P']}) "
                   f"then cut -x -f _k <(mlr --csv put '$_k=1' {f['R']}) > {ki}")
    return ["bash", "-c", parancs]


PANDAS = r"""
import sys, pandas as pd
ki, bemenetek = sys.argv[1], sys.argv[2:]
t = pd.read_csv(bemenetek[0], dtype=str)
for b in bemenetek[1:]:
    u = pd.read_csv(b, dtype=str)
    t = t.merge(u, how="inner") if set(t.columns) & set(u.columns) else t.merge(u, how="cross")
t.to_csv(ki, index=False)
"""


def pandas_parancs(munka, alap, ki):
    return [DEBIAN_PYTHON, "-c", PANDAS, ki] + [f"{alap}_{t}.csv" for t in TABLAK[munka]]


DUCKDB = r"""
const { DuckDBInstance } = require('@duckdb/node-api');
(async () => {
  const [szalak, kapcsolat, ki, ...bemenetek] = process.argv.slice(1);
  const db = await DuckDBInstance.create(':memory:');
  const c = await db.connect();
  await c.run(`SET threads = ${Number(szalak)}`);
  const from = bemenetek.map((b, i) => `read_csv('${b}', all_varchar = true) AS t${i}`)
    .join(` ${kapcsolat} JOIN `);
  await c.run(`COPY (SELECT * FROM ${from}) TO '${ki}' (HEADER)`);
})().catch(e => { console.error(e); process.exit(1); });
"""


POLARS = r"""
const pl = require('nodejs-polars');
const [ki, ...bemenetek] = process.argv.slice(1);
const olvas = b => pl.readCSV(b, { inferSchemaLength: 0 });  // every column as a string
let t = olvas(bemenetek[0]);
for (const b of bemenetek.slice(1)) {
  const u = olvas(b);
  const kozos = t.columns.filter(o => u.columns.includes(o));
  t = kozos.length > 0 ? t.join(u, { on: kozos, how: 'inner' }) : t.join(u, { how: 'cross' });
}
t.writeCSV(ki);
"""


def polars_parancs(munka, alap, ki):
    return ["node", "-e", POLARS, ki] + [f"{alap}_{t}.csv" for t in TABLAK[munka]]


def duckdb_parancs(szalak):
    def parancs(munka, alap, ki):
        kapcsolat = "CROSS" if munka == "W4" else "NATURAL"  # DuckDB refuses a natural product
        return (["node", "-e", DUCKDB, str(szalak), kapcsolat, ki]
                + [f"{alap}_{t}.csv" for t in TABLAK[munka]])
    return parancs


# ---- measuring ----

def mer(parancs, kornyezet=None, bemenet=None):
    """Runs the command under /usr/bin/time: (ok, wall s, cpu s, peak MiB, its stderr)."""
    meres = os.path.join(ADAT, "ido.txt")
    r = subprocess.run([IDO, "-f", "%e %U %S %M", "-o", meres] + parancs, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, env=kornyezet, input=bemenet, text=True)
    with open(meres) as f:
        sorok_ = f.read().split("\n")
    e, u, s, m = [x for x in sorok_ if x.strip()][-1].split()
    return r.returncode == 0, float(e), float(u) + float(s), int(m) / 1024, r.stderr.strip()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("-n", type=int, action="append", help="rows per table (repeatable)")
    ap.add_argument("-r", "--runs", type=int, default=3, help="runs of each measurement")
    ap.add_argument("-w", "--workload", action="append", choices=sorted(TABLAK), help="repeatable")
    ap.add_argument("-t", "--tool", action="append", help="only these tools (repeatable)")
    ap.add_argument("--seed", type=int, default=20240601)
    ap.add_argument("--no-install", action="store_true", help="use only what is present")
    ap.add_argument("--timeout", type=float, default=600, help="seconds a single run may take")
    ap.add_argument("--once-over", type=float, default=30,
                    help="a tool whose first run takes longer (wall s) is run only once")
    ap.add_argument("-o", "--output", default=os.path.join(EREDMENYEK, "latest.tsv"))
    ap.add_argument("--append", action="store_true", help="add to the output file's lines")
    ap.add_argument("--form", choices=["table", "csv", "both"], default="both",
                    help="the table file row, the quoted CSV row, or both")
    a = ap.parse_args()
    ns = a.n or [100000, 1000000]
    munkak = a.workload or sorted(TABLAK)

    if not a.no_install:
        debian_csomagok(["g++", "cmake", "ninja-build", "libbenchmark-dev", "time", "sqlite3",
                         "miller", "python3-pandas", "csvkit"]
                        + ([] if shutil.which("node") else ["nodejs"])
                        + ([] if shutil.which("npm") else ["npm"]))
    os.makedirs(ADAT, exist_ok=True)
    epit()
    tablajoin = os.path.join(EPITES, "tablajoin")
    generalo = os.path.join(EPITES, "bench", "generalo")

    def kell(*nevek):
        return not a.tool or any(nev in a.tool for nev in nevek)

    # (name, command maker, CSV output has a header line, environment)
    eszkozok = [("tablajoin", None, False, None)]
    if shutil.which("sqlite3"):
        eszkozok.append(("sqlite3", sqlite_parancs, True, None))
    else:
        megjegyzes("sqlite3 skipped: not installed")
    eszkozok.append(("sort+join", sort_join_parancs, False, None))
    if shutil.which("mlr"):
        eszkozok.append(("miller", miller_parancs, True, None))
    else:
        megjegyzes("miller skipped: not installed")
    if os.path.exists(DEBIAN_PYTHON) and subprocess.run(
            [DEBIAN_PYTHON, "-c", "import pandas"], capture_output=True).returncode == 0:
        eszkozok.append(("pandas", pandas_parancs, True, None))
    else:
        megjegyzes("pandas skipped: python3-pandas not installed")
    if kell("duckdb", "duckdb-1thread"):
        kornyezet = npm_telepit("npm", [DUCKDB_CSOMAG], "@duckdb/node-api", not a.no_install)
        if kornyezet:
            eszkozok.append(("duckdb", duckdb_parancs(2), True, kornyezet))
            eszkozok.append(("duckdb-1thread", duckdb_parancs(1), True, kornyezet))
        else:
            megjegyzes("duckdb skipped: the npm package " + DUCKDB_CSOMAG
                       + " could not be installed or does not load")
    if kell("polars"):
        kornyezet = npm_telepit("npm-polars", POLARS_CSOMAGOK, "nodejs-polars", not a.no_install)
        if kornyezet:
            eszkozok.append(("polars", polars_parancs, True, kornyezet))
        else:
            megjegyzes("polars skipped: the npm packages " + " ".join(POLARS_CSOMAGOK)
                       + " could not be installed or do not load")
    # The quoted CSV files: tablajoin --csv and every tool that reads quoted fields.
    csv_eszkozok = [("tablajoin-csv", tablajoin_csv_parancs(tablajoin), True, None)]
    csv_eszkozok += [e for e in eszkozok if e[0] in ("sqlite3", "miller", "duckdb",
                                                     "duckdb-1thread", "polars")]
    if shutil.which("csvjoin"):
        csv_eszkozok.append(("csvkit", csvkit_parancs, True, None))
    else:
        megjegyzes("csvkit skipped: not installed")
    if a.tool:
        eszkozok = [e for e in eszkozok if e[0] in a.tool]
        csv_eszkozok = [e for e in csv_eszkozok if e[0] in a.tool]
    sorok_formai = []
    if a.form in ("table", "both"):
        sorok_formai.append(("", eszkozok))
    if a.form in ("csv", "both"):
        sorok_formai.append(("-csv", csv_eszkozok))

    eredmenyek = []  # (tool, workload, n, wall, cpu, mib)
    hibak = []
    for n in ns:
        for munka, (forma, forma_eszkozei) in ((m, f) for m in munkak for f in sorok_formai):
            alap, vart = adatot_general(munka, n, a.seed)
            be = alap + ".txt"
            sor_neve = munka + forma
            if forma:
                alap += "_q"
                megjegyzes(f"{sor_neve} N={n}: quoted CSV files, {vart} result rows")
            else:
                megjegyzes(f"{munka} N={n}: {os.path.getsize(be) / 2**20:.1f} MiB in, {vart} result rows")
            ki_meret = None
            for nev, keszito, fejlec, kornyezet in forma_eszkozei:
                ki = os.path.join(ADAT, f"ki_{nev}.out")
                bemenet = None
                if nev == "tablajoin":
                    parancs = [tablajoin, be, ki]
                else:
                    parancs = keszito(munka, alap, ki)
                    if parancs is None:
                        continue
                    if isinstance(parancs, tuple):
                        parancs, bemenet = parancs
                meresek = []
                futasok = a.runs
                for _ in range(a.runs):
                    if len(meresek) == 1 and meresek[0][0] > a.once_over:
                        futasok = 1
                        break
                    if os.path.exists(ki):
                        os.remove(ki)
                    jo, fal, cpu, mib, hibakimenet = mer(
                        ["timeout", str(a.timeout)] + parancs, kornyezet, bemenet)
                    kapott = eredmeny_sorai(ki) if nev == "tablajoin" else sorok(ki, fejlec)
                    if not jo or kapott != vart:
                        hibak.append(f"{nev} {sor_neve} N={n}: exit {'ok' if jo else 'failed'}, "
                                     f"{kapott} rows, expected {vart}"
                                     + (f"; {hibakimenet[-300:]}" if hibakimenet else ""))
                        break
                    meresek.append((fal, cpu, mib))
                    if nev == "tablajoin":
                        ki_meret = os.path.getsize(ki)
                if os.path.exists(ki):
                    os.remove(ki)
                if meresek and len(meresek) == futasok:
                    eredmenyek.append((nev, sor_neve, n) + tuple(statistics.median(m[i] for m in meresek)
                                                                 for i in range(3)))
            if ki_meret is not None:
                # Into a new file each time, as tablajoin writes its output.
                ki = os.path.join(ADAT, "ki_floor.out")
                meresek = []
                for _ in range(a.runs):
                    if os.path.exists(ki):
                        os.remove(ki)
                    meresek.append(mer([generalo, "padlo", be, ki, str(ki_meret)])[1:4])
                os.remove(ki)
                eredmenyek.append(("floor", munka, n) + tuple(statistics.median(m[i] for m in meresek)
                                                              for i in range(3)))

    os.makedirs(os.path.dirname(os.path.abspath(a.output)), exist_ok=True)
    uj = not a.append or not os.path.exists(a.output)
    with open(a.output, "w" if uj else "a") as f:
        if uj:
            f.write("tool\tworkload\tn\twall_s\tcpu_s\tpeak_mib\n")
        for nev, munka, n, fal, cpu, mib in eredmenyek:
            f.write(f"{nev}\t{munka}\t{n}\t{fal:.3f}\t{cpu:.3f}\t{mib:.1f}\n")
    tablazat(eredmenyek)
    for h in hibak:
        print("WRONG: " + h)
    return 1 if hibak else 0


def tablazat(eredmenyek):
    """A Markdown table per N: each tool's medians, its time against tablajoin's and the floor's."""
    for n in sorted({e[2] for e in eredmenyek}):
        sajat = {e[1]: e for e in eredmenyek if e[2] == n and e[0] in ("tablajoin", "tablajoin-csv")}
        padlo = {e[1]: e for e in eredmenyek if e[2] == n and e[0] == "floor"}
        print(f"\nN = {n:,}: median wall s, CPU s, peak MiB; x tablajoin, x floor (wall)\n")
        print("| tool | workload | wall s | CPU s | peak MiB | × tablajoin | × floor |")
        print("|---|---|---:|---:|---:|---:|---:|")
        for nev, munka, _, fal, cpu, mib in sorted((e for e in eredmenyek if e[2] == n),
                                                    key=lambda e: (e[1], e[3])):
            s = sajat.get(munka)
            p = padlo.get(munka)
            xs = f"{fal / s[3]:.1f}" if s and s[3] > 0 else "–"
            xp = f"{fal / p[3]:.1f}" if p and p[3] > 0 else "–"
            print(f"| {nev} | {munka} | {fal:.2f} | {cpu:.2f} | {mib:.0f} | {xs} | {xp} |")
        # tablajoin on the quoted CSV files against the same workload as a table file.
        aranyok = [(m, sajat[m + "-csv"][3] / sajat[m][3]) for m in sorted(sajat)
                   if m + "-csv" in sajat and sajat[m][3] > 0]
        if aranyok:
            print("\ntablajoin --csv on the quoted files, x the table file (wall): "
                  + ", ".join(f"{m} {x:.2f}" for m, x in aranyok))


if __name__ == "__main__":
    sys.exit(main())
