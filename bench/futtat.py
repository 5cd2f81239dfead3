#!/usr/bin/env python3
"""Runs tablajoin and the tools a user would reach for instead on the same generated files.

Each tool runs the workloads W1-W6 at each N; every run is checked for the expected number of
result rows, and the medians of wall time, CPU time (user + system) and peak RSS are printed as
a table with the floor (read the input, write an output of tablajoin's size) and the ratios,
and written to bench/results/latest.tsv. A tool that is missing and cannot be installed is
skipped with a note. Exit status 1 when any run gave a wrong row count or failed.

Each workload runs twice: as the table file (tablajoin) and the plain CSV files (the others),
and as CSV files with about one cell in twenty quoted around a comma, which tablajoin reads with
--csv like every other tool (rows "W1-csv" and so on). On the quoted files of W1 the left join,
and of W2 the semi and the anti join, run beside DuckDB's (rows "W1-left", "W2-semi",
"W2-anti").

    bench/futtat.py                      N = 100000 and 1000000, 3 runs each
    bench/futtat.py -n 10000 -r 1        a quick check, as CI runs it
    bench/futtat.py -n 10000000 -w W1 -t tablajoin

Its parts: alap (paths, workloads), telepites (packages, the build), adatok (the data),
parancsok and eszkozok (the tools), meres (the runs), tablazat (the TSV and the tables).
"""

import argparse
import os
import shutil
import sys

from adatok import adatot_general
from alap import ADAT, EPITES, EREDMENYEK, FAJTAK, TABLAK, megjegyzes
from eszkozok import eszkozok
from meres import eredmeny_sorai, eszkozt_mer, padlot_mer, sorok
from tablazat import tablazat, tsv_ir
from telepites import debian_csomagok, epit


def sort_mer(eszkozok_, keszit, munka, alap, sor_neve, n, vart, a, eredmenyek, hibak):
    """Every tool of one row of the tables: keszit(tool's maker) gives its command (or a
    (command, standard input) pair, or None where it cannot run the row). Returns tablajoin's
    output size, for the floor."""
    ki_meret = None
    for nev, keszito, fejlec, kornyezet in eszkozok_:
        ki = os.path.join(ADAT, f"ki_{nev}.out")
        parancs, bemenet = keszit(nev, keszito, ki), None
        if parancs is None:
            continue
        if isinstance(parancs, tuple):
            parancs, bemenet = parancs
        szamlal = eredmeny_sorai if nev == "tablajoin" else lambda ut: sorok(ut, fejlec)
        medianok, hiba, meret = eszkozt_mer(parancs, kornyezet, bemenet, ki, szamlal, vart,
                                            a.runs, a.once_over, a.timeout)
        if hiba:
            hibak.append(f"{nev} {sor_neve} N={n}: {hiba}")
        if nev == "tablajoin" and meret is not None:
            ki_meret = meret
        if medianok:
            eredmenyek.append((nev, sor_neve, n) + medianok)
    return ki_meret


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

    tabla_eszkozok, csv_eszkozok, fajta_eszkozok = eszkozok(tablajoin, a.tool, not a.no_install)
    sorok_formai = []
    if a.form in ("table", "both"):
        sorok_formai.append(("", tabla_eszkozok))
    if a.form in ("csv", "both"):
        sorok_formai.append(("-csv", csv_eszkozok))

    eredmenyek = []  # (tool, workload, n, wall, cpu, mib)
    hibak = []
    for n in ns:
        for munka, (forma, forma_eszkozei) in ((m, f) for m in munkak for f in sorok_formai):
            alap, vart, fajtak_vart = adatot_general(munka, n, a.seed)
            be = alap + ".txt"
            sor_neve = munka + forma
            if forma:
                alap += "_q"
                megjegyzes(f"{sor_neve} N={n}: quoted CSV files, {vart} result rows")
            else:
                megjegyzes(f"{munka} N={n}: {os.path.getsize(be) / 2**20:.1f} MiB in, {vart} result rows")
            ki_meret = sort_mer(
                forma_eszkozei,
                lambda nev, keszito, ki: [tablajoin, be, ki] if nev == "tablajoin"
                else keszito(munka, alap, ki),
                munka, alap, sor_neve, n, vart, a, eredmenyek, hibak)
            if ki_meret is not None:
                eredmenyek.append(("floor", munka, n) + padlot_mer(generalo, be, ki_meret, a.runs))
            if not forma:
                continue
            for fajta, kapcsolo, duckdb_fajta in FAJTAK.get(munka, []):
                megjegyzes(f"{munka}-{fajta} N={n}: quoted CSV files, {fajtak_vart[fajta]} result rows")
                sort_mer(fajta_eszkozok,
                         lambda nev, keszito, ki: keszito(kapcsolo, duckdb_fajta)(munka, alap, ki),
                         munka, alap, f"{munka}-{fajta}", n, fajtak_vart[fajta], a, eredmenyek,
                         hibak)

    os.makedirs(os.path.dirname(os.path.abspath(a.output)), exist_ok=True)
    tsv_ir(a.output, a.append, eredmenyek)
    tablazat(eredmenyek)
    for h in hibak:
        print("WRONG: " + h)
    return 1 if hibak else 0


if __name__ == "__main__":
    sys.exit(main())
