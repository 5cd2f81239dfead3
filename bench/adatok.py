"""The workloads' files: generated once per workload, N and seed into bench/data, with the
number of result rows the join must give.
"""

import os
import subprocess

from alap import ADAT, EPITES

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
