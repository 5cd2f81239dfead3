#!/usr/bin/env python3
"""Faults while the CSV form's output is written: a full disk, SIGKILL at random moments, a pipe
closed early, an input that cannot be read among several, and the output onto an input. Whatever
happens, the file at the output path is either the old one or the complete new one, no
temporary file stays behind (but in the one moment the guarantees name), and a failed run
names the failure in one message with exit status 1. A read-only file system is a case of
tests/kimeneti_hibak.py for both forms.

Usage: kimeneti_hibak.py TABLAJOIN CASE. Exit status 77 marks a case that this machine cannot
run (ctest shows it as skipped). TABLAJOIN_SIGKILL_FUTASOK sets the number of SIGKILL runs.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from hibak_segito import (KESZ, REGI, csv_bemenetek, ellenoriz, fut, futtat, ir,
                          kilovesek, lezart_csobe, megtelo_lemezen, olvas)


def lemez_megtelt(tablajoin):
    """About 340 KB in, 1.2 MB out, with an old output beside the inputs and with the first
    of them as the output."""
    a, b, eredmeny = csv_bemenetek(15_000)
    ellenoriz(len(eredmeny) > 1 << 20, "az eredmeny elfer a lemezen")
    return megtelo_lemezen(tablajoin, "lemez_megtelt", {"a.csv": a, "b.csv": b}, "ki.csv",
                           "CSV, lemez megtelt")


def sigkill(tablajoin):
    """SIGKILL at random moments of a run with a large write, half of the runs into an old
    output beside the inputs, half into the first of them."""
    a, b, _ = csv_bemenetek(200_000)
    with tempfile.TemporaryDirectory() as m:
        be = [os.path.join(m, "a.csv"), os.path.join(m, "b.csv")]
        ki = os.path.join(m, "ki.csv")
        kilovesek(tablajoin, m, {be[0]: a, be[1]: b}, be, [(ki, REGI), (be[0], a)],
                  "CSV, SIGKILL")


def cso_lezarva(tablajoin):
    """Into a named pipe given with -o, and into standard output."""
    a, b, _ = csv_bemenetek(50_000)
    lezart_csobe(tablajoin, {"a.csv": a, "b.csv": b}, ["a.csv", "b.csv"], True, "CSV, lezart cso")


def olvashatatlan_bemenet(tablajoin):
    """Among several large CSV files one that cannot be read (missing, a folder, a read
    failure), first, in the middle or last: the message names that file, status 1, and no
    output is written, an old one left as it was."""
    a, b, _ = csv_bemenetek(100_000)
    with tempfile.TemporaryDirectory() as m:
        os.mkdir(os.path.join(m, "mappa"))
        ir(os.path.join(m, "a.csv"), a)
        ir(os.path.join(m, "b.csv"), b)
        ir(os.path.join(m, "regi.csv"), REGI)
        hibak = {"nincs.csv": b'Hibas fajlnev: "nincs.csv"!', "mappa": b'Hibas fajlnev: "mappa"!',
                 # Opened, but no byte of it can be read.
                 "/proc/self/mem": b'Olvasasi hiba a(z) "/proc/self/mem" fajlban!'}
        db = 0
        for rossz, vart in hibak.items():
            for fajlok in ([rossz, "a.csv", "b.csv"], ["a.csv", rossz, "b.csv"],
                           ["a.csv", "b.csv", rossz]):
                for ki in ("regi.csv", "uj.csv", "-"):
                    p = subprocess.run([tablajoin, "--csv", "-o", ki, *fajlok], cwd=m,
                                       capture_output=True, timeout=300)
                    uzenet = p.stderr if ki == "-" else p.stdout
                    ellenoriz((p.returncode, uzenet) == (1, vart),
                              f"{fajlok} -> {ki}: {p.returncode} {p.stdout!r} {p.stderr!r}")
                    ellenoriz(p.stdout == b"" if ki == "-" else p.stderr == b"",
                              f"{fajlok} -> {ki}: {p.stdout[:50]!r} {p.stderr[:50]!r}")
                    ellenoriz(olvas(os.path.join(m, "regi.csv")) == REGI,
                              "a regi kimenet megvaltozott")
                    ellenoriz(sorted(os.listdir(m)) == ["a.csv", "b.csv", "mappa", "regi.csv"],
                              f"{fajlok} -> {ki}: {sorted(os.listdir(m))}")
                    db += 1
    print(f"CSV, olvashatatlan bemenet: {db} futas, mind a hibas fajlt nevezi meg, "
          "semmi nem irodott")


def kimenet_bemenetre(tablajoin):
    """-o onto the first or the last of the inputs, large enough to be read and written on
    the workers: the file holds the join of the inputs as they were, byte for byte."""
    a, b, eredmeny = csv_bemenetek(300_000)
    with tempfile.TemporaryDirectory() as m:
        be = [os.path.join(m, "a.csv"), os.path.join(m, "b.csv")]
        for ki in be:
            ir(be[0], a)
            ir(be[1], b)
            kod, uzenet, _ = futtat(tablajoin, be, ki)
            ellenoriz((kod, uzenet) == (0, KESZ), f"{kod} {uzenet!r}")
            ellenoriz(olvas(ki) == eredmeny, f"{os.path.basename(ki)}: hibas eredmeny")
            masik = be[1] if ki == be[0] else be[0]
            ellenoriz(olvas(masik) == (b if ki == be[0] else a), "a masik bemenet megvaltozott")
            ellenoriz(sorted(os.listdir(m)) == ["a.csv", "b.csv"], os.listdir(m))
    print(f"CSV, kimenet a bemenetre: 2 futas, {len(eredmeny)} bajtos eredmeny, byte-ra egyezik")


if __name__ == "__main__":
    fut([lemez_megtelt, sigkill, cso_lezarva, olvashatatlan_bemenet, kimenet_bemenetre])
