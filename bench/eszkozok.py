"""The tools that are run, each with its command maker, whether its CSV output has a header
line, and the environment it runs in: those present (the Node ones installed when asked for),
for the table file's rows, for the quoted CSV files' rows and for the other kinds of join.
"""

import os
import shutil
import subprocess

from alap import megjegyzes
from parancsok import (DEBIAN_PYTHON, csvkit_parancs, duckdb_parancs, miller_parancs,
                       pandas_parancs, polars_parancs, sort_join_parancs, sqlite_parancs,
                       tablajoin_csv_parancs)
from telepites import DUCKDB_CSOMAG, POLARS_CSOMAGOK, npm_telepit


# The processors this run may use (`taskset -c 0,1` for two): the threads of every tool that
# takes a count.
MAGOK = len(os.sched_getaffinity(0))


def eszkozok(tablajoin, valasztott, telepithet):
    """(tools of the table file's rows, tools of the quoted CSV rows, tools of the other kinds'
    rows), each a list of (name, command maker, CSV output has a header line, environment); only
    the `valasztott` names where that is given. tablajoin runs the table file itself, so it has
    no maker; a kind's maker is made for the kind, from tablajoin's option and DuckDB's join."""

    def kell(*nevek):
        return not valasztott or any(nev in valasztott for nev in nevek)

    tablas = [("tablajoin", None, False, None)]
    if shutil.which("sqlite3"):
        tablas.append(("sqlite3", sqlite_parancs, True, None))
    else:
        megjegyzes("sqlite3 skipped: not installed")
    tablas.append(("sort+join", sort_join_parancs, False, None))
    if shutil.which("mlr"):
        tablas.append(("miller", miller_parancs, True, None))
    else:
        megjegyzes("miller skipped: not installed")
    if os.path.exists(DEBIAN_PYTHON) and subprocess.run(
            [DEBIAN_PYTHON, "-c", "import pandas"], capture_output=True).returncode == 0:
        tablas.append(("pandas", pandas_parancs, True, None))
    else:
        megjegyzes("pandas skipped: python3-pandas not installed")
    if kell("duckdb", "duckdb-1thread"):
        kornyezet = npm_telepit("npm", [DUCKDB_CSOMAG], "@duckdb/node-api", telepithet)
        if kornyezet:
            tablas.append(("duckdb", duckdb_parancs(MAGOK), True, kornyezet))
            tablas.append(("duckdb-1thread", duckdb_parancs(1), True, kornyezet))
        else:
            megjegyzes("duckdb skipped: the npm package " + DUCKDB_CSOMAG
                       + " could not be installed or does not load")
    if kell("polars"):
        kornyezet = npm_telepit("npm-polars", POLARS_CSOMAGOK, "nodejs-polars", telepithet)
        if kornyezet:
            tablas.append(("polars", polars_parancs, True,
                           dict(kornyezet, POLARS_MAX_THREADS=str(MAGOK))))
        else:
            megjegyzes("polars skipped: the npm packages " + " ".join(POLARS_CSOMAGOK)
                       + " could not be installed or do not load")
    # The quoted CSV files: tablajoin --csv and every tool that reads quoted fields.
    csvs = [("tablajoin-csv", tablajoin_csv_parancs(tablajoin), True, None)]
    csvs += [e for e in tablas if e[0] in ("sqlite3", "miller", "duckdb", "duckdb-1thread",
                                           "polars")]
    if shutil.which("csvjoin"):
        csvs.append(("csvkit", csvkit_parancs, True, None))
    else:
        megjegyzes("csvkit skipped: not installed")
    # The other kinds beside DuckDB's joins of the same kinds.
    fajtas = [("tablajoin-csv", lambda kapcsolo, _: tablajoin_csv_parancs(tablajoin, kapcsolo),
               True, None)]
    for nev, szalak in (("duckdb", MAGOK), ("duckdb-1thread", 1)):
        for e in csvs:
            if e[0] == nev:
                fajtas.append((nev, lambda _, fajta, s=szalak: duckdb_parancs(s, fajta), True,
                               e[3]))
    if valasztott:
        tablas = [e for e in tablas if e[0] in valasztott]
        csvs = [e for e in csvs if e[0] in valasztott]
        fajtas = [e for e in fajtas if e[0] in valasztott]
    return tablas, csvs, fajtas
