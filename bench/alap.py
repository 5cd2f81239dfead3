"""What every part of the benchmark uses: where the build, the data and the results lie, the
tables of each workload, and the note line.
"""

import os

GYOKER = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EPITES = os.path.join(GYOKER, "build", "bench")
ADAT = os.path.join(GYOKER, "bench", "data")
EREDMENYEK = os.path.join(GYOKER, "bench", "results")

# The tables of each workload, in join order.
TABLAK = {"W1": ["A", "B"], "W2": ["A", "B"], "W3": ["T1", "T2", "T3", "T4"], "W4": ["P", "R"],
          "W5": ["A", "B", "S"]}


def megjegyzes(szoveg):
    print("-- " + szoveg, flush=True)
