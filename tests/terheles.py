#!/usr/bin/env python3
"""Inputs at the edges of size: a 100 MB line, 100,000 columns, 100,000 tables, a join list of
10,000 entries, a row of 1,000,000 empty cells, 200,000 rows shorter than their header, a 1 GB
file. Each case writes its input, runs the tool and compares the whole output with the one
expected, byte for byte.

Usage: terheles.py TABLAJOIN [CASE...] [--meres]
  CASE     one of the cases below (all but egy_gb when none is named);
  --meres  also runs each case at a quarter of its size and prints time and peak memory of
           both runs, so that the growth with size can be read off.
The figures are printed, never checked: a slow machine fails no case.
"""

import os
import subprocess
import sys
import tempfile
import time

KESZ = b"Kesz!"
DARAB = 1 << 22  # bytes per write and per comparison step


class Hiba(Exception):
    pass


def futtat(tablajoin, be, ki, meres):
    """Runs the tool; returns (exit status, stdout, seconds, peak RSS in MiB or None).
    The peak is taken by /usr/bin/time -v: a child forked from this process would count the
    interpreter's own pages in its peak."""
    with tempfile.NamedTemporaryFile() as adatok:
        elol = ["/usr/bin/time", "-v", "-o", adatok.name] if meres else []
        kezdet = time.monotonic()
        p = subprocess.run(elol + [tablajoin, be, ki], stdout=subprocess.PIPE)
        ido = time.monotonic() - kezdet
        rss = None
        for sor in open(adatok.name, encoding="ascii", errors="replace"):
            if "Maximum resident set size" in sor:
                rss = int(sor.rsplit(":", 1)[1]) / 1024
        return p.returncode, p.stdout, ido, rss


def kiir(ut, reszek):
    with open(ut, "wb") as f:
        for r in reszek:
            f.write(r)


def egyezik(ut, reszek):
    """True when the file holds exactly the concatenation of `reszek`."""
    with open(ut, "rb") as f:
        for r in reszek:
            nezet = memoryview(r)
            for i in range(0, len(nezet), DARAB):
                darab = nezet[i:i + DARAB]
                if f.read(len(darab)) != darab:
                    return False
        return f.read(1) == b""


def crlf(reszek):
    for r in reszek:
        yield r.replace(b"\n", b"\r\n")


def soronkent(sorok, csoport=20000):
    """Lines in batches, so that generators need not build whole files in memory."""
    puffer = []
    for s in sorok:
        puffer.append(s)
        if len(puffer) == csoport:
            yield b"".join(puffer)
            puffer = []
    if puffer:
        yield b"".join(puffer)


# Each case takes its size and returns (input parts, expected output parts), as functions
# that give the parts afresh, so that neither file needs to be held whole.


def hosszu_sor(n=100 << 20):
    """One row of one cell of n bytes."""
    cella = b"a" * n
    return (lambda: [b"join(T)\n\nT(x)\n", cella, b"\n"],
            lambda: [b"join(T)\r\n\r\nT(x)\r\n", cella, b"\r\n\r\nresult(x)\r\n", cella,
                     b"\r\n"])


def szeles_fej(n=100_000):
    """A header of n columns and one row, joined with itself and put in order of names."""
    nevek = [b"c%d" % i for i in range(n)]
    cellak = [b"v%d" % i for i in range(n)]
    fej = b"T(" + b", ".join(nevek) + b")\n"
    sor = b",".join(cellak) + b"\n"
    sorrend = sorted(range(n), key=lambda i: nevek[i])
    eredmeny = (b"result(" + b", ".join(nevek[i] for i in sorrend) + b")\n" +
                b",".join(cellak[i] for i in sorrend) + b"\n")
    return (lambda: [b"join(T,T)\n\n", fej, sor],
            lambda: crlf([b"join(T,T)\n\n", fej, sor, b"\n", eredmeny]))


def sok_tabla(n=100_000):
    """n tables; the join list names the first and the last."""
    def tablak():
        return soronkent(b"T%d(k, v%d)\n1,a%d\n\n" % (i, i, i) for i in range(n))
    utolso = n - 1
    join_sor = b"join(T0,T%d)\n\n" % utolso
    eredmeny = b"result(k, v0, v%d)\n1,a0,a%d\n" % (utolso, utolso)
    return (lambda: [join_sor, *tablak()],
            lambda: crlf([join_sor, *tablak(), eredmeny]))


