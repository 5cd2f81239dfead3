"""The workloads' files: generated once per workload, N and seed into bench/data, with the
number of result rows the join must give.
"""

import os
import subprocess

from alap import ADAT, EPITES, FAJTAK

FOLYAMKENT = 50_000_000


def adatot_general(munka, n, mag):
    """Writes the workload's files unless present; returns (base path, expected rows, the
    expected rows of each other kind of join measured on it, by its row's name)."""
    alap = os.path.join(ADAT, f"{munka.lower()}_{n}")
    vart_fajl = alap + ".sorok"

    def sorai():
        return open(vart_fajl).read().split("\n") if os.path.exists(vart_fajl) else []

    if (len(sorai()) < 2 or sorai()[0].split()[1] != str(mag)
            or (munka in FAJTAK and len(sorai()[1].split()) != 3)):
        # W1 from 50 M rows on is written as a stream and as plain CSV alone, so that its files
        # need not fit in memory nor the disk hold every form.
        folyam = ["csv"] if munka == "W1" and n >= FOLYAMKENT else []
        vart = subprocess.run([os.path.join(EPITES, "bench", "generalo"), munka, str(n), str(mag),
                               ADAT, *folyam], check=True, capture_output=True,
                              text=True).stdout.split("\n")
        with open(vart_fajl, "w") as f:
            f.write(f"{vart[0]} {mag}\n{vart[1] if len(vart) > 1 else ''}\n")
    elso, fajtak = sorai()[:2]
    szamok = dict(zip(("left", "semi", "anti"), map(int, fajtak.split())))
    return alap, int(elso.split()[0]), {nev: szamok[nev] for nev, _, _ in FAJTAK.get(munka, [])}


def csv_fejlec(ut):
    with open(ut) as f:
        return f.readline().strip().split(",")
