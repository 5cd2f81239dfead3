#!/usr/bin/env python3
"""Faults while the table file's output is written: a file-size limit, a full disk, a read-only
file system (for the CSV form too), SIGKILL at random moments, a pipe closed early, and a result
too large to hold. Whatever happens, the file at the output path is either the old one or the
complete new one, no temporary file stays behind (but in the one moment the guarantees name),
and a failed run names the failure in one message with exit status 1. The CSV form's own cases
are in tests/csv/kimeneti_hibak.py.

Usage: kimeneti_hibak.py TABLAJOIN CASE. Exit status 77 marks a case that this machine cannot
run (ctest shows it as skipped). TABLAJOIN_SIGKILL_FUTASOK sets the number of SIGKILL runs.
"""

import os
import subprocess
import tempfile
import time

from hibak_segito import (CSAK_OLVASHATO, ELFOGYOTT, KESZ, KIHAGYVA, REGI, TUL_NAGY, csv_bemenetek,
                          ellenoriz, fut, futtat, hibas_irast_var, ideiglenesek, ir, kilovesek,
                          lezart_csobe, megtelo_lemezen, nagy_bemenet, nevterben, olvas,
                          tmpfs_csatol)


def egy_kulcsu_bemenet(join_lista, sorok=200_000):
    """A one-column table whose rows all hold the same key: joined with itself it gives
    sorok * sorok rows."""
    return b"join(" + join_lista + b")\n\nT(k)\n" + b"1\n" * sorok


# ---- cases ----


def fajlmeret_korlat(tablajoin):
    """A file-size limit below the output's size, with the old output elsewhere or the
    input itself at the output path."""
    bemenet = nagy_bemenet(10_000)
    with tempfile.TemporaryDirectory() as m:
        be, ki = os.path.join(m, "be.txt"), os.path.join(m, "ki.txt")
        ir(be, bemenet)
        ir(ki, REGI)
        hibas_irast_var(tablajoin, m, be, ki, REGI, TUL_NAGY, fajlmeret=len(bemenet) + 4096)
        hibas_irast_var(tablajoin, m, be, be, bemenet, TUL_NAGY, fajlmeret=len(bemenet) + 4096)
        # The limit itself is no fault: below it the same run succeeds.
        kod, uzenet, _ = futtat(tablajoin, be, ki)
        ellenoriz((kod, uzenet) == (0, KESZ), f"korlat nelkul: {kod} {uzenet!r}")
    print("fajlmeret-korlat: 2 futas, 2 ep regi fajl, 0 ideiglenes fajl")


def lemez_megtelt(tablajoin):
    """The table file, about 300 KB in, 1.6 MB out."""
    return megtelo_lemezen(tablajoin, "lemez_megtelt", {"be.txt": nagy_bemenet(10_000)}, "ki.txt",
                           "lemez megtelt")


def csak_olvashato(tablajoin):
    """An output on a file system mounted read-only, existing or new, the input itself among
    them, for both forms: the cause is the file system, not the file, and nothing changes."""
    if (kod := nevterben(tablajoin, "csak_olvashato")) is not None:
        return kod
    with tempfile.TemporaryDirectory() as m:
        if not tmpfs_csatol(m, "size=4m"):
            return KIHAGYVA
        try:
            a, b, _ = csv_bemenetek(100)
            fajlok = {"t.txt": nagy_bemenet(100), "ki.txt": REGI, "a.csv": a, "b.csv": b,
                      "ki.csv": REGI}
            for nev, tartalom in fajlok.items():
                ir(os.path.join(m, nev), tartalom)
            if subprocess.call(["mount", "-o", "remount,ro", m]) != 0:
                print("a tmpfs nem csatolhato at csak olvashatonak")
                return KIHAGYVA
            t, ab = os.path.join(m, "t.txt"), [os.path.join(m, "a.csv"), os.path.join(m, "b.csv")]
            for be, ki in ((t, t), (t, "ki.txt"), (t, "uj.txt"), (ab, "a.csv"), (ab, "ki.csv"),
                           (ab, "uj.csv")):
                kod, uzenet, _ = futtat(tablajoin, be, os.path.join(m, ki))
                ellenoriz((kod, uzenet) == (1, CSAK_OLVASHATO), f"{ki}: {kod} {uzenet!r}")
            for nev, tartalom in fajlok.items():
                ellenoriz(olvas(os.path.join(m, nev)) == tartalom, f"{nev} megvaltozott")
            ellenoriz(sorted(os.listdir(m)) == sorted(fajlok), os.listdir(m))
        finally:
            subprocess.call(["umount", m])
    print("csak olvashato fajlrendszer: 6 futas, mind a fajlrendszert nevezi meg, "
          "semmi nem valtozott")
    return 0


