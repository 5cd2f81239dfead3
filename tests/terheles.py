#!/usr/bin/env python3
"""Inputs at the edges of size: a 100 MB line, 100,000 columns, 100,000 tables, a join list of
10,000 entries, a row of 1,000,000 empty cells, 200,000 rows shorter than their header, a 1 GB
file, 200,000 keys that all share one value of a fixed hash (two ways), a join list of 30,000
tables each sharing a column with the one before. Each case writes its input, runs the tool and
compares the whole output with the one expected, byte for byte.

Usage: terheles.py TABLAJOIN [CASE...] [--meres] [--meret=N]
  CASE       one of the cases below (all but egy_gb when none is named);
  --meres    also runs each case at a quarter of its size and prints time and peak memory of
             both runs, so that the growth with size can be read off;
  --meret=N  runs the cases at size N instead of their own.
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


# The hash that the index used to have, fixed and public, whose collisions the next two cases
# are built from: per cell h = (h ^ length) * G, then h = rotl(h ^ w, 29) * B for each 8-byte
# block w (little-endian).
M64 = (1 << 64) - 1
G = 0x9e3779b97f4a7c15
B = 0xbf58476d1ce4e5b9
TILOS = set(b"\0\n\r\x1a ,")  # bytes that a cell cannot hold as they are, or that the reader strips


def rotl(x, r):
    return (x << r | x >> (64 - r)) & M64


def ket_tablas(kulcsok):
    """join(A, B) with one row per key in A and in B, B's in reverse order: every row matches
    once, and every key is inserted and looked up once."""
    n = len(kulcsok)

    def bemenet():
        yield b"join(A,B)\n\nA(k, x)\n"
        yield from soronkent(kulcsok[i] + b",a%d\n" % i for i in range(n))
        yield b"\nB(k, y)\n"
        yield from soronkent(kulcsok[i] + b",b%d\n" % i for i in reversed(range(n)))

    def kimenet():
        yield from crlf(bemenet())
        yield b"\r\nresult(k, x, y)\r\n"
        yield from soronkent(kulcsok[i] + b",a%d,b%d\r\n" % (i, i) for i in range(n))

    return bemenet, kimenet


def utkozo_kulcsok(n=200_000):
    """n keys of 16 bytes, all of one value of the fixed hash: the second block is solved for
    the state after it, as the multiplier is odd and the rotation undone. With the slots probed
    one after another, every key would walk past all those before it."""
    h0 = 16 * G & M64
    elotte = rotl(0x0123456789abcdef * pow(B, -1, 1 << 64) & M64, 64 - 29)
    kulcsok = []
    i = 0
    while len(kulcsok) < n:
        elso = b"k%07d" % i
        i += 1
        h1 = rotl(h0 ^ int.from_bytes(elso, "little"), 29) * B & M64
        masodik = (elotte ^ h1).to_bytes(8, "little")
        if TILOS.isdisjoint(masodik):
            kulcsok.append(elso + masodik)
    return ket_tablas(kulcsok)


def utkozo_blokkparok(n=200_000):
    """n keys that share one value of the fixed hash whatever its starting state, so a seed
    mixed into it would not part them: block j flips bit 34 where bit j of the key's number is
    set and bit 63 where bit j - 1 is. A flip of bit 34 comes out of a block as a flip of bit 63
    alone, which the next block's flip of bit 63 undoes."""
    blokkok = max(1, (n - 1).bit_length()) + 1
    kulcsok = []
    for i in range(n):
        k = bytearray(b"a" * 8 * blokkok)
        for j in range(blokkok):
            if j + 1 < blokkok and i >> j & 1:
                k[8 * j + 4] ^= 0x04
            if j > 0 and i >> (j - 1) & 1:
                k[8 * j + 7] ^= 0x80
        kulcsok.append(bytes(k))
    return ket_tablas(kulcsok)


def hosszu_lanc(n=30_000):
    """A join list of n entries, each its own table T{i}(c{i}, c{i+1}) of two rows, so that the
    chain grows by a column at each step and ends n + 1 columns wide."""
    def tablak():
        return soronkent(b"T%d(c%d, c%d)\nx%d,x%d\ny%d,y%d\n\n" % (i, i, i + 1, i, i + 1, i, i + 1)
                         for i in range(n))
    join_sor = b"join(" + b",".join(b"T%d" % i for i in range(n)) + b")\n\n"
    sorrend = sorted(range(n + 1), key=lambda j: b"c%d" % j)
    eredmeny = (b"result(" + b", ".join(b"c%d" % j for j in sorrend) + b")\n" +
                b",".join(b"x%d" % j for j in sorrend) + b"\n" +
                b",".join(b"y%d" % j for j in sorrend) + b"\n")
    return (lambda: [join_sor, *tablak()],
            lambda: crlf([join_sor, *tablak(), eredmeny]))


ESETEK = {f.__name__: f for f in (hosszu_sor, szeles_fej, sok_tabla, hosszu_join_lista,
                                  ures_cellak, rovid_sorok, egy_gb, utkozo_kulcsok,
                                  utkozo_blokkparok, hosszu_lanc)}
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
    meret = None
    for a in argv:
        if a.startswith("--meret="):
            try:
                meret = int(a.split("=", 1)[1])
            except ValueError:
                sys.exit(__doc__)
    argv = [a for a in argv if a != "--meres" and not a.startswith("--meret=")]
    if len(argv) < 2 or any(n not in ESETEK for n in argv[2:]) or (meret is not None and meret < 4):
        sys.exit(__doc__)
    tablajoin = os.path.abspath(argv[1])
    for nev in argv[2:] or ALAPBOL:
        try:
            if meres:
                alap = meret or ESETEK[nev].__defaults__[0]
                kicsi = lefuttat(tablajoin, nev, True, alap // 4)
                nagy = lefuttat(tablajoin, nev, True, alap)
                print(f"{nev:18} 1/4: {kicsi[0]:>11} B be, {kicsi[2]:7.2f} s, {kicsi[3]:7.0f} MiB"
                      f" | teljes: {nagy[0]:>11} B be, {nagy[1]:>11} B ki, {nagy[2]:7.2f} s,"
                      f" {nagy[3]:7.0f} MiB | ido aranya {nagy[2] / max(kicsi[2], 1e-3):.1f}")
            else:
                bajt, ki, ido, _ = lefuttat(tablajoin, nev, False, meret)
                print(f"{nev}: {bajt} B be, {ki} B ki, {ido:.2f} s, Kesz!")
        except Hiba as h:
            print(f"HIBA: {h}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
