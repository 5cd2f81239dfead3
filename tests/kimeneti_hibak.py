#!/usr/bin/env python3
"""Faults while the output is written: a file-size limit, a full disk, SIGKILL at random
moments, a pipe closed early, a result too large to hold. Whatever happens, the file at the
output path is either the old one or the complete new one, no temporary file stays behind,
and a failed run names the failure in one message with exit status 1.

Usage: kimeneti_hibak.py TABLAJOIN CASE. Exit status 77 marks a case that this machine cannot
run (ctest shows it as skipped). TABLAJOIN_SIGKILL_FUTASOK sets the number of SIGKILL runs.
"""

import os
import random
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time

TUL_NAGY = b"A kimeneti fajl irasa nem sikerult: tul nagy a fajl!"
MEGTELT = b"A kimeneti fajl irasa nem sikerult: megtelt a lemez!"
ELFOGYOTT = b"Elfogyott a memoria!"
KESZ = b"Kesz!"
KIHAGYVA = 77
IDEIGLENES = re.compile(r"^\..*\.tablajoin-[A-Za-z0-9]{6}$")
REGI = b"regi kimenet, ennek meg kell maradnia\r\n" * 2000


class Hiba(Exception):
    pass


def ellenoriz(feltetel, uzenet):
    if not feltetel:
        raise Hiba(uzenet)


def futtat(tablajoin, be, ki, fajlmeret=None, cimter=None, idokorlat=300):
    """Runs the tool; returns (exit status, stdout, peak RSS in MiB)."""

    def korlatok():
        if fajlmeret is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (fajlmeret, fajlmeret))
        if cimter is not None:
            resource.setrlimit(resource.RLIMIT_AS, (cimter, cimter))

    # restore_signals (the default) hands SIGPIPE and SIGXFSZ to the tool at their defaults,
    # so the tool has to ignore them itself.
    p = subprocess.Popen([tablajoin, be, ki], stdout=subprocess.PIPE, preexec_fn=korlatok)
    try:
        kimenet, _ = p.communicate(timeout=idokorlat)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        raise Hiba(f"nem ert veget {idokorlat} s alatt")
    # The peak of all runs so far, this interpreter's pages at the fork included: an upper
    # bound, and each case reads it after its first run only.
    rss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    return p.returncode, kimenet, rss


def ideiglenesek(mappa):
    return [n for n in os.listdir(mappa) if IDEIGLENES.match(n)]


def olvas(ut):
    with open(ut, "rb") as f:
        return f.read()


def ir(ut, tartalom):
    with open(ut, "wb") as f:
        f.write(tartalom)