def sigkill(tablajoin):
    """SIGKILL at random moments of a run with a large write, half of the runs with the input
    at the output path."""
    bemenet = nagy_bemenet(200_000)
    with tempfile.TemporaryDirectory() as m:
        be, ki = os.path.join(m, "be.txt"), os.path.join(m, "ki.txt")
        kilovesek(tablajoin, m, {be: bemenet}, be, [(ki, REGI), (be, bemenet)], "SIGKILL")


def cso_lezarva(tablajoin):
    """The table file into a named pipe."""
    lezart_csobe(tablajoin, {"be.txt": nagy_bemenet(50_000)}, "be.txt", False, "lezart cso")


def vegtelen_eredmeny(tablajoin):
    """join(T,T) over 200,000 rows of one key: 4e10 rows streamed to the writer, stopped by a
    file-size limit as any failed write is, with little memory."""
    bemenet = egy_kulcsu_bemenet(b"T,T")
    with tempfile.TemporaryDirectory() as m:
        be, ki = os.path.join(m, "be.txt"), os.path.join(m, "ki.txt")
        ir(be, bemenet)
        ir(ki, REGI)
        korlat = 64 << 20
        kezdet = time.monotonic()
        kod, uzenet, rss = futtat(tablajoin, be, ki, fajlmeret=korlat)
        ido = time.monotonic() - kezdet
        ellenoriz(kod == 1 and uzenet == TUL_NAGY, f"{kod} {uzenet!r}")
        ellenoriz(olvas(ki) == REGI, "a regi kimenet megvaltozott")
        ellenoriz(not ideiglenesek(m), "ideiglenes fajl maradt")
        # Held in memory the rows that fit in the limit alone would take more than this.
        ellenoriz(rss < 1024, f"{rss:.0f} MiB memoria: az utolso join nem folyamatosan irodik")
    print(f"4e10 soros join, {korlat >> 20} MiB fajlmeret-korlat: irasi hiba {ido:.1f} s "
          f"alatt, legfeljebb {rss:.0f} MiB memoria")


def elfogyott_memoria(tablajoin):
    """join(T,T,T) over the same table: the intermediate join(T,T) cannot be held."""
    if any(s in os.environ.get("TABLAJOIN_SANITIZE", "") for s in ("address", "thread")):
        # The sanitizers map terabytes of shadow memory and do not start under RLIMIT_AS.
        print("sanitizer alatt a cimter nem korlatozhato")
        return KIHAGYVA
    bemenet = egy_kulcsu_bemenet(b"T,T,T")
    with tempfile.TemporaryDirectory() as m:
        be, ki = os.path.join(m, "be.txt"), os.path.join(m, "ki.txt")
        ir(be, bemenet)
        ir(ki, REGI)
        kezdet = time.monotonic()
        kod, uzenet, _ = futtat(tablajoin, be, ki, cimter=512 << 20)
        ido = time.monotonic() - kezdet
        ellenoriz(kod == 1 and uzenet == ELFOGYOTT, f"{kod} {uzenet!r}")
        ellenoriz(olvas(ki) == REGI, "a regi kimenet megvaltozott")
        ellenoriz(not ideiglenesek(m), "ideiglenes fajl maradt")
    print(f"4e10 soros koztes eredmeny 512 MiB cimterben: 'Elfogyott a memoria!' {ido:.1f} s alatt")
    return 0


if __name__ == "__main__":
    fut([fajlmeret_korlat, lemez_megtelt, csak_olvashato, sigkill, cso_lezarva, vegtelen_eredmeny,
         elfogyott_memoria])
