#!/usr/bin/env python3
"""Runs larger than their memory budget, against the real binary: the same bytes as the run
in memory on random chains of CSV files (quoted cells, line breaks and commas in cells,
repeated and skewed keys, products, empty files) and of table files (CR LF, spaces around
cells, rows of other widths, standard input) with one and four threads; the temporary folder missing, not a
folder, read-only or full (a table file's too); inputs with no end and standard input; SIGKILL while spilling; and
a run under an address-space limit that finds its budget by itself. Whatever happens, the temporary folder is left as it was and the
output is the old one or the complete new one.

Usage: lemezen.py TABLAJOIN CASE. Exit status 77 marks a case that this machine cannot run.
"""

import contextlib
import os
import random
import resource
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hibak_segito import (KESZ, KIHAGYVA, REGI, ellenoriz, fut, ir, nevterben, olvas,
                          tmpfs_csatol)

CELLAK = [b"", b"0", b"1", b"01", b"s", b'"a,b"', b'"p\nq"', b'"r\r\ns"', b'""""', b" x "]


def veletlen_csv(v, oszlopok, sorok, ferde):
    sor_veg = b"\r\n" if v.random() < 0.3 else b"\n"
    ki = [b",".join(oszlopok) + sor_veg]
    for _ in range(sorok):
        cellak = [b"s" if ferde and v.random() < 0.7 else v.choice(CELLAK) for _ in oszlopok]
        ki.append(b",".join(cellak) + sor_veg)
    return b"".join(ki)


def futtat(tablajoin, argumentumok, env=None, korlat=None, idokorlat=300):
    def korlatok():
        if korlat is not None:
            resource.setrlimit(resource.RLIMIT_AS, (korlat, korlat))
    p = subprocess.run([tablajoin, "--csv", *argumentumok], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, env=dict(os.environ, **(env or {})),
                       preexec_fn=korlatok, timeout=idokorlat)
    return p.returncode, p.stdout


def azonos(tablajoin):
    """Random chains of one to three files, each spilled under budgets from 64 KiB up; the
    later files are small, so that a chain of products stays small too."""
    v = random.Random(7)
    nevek = [b"a", b"b", b"k", b"A"]
    with tempfile.TemporaryDirectory() as m, tempfile.TemporaryDirectory() as tmp:
        futasok = 0
        for kor in range(40):
            fajlok = []
            for i in range(v.randint(1, 3)):
                oszlopok = v.sample(nevek, v.randint(1, 3))
                sorok = v.choice([0, 5, 200, 3000] if i == 0 else [0, 5, 40])
                ut = os.path.join(m, f"t{i}.csv")
                ir(ut, veletlen_csv(v, oszlopok, sorok, i == 0 and v.random() < 0.3))
                fajlok.append(ut)
            vart_ut = os.path.join(m, "vart.csv")
            kod, uzenet = futtat(tablajoin, ["-o", vart_ut, *fajlok])
            ellenoriz((kod, uzenet) == (0, KESZ), f"{kor}. kor, memoriaban: {kod} {uzenet!r}")
            for keret, szalak in (("64K", "1"), ("300K", "4"), ("1M", "4")):
                ki = os.path.join(m, "ki.csv")
                kod, uzenet = futtat(tablajoin, ["-S", keret, "-T", tmp, "-o", ki, *fajlok],
                                     {"TABLAJOIN_SZALAK": szalak})
                ellenoriz((kod, uzenet) == (0, KESZ), f"{kor}. kor, -S {keret}: {kod} {uzenet!r}")
                ellenoriz(olvas(ki) == olvas(vart_ut), f"{kor}. kor, -S {keret}: mas a kimenet")
                ellenoriz(not os.listdir(tmp), f"maradt az ideiglenes mappaban: {os.listdir(tmp)}")
                futasok += 1
    print(f"{futasok} futas a memoria kerete folott, mind azonos a memoriaban futoval")


def bemenetek(m, sorok=20_000, kulcsok=5000):
    a = b"k,v\n" + b"".join(b'%d,"a,%d"\n' % (i % kulcsok, i) for i in range(sorok))
    b = b"k,w\n" + b"".join(b"%d,b%d\n" % (i % kulcsok, i) for i in range(sorok))
    utak = [os.path.join(m, "a.csv"), os.path.join(m, "b.csv")]
    ir(utak[0], a)
    ir(utak[1], b)
    return utak


