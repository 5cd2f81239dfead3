#!/usr/bin/env python3
"""Joins larger than memory: tablajoin in memory, tablajoin within a memory budget (-S), and
DuckDB under the same memory_limit, spilling into the same folder and ordered by the left
rows' places (ORDER BY row numbers taken as the files are read, then the columns by name, so
that its output holds tablajoin's rows in tablajoin's order), in one run, alternating. Prints
a Markdown table: the medians of wall time and peak resident memory, the bytes tablajoin
spilled (from one run of the profile build), and checks that the budgeted run writes the bytes
of the run in memory.

Usage: bench/lemezen.py [-r RUNS] [-t TMP] [CASE...], a case being WORKLOAD:N:SIZE, e.g.
W1:10000000:128M (the default cases are the three below); SIZE "-" runs without -S, with the
budget the run finds itself.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from adatok import adatot_general, csv_fejlec  # noqa: E402
from alap import ADAT, EPITES, GYOKER, TABLAK, megjegyzes  # noqa: E402
from telepites import DUCKDB_CSOMAG, epit, npm_telepit  # noqa: E402

ESETEK = ["W1:10000000:128M", "W2:2000000:64M", "W3:3000000:96M"]

DUCKDB = r"""
const { DuckDBInstance } = require('@duckdb/node-api');
(async () => {
  const [szalak, memoria, tmp, sql] = process.argv.slice(1);
  const db = await DuckDBInstance.create(':memory:');
  const c = await db.connect();
  await c.run(`SET threads = ${Number(szalak)}`);
  if (memoria !== '-') await c.run(`SET memory_limit = '${memoria}'`);
  await c.run(`SET temp_directory = '${tmp}'`);
  await c.run(sql);
})().catch(e => { console.error(e); process.exit(1); });
"""


def duckdb_sql(fajlok, ki):
    """The natural join of the files left to right, ordered as tablajoin orders its rows."""
    oszlopok = []
    for f in fajlok:
        oszlopok += [o for o in csv_fejlec(f) if o not in oszlopok]
    reszek = [f"(SELECT *, row_number() OVER () AS __s{i} FROM read_csv('{f}', all_varchar = true))"
              for i, f in enumerate(fajlok)]
    rend = ", ".join(f"__s{i}" for i in range(len(fajlok)))
    nevek = ", ".join(f'"{o}"' for o in sorted(oszlopok, key=lambda o: o.encode()))
    return (f"COPY (SELECT {nevek} FROM {' NATURAL JOIN '.join(reszek)} ORDER BY {rend}) "
            f"TO '{ki}' (HEADER)")


def meres(parancs, env=None, kudarc_lehet=False):
    """Wall seconds and peak resident MiB of one run under /usr/bin/time; None for a failed run
    of another tool, whose message's first line is noted."""
    r = subprocess.run(["/usr/bin/time", "-f", "%e %M", *parancs], capture_output=True,
                       env=env, text=True)
    if r.returncode != 0:
        if kudarc_lehet:
            sor = next((s for s in r.stderr.splitlines() if "Error" in s), r.stderr[:200])
            megjegyzes(f"duckdb failed: {sor.strip()[:160]}")
            return None
        sys.exit(f"a futas nem sikerult: {parancs[:3]}...: {r.stderr[-400:]}")
    fal, kib = r.stderr.strip().splitlines()[-1].split()
    return float(fal), int(kib) / 1024


def kiirt_bajtok(profil, parancs):
    r = subprocess.run([profil, *parancs[1:]], capture_output=True, text=True)
    talalt = re.search(r"^kiirt_bajtok\s+(\d+)", r.stderr, re.M)
    return int(talalt.group(1)) if talalt else 0


def main():
    a = argparse.ArgumentParser()
    a.add_argument("-r", "--runs", type=int, default=3)
    a.add_argument("-t", "--tmp", default=os.environ.get("TMPDIR", "/tmp"))
    a.add_argument("esetek", nargs="*", default=ESETEK)
    args = a.parse_args()
    epit()
    for lepes in (["cmake", "--preset", "profil"], ["cmake", "--build", "--preset", "profil"]):
        subprocess.run(lepes, cwd=GYOKER, check=True, stdout=subprocess.DEVNULL)
    tablajoin = os.path.join(EPITES, "tablajoin")
    profil = os.path.join(GYOKER, "build", "profil", "tablajoin")
    node = npm_telepit("npm", [DUCKDB_CSOMAG], "@duckdb/node-api", True)
    if node is None:
        megjegyzes("duckdb skipped: the npm package " + DUCKDB_CSOMAG + " is not there")
    # Every tool runs on the processors this process may use (`taskset -c 0,1` for two).
    szalak = str(len(os.sched_getaffinity(0)))
    env = dict(os.environ, TABLAJOIN_SZALAK=szalak)
    megjegyzes(f"{szalak} threads for every tool")
    print("| workload | budget | tablajoin in memory | tablajoin within the budget | ratio | "
          "spilled | DuckDB within the budget | DuckDB / tablajoin |")
    print("|---|---|---|---|---|---|---|---|")
    for eset in args.esetek:
        munka, n, keret = eset.split(":")
        alap = adatot_general(munka, int(n), 1)[0]
        fajlok = [f"{alap}_{t}.csv" for t in TABLAK[munka]]
        # Without a run in memory to compare with (above 100 M rows), the outputs go nowhere:
        # two of that size would not fit on the disk beside the spill.
        nagy = keret == "-" and int(n) > 100_000_000
        ki_m, ki_s, ki_d = (os.devnull if nagy else os.path.join(ADAT, f"lemezen_{x}.csv")
                            for x in "msd")
        memoriaban = [tablajoin, "--csv", "-o", ki_m, *fajlok]
        keretben = [tablajoin, "--csv", *(["-S", keret] if keret != "-" else []), "-T", args.tmp,
                    "-o", ki_s, *fajlok]
        duck = ["node", "-e", DUCKDB, szalak, keret + "B" if keret != "-" else "-", args.tmp,
                duckdb_sql(fajlok, ki_d)]
        m, s, d = [], [], []
        for _ in range(args.runs):
            if not nagy:
                m.append(meres(memoriaban, env))
            s.append(meres(keretben, env))
            if node is not None and (not d or d[-1] is not None):
                d.append(meres(duck, node, True))
        if m and subprocess.call(["cmp", "-s", ki_m, ki_s]) != 0:
            sys.exit(f"{eset}: a keretben futo kimenete mas")
        spill = kiirt_bajtok(profil, keretben)
        med = lambda x, i: statistics.median(r[i] for r in x)  # noqa: E731
        mem = f"{med(m, 0):.2f} s, {med(m, 1):.0f} MiB" if m else "-"
        arany = f"{med(s, 0) / med(m, 0):.2f}x" if m else "-"
        if d and d[-1] is None:
            duckdb, dt = "out of memory", "-"
        else:
            duckdb = f"{med(d, 0):.2f} s, {med(d, 1):.0f} MiB" if d else "-"
            dt = f"{med(d, 0) / med(s, 0):.2f}x" if d else "-"
        print(f"| {munka} N={int(n):,} | {keret} | {mem} | {med(s, 0):.2f} s, {med(s, 1):.0f} MiB | "
              f"{arany} | {spill / 2**20:.0f} MiB | {duckdb} | {dt} |", flush=True)
        for ki in (ki_m, ki_s, ki_d):
            if ki != os.devnull and os.path.exists(ki):
                os.unlink(ki)


if __name__ == "__main__":
    main()