def nagy_bemenet(sorok, csoport=4):
    """Two tables of the same rows joined on their column k: every key is shared by `csoport`
    rows, so the result has `csoport` times as many rows as a table."""
    torzs = b"".join(b"%d,ertek%d\n" % (i // csoport, i) for i in range(sorok))
    return b"join(T,U)\n\nT(k, v)\n" + torzs + b"\nU(k, w)\n" + torzs


def egy_kulcsu_bemenet(join_lista, sorok=200_000):
    """A one-column table whose rows all hold the same key: joined with itself it gives
    sorok * sorok rows."""
    return b"join(" + join_lista + b")\n\nT(k)\n" + b"1\n" * sorok


def hibas_irast_var(tablajoin, mappa, be, ki, regi, vart, **korlatok):
    kod, uzenet, _ = futtat(tablajoin, be, ki, **korlatok)
    ellenoriz(kod == 1, f"kilepesi kod {kod}, 1 kellett")
    ellenoriz(uzenet == vart, f"uzenet {uzenet!r}")
    ellenoriz(olvas(ki) == regi, "a regi kimenet megvaltozott")
    ellenoriz(not ideiglenesek(mappa), f"ideiglenes fajl maradt: {ideiglenesek(mappa)}")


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
    """A file system that fills up during the write: a 1 MiB tmpfs."""
    if os.geteuid() != 0:
        if os.environ.get("TABLAJOIN_NEVTERBEN"):
            return KIHAGYVA
        # An own user and mount namespace lets an ordinary user mount a tmpfs.
        env = dict(os.environ, TABLAJOIN_NEVTERBEN="1")
        try:
            return subprocess.call(["unshare", "-rm", sys.executable, __file__, tablajoin,
                                    "lemez_megtelt"], env=env)
        except OSError:
            return KIHAGYVA
    with tempfile.TemporaryDirectory() as m:
        if subprocess.call(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", m],
                           stderr=subprocess.DEVNULL) != 0:
            print("a tmpfs nem csatolhato fel")
            return KIHAGYVA
        try:
            bemenet = nagy_bemenet(10_000)  # about 300 KB in, 1.6 MB out
            be, ki = os.path.join(m, "be.txt"), os.path.join(m, "ki.txt")
            ir(be, bemenet)
            ir(ki, REGI)
            hibas_irast_var(tablajoin, m, be, ki, REGI, MEGTELT)
            hibas_irast_var(tablajoin, m, be, be, bemenet, MEGTELT)
        finally:
            subprocess.call(["umount", m])
    print("lemez megtelt: 2 futas, 2 ep regi fajl, 0 ideiglenes fajl")
    return 0


def iras_kozben(mappa, p):
    """True while the run holds a file open for writing in the folder: a file without a name
    yet (its /proc entry reads "#NUMBER (deleted)") or, where the file system has no such
    files, a temporary one."""
    try:
        for fd in os.listdir(f"/proc/{p.pid}/fd"):
            cel = os.readlink(f"/proc/{p.pid}/fd/{fd}")
            if os.path.dirname(cel) == mappa and (cel.endswith(" (deleted)") or
                                                  IDEIGLENES.match(os.path.basename(cel))):
                return True
    except OSError:
        pass
    return False


def irasra_var(mappa, p):
    """Waits until the run writes its output; false when it ended before that."""
    while not iras_kozben(mappa, p):
        if p.poll() is not None:
            return False
        time.sleep(0.0005)
    return True


def sigkill(tablajoin):
    """SIGKILL at random moments of a run with a large write, half of the runs with the input
    at the output path. Half of the kills fall anywhere in the run, half inside the write
    (once the output is open). The output path must hold the old file or the complete new
    one, and nothing else may be left in the folder."""
    futasok = int(os.environ.get("TABLAJOIN_SIGKILL_FUTASOK", "20"))
    veletlen = random.Random(int(os.environ.get("TABLAJOIN_SIGKILL_MAG", "1")))
    bemenet = nagy_bemenet(200_000)
    with tempfile.TemporaryDirectory() as m:
        be, ki = os.path.join(m, "be.txt"), os.path.join(m, "ki.txt")
        ir(be, bemenet)
        kezdet = time.monotonic()
        p = subprocess.Popen([tablajoin, be, ki], stdout=subprocess.DEVNULL)
        ellenoriz(irasra_var(m, p), "a zavartalan futas nem irt kimenetet")
        iras_kezdete = time.monotonic()
        ellenoriz(p.wait() == 0, "a zavartalan futas nem sikerult")
        vege = time.monotonic()
        ido, iras = vege - kezdet, vege - iras_kezdete
        uj = olvas(ki)
        szamlalo = {"regi": 0, "uj": 0, "iras_kozben": 0}
        for i in range(futasok):
            azonos = i % 2 == 1
            cel = be if azonos else ki
            regi = bemenet if azonos else REGI
            # The run before may have left its complete output in place of the input.
            ir(be, bemenet)
            ir(cel, regi)
            p = subprocess.Popen([tablajoin, be, cel], stdout=subprocess.DEVNULL)
            if i % 4 < 2:
                time.sleep(veletlen.uniform(0, ido * 1.1))
            elif irasra_var(m, p):
                time.sleep(veletlen.uniform(0, iras * 1.1))
            if iras_kozben(m, p) and p.poll() is None:
                szamlalo["iras_kozben"] += 1
            p.send_signal(signal.SIGKILL)
            p.wait()
            tartalom = olvas(cel)
            if tartalom == regi:
                szamlalo["regi"] += 1
            elif tartalom == uj:
                szamlalo["uj"] += 1
            else:
                raise Hiba(f"{i}. futas: a kimenet csonka ({len(tartalom)} bajt)")
            maradt = sorted(set(os.listdir(m)) - {"be.txt", "ki.txt"})
            ellenoriz(not maradt, f"{i}. futas: a leallitott futas utan maradt: {maradt}")
    print(f"SIGKILL: {futasok} futas ({ido:.2f} s-os futas, ebbol {iras:.2f} s iras; "
          f"{szamlalo['iras_kozben']} leallitas iras kozben), {futasok} ep fajl: "
          f"{szamlalo['regi']} regi, {szamlalo['uj']} uj; {len(uj)} bajtos kimenet; "
          f"semmi nem maradt a mappaban")


def cso_lezarva(tablajoin):
    """A pipe as output whose reader goes away, at once or after some bytes: the run ends
    quietly by SIGPIPE, as the other tools of a pipeline do, with no message."""
    bemenet = nagy_bemenet(50_000)
    for olvasando in (0, 100_000):
        with tempfile.TemporaryDirectory() as m:
            be, cso = os.path.join(m, "be.txt"), os.path.join(m, "cso")
            ir(be, bemenet)
            os.mkfifo(cso)
            p = subprocess.Popen([tablajoin, be, cso], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
            with open(cso, "rb") as f:
                kapott = f.read(olvasando)
            try:
                uzenet, hiba = p.communicate(timeout=120)
            except subprocess.TimeoutExpired:
                p.kill()
                raise Hiba("a lezart cso utan nem ert veget")
            ellenoriz(len(kapott) == olvasando, "keves bajt jott a csobol")
            ellenoriz(p.returncode == -signal.SIGPIPE, f"kilepesi kod {p.returncode}")
            ellenoriz((uzenet, hiba) == (b"", b""), f"uzenet {uzenet!r} {hiba!r}")
    print("lezart cso: 2 futas, mindketto SIGPIPE-pal, uzenet nelkul")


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


ESETEK = {f.__name__: f for f in (fajlmeret_korlat, lemez_megtelt, sigkill, cso_lezarva,
                                  vegtelen_eredmeny, elfogyott_memoria)}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in ESETEK:
        sys.exit(f"hasznalat: {sys.argv[0]} TABLAJOIN {'|'.join(ESETEK)}")
    try:
        sys.exit(ESETEK[sys.argv[2]](os.path.abspath(sys.argv[1])) or 0)
    except Hiba as h:
        print(f"HIBA ({sys.argv[2]}): {h}")
        sys.exit(1)
