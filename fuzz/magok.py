#!/usr/bin/env python3
"""Seeds of the command-line target from the end-to-end folders: two bytes of options, then
the keys' text and each file, every part ending at a byte 0x01 (see parancssor_fuzz.cpp).

Usage: magok.py SOURCE_DIR SEED_DIR"""

import os
import sys


def main():
    forras, cel = sys.argv[1], sys.argv[2]
    os.makedirs(cel, exist_ok=True)
    esetek = os.path.join(forras, "tests", "csv_cases")
    for nev in sorted(os.listdir(esetek)):
        mappa = os.path.join(esetek, nev)
        args = open(os.path.join(mappa, "args"), "rb").read().split(b"\n")
        fajlok = [a for a in args if a and os.path.isfile(os.path.join(mappa, a.decode()))]
        kulcsok = next((args[i + 1] for i, a in enumerate(args[:-1]) if a in (b"--on", b"-j")), b"")
        reszek = [kulcsok] + [open(os.path.join(mappa, f.decode()), "rb").read() for f in fajlok[:4]]
        with open(os.path.join(cel, "csv-" + nev), "wb") as f:
            f.write(bytes([0x20 if kulcsok else 0, 0]) + b"\x01".join(reszek))
    esetek = os.path.join(forras, "tests", "cases")
    for nev in sorted(os.listdir(esetek)):
        be = os.path.join(esetek, nev, "input.txt")
        if os.path.isfile(be):
            with open(os.path.join(cel, "tabla-" + nev), "wb") as f:
                f.write(b"\x80\x00" + open(be, "rb").read())


if __name__ == "__main__":
    main()