def hosszu_join_lista(n=10_000):
    """A join list of n entries, all the same small table."""
    join_sor = b"join(" + b",".join([b"T"] * n) + b")\n\n"
    tabla = b"T(k, v)\n1,a\n2,b\n3,c\n"
    return (lambda: [join_sor, tabla],
            lambda: crlf([join_sor, tabla, b"\n", b"result(k, v)\n1,a\n2,b\n3,c\n"]))


def ures_cellak(n=1_000_000):
    """A row of n empty cells under a header of two columns that the ordering exchanges."""
    sor = b"," * (n - 1) + b"\n"
    return (lambda: [b"join(T)\n\nT(b, a)\n", sor],
            lambda: crlf([b"join(T)\n\nT(b, a)\n", sor, b"\nresult(a, b)\n", sor]))


def rovid_sorok(n=200_000):
    """n left rows of one cell under a header of three, n right rows of two: every left row
    lacks the position of the second pair, but no combination reaches it, as the first pair
    never agrees. Trying each combination would take n * n steps."""
    def bemenet():
        yield b"join(L,R)\n\nL(a, b, c)\n"
        yield from soronkent(b"x%d\n" % i for i in range(n))
        yield b"\nR(a, c)\n"
        yield from soronkent(b"y%d,1\n" % i for i in range(n))

    return bemenet, lambda: crlf([*bemenet(), b"\nresult(a, b, c)\n"])


def egy_gb(n=1 << 30):
    """About n bytes in two tables of distinct keys, the right one in reverse order, joined."""
    sorok = n // 2 // 64

    def a(i):
        return b"%d,x%09d-%s\n" % (i, i, b"x" * 40)

    def b(i):
        return b"%d,y%09d-%s\n" % (i, i, b"y" * 40)

    def bemenet():
        yield b"join(A,B)\n\nA(k, x)\n"
        yield from soronkent(a(i) for i in range(sorok))
        yield b"\nB(k, y)\n"
        yield from soronkent(b(i) for i in reversed(range(sorok)))

    def kimenet():
        yield from crlf(bemenet())
        yield b"\r\nresult(k, x, y)\r\n"
        yield from soronkent(a(i)[:-1] + b(i)[b(i).index(b","):-1] + b"\r\n"
                             for i in range(sorok))

    return bemenet, kimenet


ESETEK = {f.__name__: f for f in (hosszu_sor, szeles_fej, sok_tabla, hosszu_join_lista,
                                  ures_cellak, rovid_sorok, egy_gb)}
ALAPBOL = [n for n in ESETEK if n != "egy_gb"]


def lefuttat(tablajoin, nev, meres, meret=None):
    eset = ESETEK[nev]
    bemenet, kimenet = eset() if meret is None else eset(meret)
    with tempfile.TemporaryDirectory(dir=os.environ.get("TABLAJOIN_TERHELES_MAPPA")) as m:
        be, ki = os.path.join(m, "be.txt"), os.path.join(m, "ki.txt")
        kiir(be, bemenet())
        bajt = os.path.getsize(be)
        kod, uzenet, ido, rss = futtat(tablajoin, be, ki, meres)
        if (kod, uzenet) != (0, KESZ):
            raise Hiba(f"{nev}: {kod} {uzenet!r}")
        if not egyezik(ki, kimenet()):
            raise Hiba(f"{nev}: a kimenet nem az elvart")
        return bajt, os.path.getsize(ki), ido, rss


def main(argv):
    meres = "--meres" in argv
    argv = [a for a in argv if a != "--meres"]
    if len(argv) < 2 or any(n not in ESETEK for n in argv[2:]):
        sys.exit(__doc__)
    tablajoin = os.path.abspath(argv[1])
    for nev in argv[2:] or ALAPBOL:
        try:
            if meres:
                alap = ESETEK[nev].__defaults__[0]
                kicsi = lefuttat(tablajoin, nev, True, alap // 4)
                nagy = lefuttat(tablajoin, nev, True)
                print(f"{nev:18} 1/4: {kicsi[0]:>11} B be, {kicsi[2]:7.2f} s, {kicsi[3]:7.0f} MiB"
                      f" | teljes: {nagy[0]:>11} B be, {nagy[1]:>11} B ki, {nagy[2]:7.2f} s,"
                      f" {nagy[3]:7.0f} MiB | ido aranya {nagy[2] / max(kicsi[2], 1e-3):.1f}")
            else:
                bajt, ki, ido, _ = lefuttat(tablajoin, nev, False)
                print(f"{nev}: {bajt} B be, {ki} B ki, {ido:.2f} s, Kesz!")
        except Hiba as h:
            print(f"HIBA: {h}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
