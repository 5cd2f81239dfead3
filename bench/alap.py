"""What every part of the benchmark uses: where the build, the data and the results lie, the
tables of each workload, the other kinds of join measured, and the note line.
"""

import os

GYOKER = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EPITES = os.path.join(GYOKER, "build", "bench")
ADAT = os.path.join(GYOKER, "bench", "data")
EREDMENYEK = os.path.join(GYOKER, "bench", "results")

# The tables of each workload, in join order.
TABLAK = {"W1": ["A", "B"], "W2": ["A", "B"], "W3": ["T1", "T2", "T3", "T4"], "W4": ["P", "R"],
          "W5": ["A", "B", "S"], "W6": ["F", "O", "D"]}

# The other kinds of join measured on a workload's quoted CSV files beside its inner join, each
# as (the row's name after the workload's, tablajoin's option, DuckDB's join): the left join
# where every key has its partner, the semi and anti joins where every left row has ten.
FAJTAK = {"W1": [("left", "--left", "LEFT")],
          "W2": [("semi", "--semi", "SEMI"), ("anti", "--anti", "ANTI")]}


def megjegyzes(szoveg):
    print("-- " + szoveg, flush=True)
