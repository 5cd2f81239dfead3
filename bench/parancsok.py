"""The commands of each tool for a workload: each maker takes (workload, base path of its
files, output path) and returns the command, a (command, standard input) pair, or None where
the tool cannot express the workload.
"""

from adatok import csv_fejlec
from alap import TABLAK

DEBIAN_PYTHON = "/usr/bin/python3"  # pandas comes from Debian's python3-pandas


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
    elif munka == "W6":
        parancs = (f"csvjoin -I -c origin {f['F']} {f['O']} | csvjoin -I -c dest - {f['D']} "
                   f"> {ki}")
    else:
        return None  # without a column it pairs rows by position, not every combination
    return ["bash", "-c", "set -o pipefail; " + parancs]


def tablajoin_csv_parancs(tablajoin, kapcsolo=None):
    """tablajoin --csv, with the option of a kind of join where one is given."""
    def parancs(munka, alap, ki):
        return ([tablajoin, "--csv", "-o", ki] + ([kapcsolo] if kapcsolo else [])
                + [f"{alap}_{t}.csv" for t in TABLAK[munka]])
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
    elif munka == "W6":
        f6 = f"<(tail -n +2 {alap}_F.csv | LC_ALL=C sort -t, -k6,6)"
        j1 = f"LC_ALL=C join -t, -1 6 -2 1 {f6} {t[1]}"                 # origin, ..., dest 7th
        parancs = f"LC_ALL=C join -t, -1 7 -2 1 <({j1} | {rendezve('', 7)}) {t[2]} > {ki}"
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
    elif munka == "W6":
        parancs = f"mlr --csv join -j origin -f {f['O']} then join -j dest -f {f['D']} {f['F']} > {ki}"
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
  const [szalak, kapcsolat, feltetel, ki, ...bemenetek] = process.argv.slice(1);
  const db = await DuckDBInstance.create(':memory:');
  const c = await db.connect();
  await c.run(`SET threads = ${Number(szalak)}`);
  const from = bemenetek.map((b, i) => `read_csv('${b}', all_varchar = true) AS t${i}`)
    .join(` ${kapcsolat} JOIN `);
  await c.run(`COPY (SELECT * FROM ${from} ${feltetel}) TO '${ki}' (HEADER)`);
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


def duckdb_parancs(szalak, fajta=None):
    """DuckDB's natural join, or the join `fajta` (LEFT, SEMI, ANTI) of two files on the first
    file's first column, the key of W1 and W2."""
    def parancs(munka, alap, ki):
        bemenetek = [f"{alap}_{t}.csv" for t in TABLAK[munka]]
        if fajta:
            kapcsolat, feltetel = fajta, f"USING ({csv_fejlec(bemenetek[0])[0]})"
        else:
            kapcsolat = "CROSS" if munka == "W4" else "NATURAL"  # it refuses a natural product
            feltetel = ""
        return ["node", "-e", DUCKDB, str(szalak), kapcsolat, feltetel, ki] + bemenetek
    return parancs