def ures(tmpfs):
    """The tmpfs holds no file, and none of its blocks is taken."""
    ellenoriz(not os.listdir(tmpfs), f"maradt: {os.listdir(tmpfs)}")
    ellenoriz(os.statvfs(tmpfs).f_bfree == os.statvfs(tmpfs).f_blocks, "foglalt hely maradt")


@contextlib.contextmanager
def kis_tmpfs(m, nev, beallitas="size=1m"):
    """A tmpfs of 1 MiB mounted at m/nev for the block, or None where none can be mounted;
    on leaving, it must be empty (see ures)."""
    ut = os.path.join(m, nev)
    os.mkdir(ut)
    if not tmpfs_csatol(ut, beallitas):
        yield None
        return
    try:
        yield ut
        ures(ut)
    finally:
        subprocess.call(["umount", ut])


def hibat_var(tablajoin, m, mappa, vart, env=None):
    ki = os.path.join(m, "ki.csv")
    ir(ki, REGI)
    be = bemenetek(m)
    elotte = sorted(os.listdir(m))
    kod, uzenet = futtat(tablajoin, ["-S", "64K", "-T", mappa, "-o", ki, *be], env)
    ellenoriz(kod == 1, f"kilepesi kod {kod}, 1 kellett ({uzenet!r})")
    ellenoriz(uzenet == vart, f"uzenet {uzenet!r}, {vart!r} kellett")
    ellenoriz(olvas(ki) == REGI, "a regi kimenet megvaltozott")
    ellenoriz(sorted(os.listdir(m)) == elotte, f"maradt valami: {os.listdir(m)}")


def mappa_hibak(tablajoin):
    """A missing temporary folder, a file in its place, and a read-only file system."""
    if (kod := nevterben(tablajoin, "mappa_hibak")) is not None:
        return kod
    with tempfile.TemporaryDirectory() as m:
        nincs = os.path.join(m, "nincs")
        hibat_var(tablajoin, m, nincs, b'Nincs "%s" ideiglenes mappa!' % nincs.encode())
        fajl = os.path.join(m, "fajl")
        ir(fajl, b"")
        hibat_var(tablajoin, m, fajl, b'Nincs "%s" ideiglenes mappa!' % fajl.encode())
        # TMPDIR is the folder when no -T is given.
        kod, uzenet = futtat(tablajoin, ["-S", "64K", "-o", os.path.join(m, "ki.csv"),
                                         *bemenetek(m)], {"TMPDIR": nincs})
        ellenoriz(uzenet == b'Nincs "%s" ideiglenes mappa!' % nincs.encode(), uzenet)
        with kis_tmpfs(m, "ro", "size=1m,ro") as ro:
            if ro is None:
                return KIHAGYVA
            hibat_var(tablajoin, m, ro, b'Az ideiglenes mappa ("%s") nem irhato!' % ro.encode())
    print("hianyzo mappa, fajl a helyen, csak olvashato fajlrendszer: mind megnevezve")


def megtelt(tablajoin):
    """A temporary folder of 1 MiB for a spill of several, in the CSV form and from a table
    file."""
    if (kod := nevterben(tablajoin, "megtelt")) is not None:
        return kod
    with tempfile.TemporaryDirectory() as m, kis_tmpfs(m, "tmp") as tmp:
        if tmp is None:
            return KIHAGYVA
        vart = b'Megtelt az ideiglenes mappa ("%s")!' % tmp.encode()
        for szalak in ("1", "4"):
            hibat_var(tablajoin, m, tmp, vart, {"TABLAJOIN_SZALAK": szalak})
            ures(tmp)
        be, ki = os.path.join(m, "be.txt"), os.path.join(m, "ki.txt")
        sorok = b"".join(b"%d,a%d\n" % (i % 5000, i) for i in range(40_000))
        ir(be, b"join(A, B)\n\nA(k, v)\n" + sorok + b"\nB(k, w)\n" + sorok)
        ir(ki, REGI)
        elotte = sorted(os.listdir(m))
        for szalak in ("1", "4"):
            kod, uzenet = tablafajllal(tablajoin, be, ki, {"TABLAJOIN_MEMORIA": "64K",
                                                          "TABLAJOIN_SZALAK": szalak, "TMPDIR": tmp})
            ellenoriz((kod, uzenet) == (1, vart), f"tablafajl: {kod} {uzenet!r}")
            ellenoriz(olvas(ki) == REGI, "a regi kimenet megvaltozott")
            ellenoriz(sorted(os.listdir(m)) == elotte, os.listdir(m))
            ures(tmp)
    print("megtelt ideiglenes mappa, CSV es tablafajl: megnevezve, a regi kimenet megmaradt, "
          "semmi sem maradt")


