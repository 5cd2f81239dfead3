#!/usr/bin/env python3
"""The CSV form's kinds of join against an engine written elsewhere: SQLite's command-line
shell computes NATURAL JOIN, NATURAL LEFT, RIGHT and FULL JOIN, EXISTS and NOT EXISTS on the
same random chains of files, and the two must give the same rows. SQL has no row order, so the
rows are compared as multisets, each row's cells in the order of their columns' names; a
missing cell is SQL's NULL, which the output writes as an empty field, and the common columns
of a right or full join take the right's value where the left has none, as SQLite's do.

Usage: fajtak_sqlite_test.py TABLAJOIN"""

import collections
import csv
import io
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

TABLAJOIN = ""

NEVEK = ["a", "b", "c", "k"]
# Empty and repeated cells, quoted ones, and spaces, which CSV keeps.
ERTEKEK = ["1", "2", "", "x,y", 'a"b', "p\nq", " s "]

# The option of each kind and how SQLite says it, as a join operator or as a filter.
KINDS = [("", "NATURAL JOIN"), ("--left", "NATURAL LEFT JOIN"),
         ("--right", "NATURAL RIGHT JOIN"), ("--full", "NATURAL FULL JOIN"),
         ("--semi", "EXISTS"), ("--anti", "NOT EXISTS")]


def veletlen_fajl(v):
    """A header of one to three distinct names and up to five rows, none at times."""
    oszlopok = v.sample(NEVEK, v.randint(1, 3))
    sorok = [[v.choice(ERTEKEK) for _ in oszlopok] for _ in range(v.choice([0, 1, 3, 5, 8]))]
    return oszlopok, sorok


def csv_szoveg(oszlopok, sorok):
    ki = io.StringIO()
    w = csv.writer(ki, lineterminator="\n")
    w.writerow(oszlopok)
    w.writerows(sorok)
    return ki.getvalue()


def idezett(nev):
    return '"' + nev + '"'


def lekerdezes(kapcsolo, muvelet, fajlok):
    """The SQL of a chain of one kind over tables t0, t1, ..."""
    if kapcsolo not in ("--semi", "--anti"):
        return "SELECT * FROM t0 " + " ".join(f"{muvelet} t{i}" for i in range(1, len(fajlok)))
    # The right adds no column: each step filters the first file's rows on its own columns.
    feltetelek = []
    for i in range(1, len(fajlok)):
        kozos = [n for n in fajlok[i][0] if n in fajlok[0][0]]
        egyezik = " AND ".join(f"t{i}.{idezett(n)} = t0.{idezett(n)}" for n in kozos) or "1"
        feltetelek.append(f"{muvelet} (SELECT 1 FROM t{i} WHERE {egyezik})")
    return "SELECT * FROM t0 WHERE " + " AND ".join(feltetelek)


def sorok_nev_szerint(szoveg):
    """The rows of a CSV text as a multiset, each its cells in the order of the names."""
    rekordok = list(csv.reader(io.StringIO(szoveg, newline="")))
    if not rekordok:
        return None, collections.Counter()
    fej = rekordok[0]
    sorrend = sorted(range(len(fej)), key=lambda i: fej[i])
    return ([fej[i] for i in sorrend],
            collections.Counter(tuple(r[i] for i in sorrend) for r in rekordok[1:]))


class FajtakSqlite(unittest.TestCase):
    def test_every_kind_gives_the_rows_that_sqlite_gives(self):
        v = random.Random(20270101)
        mappa = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, mappa)
        osszevetesek, sorok, hianyos = 0, 0, 0
        for kor in range(400):
            fajlok = [veletlen_fajl(v) for _ in range(v.randint(2, 4))]
            utak = []
            for i, (oszlopok, tabla) in enumerate(fajlok):
                utak.append(os.path.join(mappa, f"t{i}.csv"))
                with open(utak[-1], "w", encoding="utf-8", newline="") as f:
                    f.write(csv_szoveg(oszlopok, tabla))
            sql = [f".import --csv {ut} t{i}" for i, ut in enumerate(utak)]
            sql += [".mode csv", ".headers on", ".nullvalue ''"]
            for j, (kapcsolo, muvelet) in enumerate(KINDS):
                sql += [f".once {os.path.join(mappa, f'sql{j}.csv')}",
                        lekerdezes(kapcsolo, muvelet, fajlok) + ";",
                        f".nullvalue '\x01'", f".once {os.path.join(mappa, f'null{j}.csv')}",
                        lekerdezes(kapcsolo, muvelet, fajlok) + ";", ".nullvalue ''"]
            subprocess.run(["sqlite3", ":memory:"], input="\n".join(sql) + "\n", text=True,
                           check=True, capture_output=True)
            for j, (kapcsolo, _) in enumerate(KINDS):
                with open(os.path.join(mappa, f"sql{j}.csv"), encoding="utf-8", newline="") as f:
                    vart_fej, vart = sorok_nev_szerint(f.read())
                with open(os.path.join(mappa, f"null{j}.csv"), encoding="utf-8", newline="") as f:
                    hianyos += f.read().count("\x01")
                argumentumok = [TABLAJOIN, "--csv"] + ([kapcsolo] if kapcsolo else []) + utak
                futas = subprocess.run(argumentumok, capture_output=True)
                with self.subTest(kor=kor, fajta=kapcsolo or "inner"):
                    self.assertEqual(futas.returncode, 0, futas.stdout + futas.stderr)
                    fej, kapott = sorok_nev_szerint(futas.stdout.decode("utf-8"))
                    if vart_fej is not None:
                        self.assertEqual(fej, vart_fej)
                    self.assertEqual(kapott, vart, "\n".join(csv_szoveg(*t) for t in fajlok))
                osszevetesek += 1
                sorok += sum(vart.values())
        print(f"{osszevetesek} runs agree with SQLite, {sorok} rows in all, "
              f"{hianyos} of their cells missing")
        self.assertGreater(hianyos, 300)


if __name__ == "__main__":
    TABLAJOIN = sys.argv[1]
    if shutil.which("sqlite3") is None:
        print("sqlite3 not found (Debian: sqlite3)")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
