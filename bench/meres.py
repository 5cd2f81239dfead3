"""Measuring: a run under /usr/bin/time, the result rows of its output counted against the
workload's, the medians of a tool's runs, and the floor (read the input, write an output of
tablajoin's size).
"""

import mmap
import os
import statistics
import subprocess

from alap import ADAT

IDO = "/usr/bin/time"


def sorok(ut, fejlec):
    """Lines of a CSV output, less the header line when it has one."""
    if not os.path.exists(ut):
        return -1
    with open(ut, "rb") as f:
        if os.fstat(f.fileno()).st_size == 0:
            return 0
        with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
            db = m[:].count(b"\n")
            if m[-1:] != b"\n":
                db += 1
    return db - (1 if fejlec else 0)


def eredmeny_sorai(ut):
    """Rows of the result table, the last table of a tablajoin output file."""
    if not os.path.exists(ut):
        return -1
    with open(ut, "rb") as f:
        with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
            fej = m.rfind(b"\r\n\r\nresult(")
            if fej < 0:
                return 0
            fej_vege = m.find(b"\r\n", fej + 4)
            return m[fej_vege + 2:].count(b"\r\n")


def mer(parancs, kornyezet=None, bemenet=None):
    """Runs the command under /usr/bin/time: (ok, wall s, cpu s, peak MiB, its stderr)."""
    meres = os.path.join(ADAT, "ido.txt")
    r = subprocess.run([IDO, "-f", "%e %U %S %M", "-o", meres] + parancs, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, env=kornyezet, input=bemenet, text=True)
    with open(meres) as f:
        sorok_ = f.read().split("\n")
    e, u, s, m = [x for x in sorok_ if x.strip()][-1].split()
    return r.returncode == 0, float(e), float(u) + float(s), int(m) / 1024, r.stderr.strip()


def medianok(meresek):
    """The medians of (wall s, cpu s, peak MiB) over the runs."""
    return tuple(statistics.median(m[i] for m in meresek) for i in range(3))


def eszkozt_mer(parancs, kornyezet, bemenet, ki, szamlal, vart, futasok, egyszer_felett,
                idokorlat):
    """Runs the command `futasok` times into `ki`, once only when its first run took over
    `egyszer_felett` wall seconds, each under `idokorlat` seconds, and counts the result rows
    of each output with `szamlal`. Returns (medians or None, what went wrong or None, the
    output's size after the last good run or None); the runs stop at the first wrong one."""
    meresek = []
    meret = None
    hiba = None
    for _ in range(futasok):
        if len(meresek) == 1 and meresek[0][0] > egyszer_felett:
            futasok = 1
            break
        if os.path.exists(ki):
            os.remove(ki)
        jo, fal, cpu, mib, hibakimenet = mer(
            ["timeout", str(idokorlat)] + parancs, kornyezet, bemenet)
        kapott = szamlal(ki)
        if not jo or kapott != vart:
            hiba = (f"exit {'ok' if jo else 'failed'}, {kapott} rows, expected {vart}"
                    + (f"; {hibakimenet[-300:]}" if hibakimenet else ""))
            break
        meresek.append((fal, cpu, mib))
        meret = os.path.getsize(ki)
    if os.path.exists(ki):
        os.remove(ki)
    return (medianok(meresek) if meresek and len(meresek) == futasok else None), hiba, meret


def padlot_mer(generalo, be, ki_meret, futasok):
    """The medians of the floor: reading `be` and writing `ki_meret` bytes into a new file each
    time, as tablajoin writes its output."""
    ki = os.path.join(ADAT, "ki_floor.out")
    meresek = []
    for _ in range(futasok):
        if os.path.exists(ki):
            os.remove(ki)
        meresek.append(mer([generalo, "padlo", be, ki, str(ki_meret)])[1:4])
    os.remove(ki)
    return medianok(meresek)