def vegtelen(tablajoin):
    """Inputs with no end (a device of zeros, a pipe that never closes): read ahead up to a
    share of the budget, then copied until the temporary folder is full, which is told."""
    if (kod := nevterben(tablajoin, "vegtelen")) is not None:
        return kod
    with tempfile.TemporaryDirectory() as m, kis_tmpfs(m, "tmp") as tmp:
        if tmp is None:
            return KIHAGYVA
        ki = os.path.join(m, "ki.csv")
        ir(ki, REGI)
        vart = b'Megtelt az ideiglenes mappa ("%s")!' % tmp.encode()
        kod, uzenet = futtat(tablajoin, ["-S", "64K", "-T", tmp, "-o", ki, "/dev/zero"], {},
                             idokorlat=60)
        ellenoriz((kod, uzenet) == (1, vart), f"/dev/zero: {kod} {uzenet!r}")
        yes = subprocess.Popen(["yes", "a,b"], stdout=subprocess.PIPE)
        p = subprocess.run([tablajoin, "--csv", "-S", "64K", "-T", tmp, "-o", ki, "-"],
                           stdin=yes.stdout, stdout=subprocess.PIPE, timeout=60)
        yes.kill()
        yes.wait()
        ellenoriz((p.returncode, p.stdout) == (1, vart), f"yes: {p.returncode} {p.stdout!r}")
        ellenoriz(olvas(ki) == REGI, "a regi kimenet megvaltozott")
        ellenoriz(sorted(os.listdir(m)) == ["ki.csv", "tmp"], os.listdir(m))
    print("/dev/zero es yes: megtelt az ideiglenes mappa, semmi sem maradt")


def kis_szabvanyos_bemenet(tablajoin):
    """Standard input and a pipe, small enough to be read ahead whole or not, give the bytes
    of the same files read by their paths."""
    with tempfile.TemporaryDirectory() as m, tempfile.TemporaryDirectory() as tmp:
        a, b = bemenetek(m, 30_000)
        vart = os.path.join(m, "vart.csv")
        ellenoriz(futtat(tablajoin, ["-o", vart, a, b]) == (0, KESZ), "a futas fajlokbol")
        for keret in ("64K", "16M"):
            ki = os.path.join(m, "ki.csv")
            with open(a, "rb") as be:
                p = subprocess.run([tablajoin, "--csv", "-S", keret, "-T", tmp, "-o", ki, "-", b],
                                   stdin=be, stdout=subprocess.PIPE, timeout=120)
            ellenoriz((p.returncode, p.stdout) == (0, KESZ), f"-S {keret}: {p.stdout!r}")
            ellenoriz(olvas(ki) == olvas(vart), f"-S {keret}: mas a kimenet")
            ellenoriz(not os.listdir(tmp), os.listdir(tmp))
    print("szabvanyos bemenet a kereten belul es folott: azonos kimenet")


def sigkill(tablajoin):
    """SIGKILL at random moments of a spilling run: nothing is left in the temporary folder,
    and the output is the old file or the complete new one."""
    v = random.Random(3)
    with tempfile.TemporaryDirectory() as m, tempfile.TemporaryDirectory() as tmp:
        be = bemenetek(m, 200_000)
        ki = os.path.join(m, "ki.csv")
        parancs = [tablajoin, "--csv", "-S", "1M", "-T", tmp, "-o", ki, *be]
        kezdet = time.monotonic()
        ellenoriz(subprocess.call(parancs, stdout=subprocess.DEVNULL) == 0, "a futas nem sikerult")
        ido = time.monotonic() - kezdet
        uj = olvas(ki)
        eredmeny = {"regi": 0, "uj": 0}
        for i in range(int(os.environ.get("TABLAJOIN_SIGKILL_FUTASOK", "12"))):
            ir(ki, REGI)
            p = subprocess.Popen(parancs, stdout=subprocess.DEVNULL)
            time.sleep(v.uniform(0, ido))
            p.send_signal(signal.SIGKILL)
            p.wait()
            tartalom = olvas(ki)
            ellenoriz(tartalom in (REGI, uj), f"{i}. futas: serult kimenet")
            eredmeny["regi" if tartalom == REGI else "uj"] += 1
            ellenoriz(not os.listdir(tmp), f"{i}. futas: maradt {os.listdir(tmp)}")
            maradt = set(os.listdir(m)) - {"a.csv", "b.csv", "ki.csv"}
            ellenoriz(not maradt, f"{i}. futas: maradt {maradt}")
    print(f"SIGKILL {sum(eredmeny.values())} futasban ({ido:.2f} s-os futas): "
          f"{eredmeny['regi']} regi, {eredmeny['uj']} uj kimenet, semmi sem maradt")


def cimter(tablajoin):
    """Under `ulimit -v` the run finds a budget that fits by itself and spills."""
    if os.environ.get("TABLAJOIN_SANITIZE"):
        print("a sanitizer foglalta cimter miatt kihagyva")
        return KIHAGYVA
    with tempfile.TemporaryDirectory() as m, tempfile.TemporaryDirectory() as tmp:
        be = bemenetek(m, 4_000_000, 4_000_000)
        vart, ki = os.path.join(m, "vart.csv"), os.path.join(m, "ki.csv")
        ellenoriz(futtat(tablajoin, ["-o", vart, *be]) == (0, KESZ), "a futas memoriaban")
        korlat = 320 << 20
        kod, uzenet = futtat(tablajoin, ["-o", ki, *be], {"TMPDIR": tmp}, korlat)
        ellenoriz((kod, uzenet) == (0, KESZ), f"ulimit -v alatt: {kod} {uzenet!r}")
        ellenoriz(olvas(ki) == olvas(vart), "mas a kimenet")
        ellenoriz(not os.listdir(tmp), os.listdir(tmp))
        meret = os.path.getsize(be[0]) + os.path.getsize(be[1])
    print(f"{meret} bajt bemenet {korlat >> 20} MiB cimter alatt: azonos kimenet")


def veletlen_tablafajl(v, sorok_max):
    """A join list of two or three tables that all hold "k", rows of values that repeat a few
    times, spaces around some cells, CR LF or LF; now and then a row of another width."""
    sor_veg = b"\r\n" if v.random() < 0.3 else b"\n"
    nevek = [b"T%d" % i for i in range(v.randint(2, 3))]
    ki = [b"join(" + b", ".join(nevek) + b")" + sor_veg]
    for nev in nevek:
        oszlopok = [b"k"] + v.sample([b"a", b"b", b"c"], v.randint(0, 2))
        ki.append(sor_veg + nev + b"(" + b", ".join(oszlopok) + b")" + sor_veg)
        sorok = v.choice([0, 5, sorok_max])
        ertekek = 1 + sorok // 2
        for _ in range(sorok):
            cellak = [(b" " if v.random() < 0.1 else b"") + b"%d" % v.randrange(ertekek)
                      for _ in oszlopok]
            if v.random() < 0.002:
                cellak.append(b"x")
            ki.append(b",".join(cellak) + sor_veg)
    return b"".join(ki)


def tablafajllal(tablajoin, be, ki, env=None, stdin=None):
    p = subprocess.run([tablajoin, be, ki], stdout=subprocess.PIPE, stdin=stdin,
                       env=dict(os.environ, **(env or {})), timeout=300)
    return p.returncode, p.stdout


def tablafajl_azonos(tablajoin):
    """Random table files under budgets from 64 KiB up, from the file and from standard input."""
    v = random.Random(11)
    with tempfile.TemporaryDirectory() as m, tempfile.TemporaryDirectory() as tmp:
        be, vart, ki = (os.path.join(m, n) for n in ("be.txt", "vart.txt", "ki.txt"))
        futasok = 0
        for kor in range(30):
            ir(be, veletlen_tablafajl(v, 4000))
            ellenoriz(tablafajllal(tablajoin, be, vart) == (0, KESZ), f"{kor}. kor, memoriaban")
            for keret, szalak in (("64K", "1"), ("300K", "4"), ("1M", "4")):
                env = {"TABLAJOIN_MEMORIA": keret, "TABLAJOIN_SZALAK": szalak, "TMPDIR": tmp}
                with open(be, "rb") as f:
                    for bemenet, stdin in ((be, None), ("-", f)):
                        kod, uzenet = tablafajllal(tablajoin, bemenet, ki, env, stdin)
                        ellenoriz((kod, uzenet) == (0, KESZ), f"{kor}. kor, {keret}: {uzenet!r}")
                        ellenoriz(olvas(ki) == olvas(vart), f"{kor}. kor, {keret}: mas a kimenet")
                        ellenoriz(not os.listdir(tmp), f"maradt: {os.listdir(tmp)}")
                        futasok += 1
    print(f"{futasok} tablafajl-futas a memoria kerete folott, mind azonos a memoriaban futoval")


if __name__ == "__main__":
    fut([azonos, mappa_hibak, megtelt, vegtelen, kis_szabvanyos_bemenet, sigkill, cimter,
         tablafajl_azonos])
