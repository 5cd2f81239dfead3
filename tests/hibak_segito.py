"""What the cases of faults while the output is written share, for the table file
(tests/kimeneti_hibak.py) and the CSV form (tests/csv/kimeneti_hibak.py): running the tool
under limits, the checks of what a failed run leaves, a small tmpfs in a namespace of its own,
the disk that fills up, the kills at random moments, the pipe closed early, the inputs, and the
command line of a case file.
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
CSAK_OLVASHATO = b"A kimeneti fajl nem hozhato letre: csak olvashato fajlrendszer!"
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


def parancs(tablajoin, be, ki):
    """The table file `be` into `ki`, or, for a list of inputs, the CSV form over them."""
    if isinstance(be, list):
        return [tablajoin, "--csv", "-o", ki, *be]
    return [tablajoin, be, ki]


def futtat(tablajoin, be, ki, fajlmeret=None, cimter=None, idokorlat=300):
    """Runs the tool (see parancs); returns (exit status, stdout, peak RSS in MiB)."""

    def korlatok():
        if fajlmeret is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (fajlmeret, fajlmeret))
        if cimter is not None:
            resource.setrlimit(resource.RLIMIT_AS, (cimter, cimter))

    # restore_signals (the default) hands SIGPIPE and SIGXFSZ to the tool at their defaults,
    # so the tool has to ignore them itself.
    p = subprocess.Popen(parancs(tablajoin, be, ki), stdout=subprocess.PIPE, preexec_fn=korlatok)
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


def csv_bemenetek(sorok, csoport=4):
    """Two CSV files joined on their column k, every key shared by `csoport` rows of each, a
    comma in every cell of the first; and the result the join writes."""
    a = b"k,v\n" + b"".join(b'%d,"a,%d"\n' % (i // csoport, i) for i in range(sorok))
    b = b"k,w\n" + b"".join(b"%d,b%d\n" % (i // csoport, i) for i in range(sorok))
    eredmeny = [b"k,v,w\n"]
    for i in range(sorok):
        k = i // csoport
        tars = range(k * csoport, min(sorok, (k + 1) * csoport))
        eredmeny += [b'%d,"a,%d",b%d\n' % (k, i, j) for j in tars]
    return a, b, b"".join(eredmeny)


def hibas_irast_var(tablajoin, mappa, be, ki, regi, vart, **korlatok):
    kod, uzenet, _ = futtat(tablajoin, be, ki, **korlatok)
    ellenoriz(kod == 1, f"kilepesi kod {kod}, 1 kellett")
    ellenoriz(uzenet == vart, f"uzenet {uzenet!r}")
    ellenoriz(olvas(ki) == regi, "a regi kimenet megvaltozott")
    ellenoriz(not ideiglenesek(mappa), f"ideiglenes fajl maradt: {ideiglenesek(mappa)}")


def nevterben(tablajoin, eset):
    """For a case that mounts a file system: None where this process may mount, else the
    exit status of the case run again in a user and mount namespace of its own, or KIHAGYVA."""
    if os.geteuid() == 0:
        return None
    if os.environ.get("TABLAJOIN_NEVTERBEN"):
        return KIHAGYVA
    # An own user and mount namespace lets an ordinary user mount a tmpfs.
    env = dict(os.environ, TABLAJOIN_NEVTERBEN="1")
    try:
        return subprocess.call(["unshare", "-rm", sys.executable, os.path.abspath(sys.argv[0]),
                                tablajoin, eset], env=env)
    except OSError:
        print("nincs sajat nevter: a fajlrendszer nem csatolhato fel")
        return KIHAGYVA


def tmpfs_csatol(mappa, beallitas="size=1m"):
    ok = subprocess.call(["mount", "-t", "tmpfs", "-o", beallitas, "tmpfs", mappa],
                         stderr=subprocess.DEVNULL) == 0
    if not ok:
        print("a tmpfs nem csatolhato fel")
    return ok


def megtelo_lemezen(tablajoin, eset, bemenetek, ki_nev, nev):
    """A file system that fills up during the write, a 1 MiB tmpfs: the run of `bemenetek`
    (name to bytes; the table file's one, or the CSV files) into an old output `ki_nev`, and
    into its first input. Each keeps the old bytes, and nothing else is left."""
    if (kod := nevterben(tablajoin, eset)) is not None:
        return kod
    with tempfile.TemporaryDirectory() as m:
        if not tmpfs_csatol(m):
            return KIHAGYVA
        try:
            utak = {os.path.join(m, n): t for n, t in bemenetek.items()}
            be = list(utak)
            ki = os.path.join(m, ki_nev)
            for ut, tartalom in utak.items():
                ir(ut, tartalom)
            ir(ki, REGI)
            if len(be) == 1:
                be = be[0]
            hibas_irast_var(tablajoin, m, be, ki, REGI, MEGTELT)
            elso = next(iter(utak))
            hibas_irast_var(tablajoin, m, be, elso, utak[elso], MEGTELT)
            for ut, tartalom in utak.items():
                ellenoriz(olvas(ut) == tartalom, f"{ut} megvaltozott")
            ellenoriz(sorted(os.listdir(m)) == sorted([*bemenetek, ki_nev]), os.listdir(m))
        finally:
            subprocess.call(["umount", m])
    print(f"{nev}: 2 futas, 2 ep regi fajl, 0 ideiglenes fajl")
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


def kill_utan(mappa, cel, regi, uj, bemenetek):
    """What a killed run left: "regi" or "uj" for the file at `cel`, "ablak" where it was
    killed between naming the whole new file beside `cel` and renaming it over it. The hidden
    file of that moment is removed; anything else left is a fault."""
    tartalom = olvas(cel)
    maradt = sorted(set(os.listdir(mappa)) - set(bemenetek))
    rejtett = re.compile(r"^\." + re.escape(os.path.basename(cel)) + r"\.tablajoin-[A-Za-z0-9]{6}$")
    if (tartalom == regi and len(maradt) == 1 and rejtett.match(maradt[0])
            and olvas(os.path.join(mappa, maradt[0])) == uj):
        os.remove(os.path.join(mappa, maradt[0]))
        return "ablak"
    ellenoriz(tartalom in (regi, uj), f"a kimenet csonka ({len(tartalom)} bajt)")
    ellenoriz(not maradt, f"a leallitott futas utan maradt: {maradt}")
    return "regi" if tartalom == regi else "uj"


def kilovesek(tablajoin, m, bemenetek, be, kimenetek, nev):
    """SIGKILL at random moments of runs of `be` into each of `kimenetek` (path, old bytes) in
    turn. Half of the kills fall anywhere in the run, half inside the write (once the output
    is open). The output path must hold the old file or the complete new one, and nothing
    else may be left in the folder but the hidden file of the moment before the rename."""
    futasok = int(os.environ.get("TABLAJOIN_SIGKILL_FUTASOK", "20"))
    veletlen = random.Random(int(os.environ.get("TABLAJOIN_SIGKILL_MAG", "1")))

    def visszaallit():
        # The run before may have left its complete output in place of an input.
        for ut, tartalom in bemenetek.items():
            ir(ut, tartalom)

    visszaallit()
    proba = kimenetek[0][0]
    kezdet = time.monotonic()
    p = subprocess.Popen(parancs(tablajoin, be, proba), stdout=subprocess.DEVNULL)
    ellenoriz(irasra_var(m, p), "a zavartalan futas nem irt kimenetet")
    iras_kezdete = time.monotonic()
    ellenoriz(p.wait() == 0, "a zavartalan futas nem sikerult")
    vege = time.monotonic()
    ido, iras = vege - kezdet, vege - iras_kezdete
    uj = olvas(proba)
    szamlalo = {"regi": 0, "uj": 0, "ablak": 0, "iras_kozben": 0}
    nevek = [os.path.basename(u) for u in bemenetek] + [os.path.basename(u) for u, _ in kimenetek]
    for i in range(futasok):
        cel, regi = kimenetek[i % len(kimenetek)]
        visszaallit()
        ir(cel, regi)
        p = subprocess.Popen(parancs(tablajoin, be, cel), stdout=subprocess.DEVNULL)
        if i % 4 < 2:
            time.sleep(veletlen.uniform(0, ido * 1.1))
        elif irasra_var(m, p):
            time.sleep(veletlen.uniform(0, iras * 1.1))
        if iras_kozben(m, p) and p.poll() is None:
            szamlalo["iras_kozben"] += 1
        p.send_signal(signal.SIGKILL)
        p.wait()
        try:
            szamlalo[kill_utan(m, cel, regi, uj, nevek)] += 1
        except Hiba as h:
            raise Hiba(f"{i}. futas: {h}")
    print(f"{nev}: {futasok} futas ({ido:.2f} s-os futas, ebbol {iras:.2f} s iras; "
          f"{szamlalo['iras_kozben']} leallitas iras kozben), {futasok} ep fajl: "
          f"{szamlalo['regi']} regi, {szamlalo['uj']} uj, {szamlalo['ablak']} a nevadas es az "
          f"atnevezes kozott; {len(uj)} bajtos kimenet; mas semmi nem maradt a mappaban")


def lezart_csobe(tablajoin, bemenetek, be, szabvanyos, nev):
    """Output into a pipe whose reader goes away, at once or after some bytes: a named pipe
    as the output path, and where `szabvanyos` is set standard output too, whose message
    would go to standard error. The run ends quietly by SIGPIPE, as the other tools of a
    pipeline do, with no message."""
    db = 0
    for olvasando in (0, 100_000):
        for fifon in (True, False) if szabvanyos else (True,):
            with tempfile.TemporaryDirectory() as m:
                for n, tartalom in bemenetek.items():
                    ir(os.path.join(m, n), tartalom)
                if fifon:
                    cso = os.path.join(m, "cso")
                    os.mkfifo(cso)
                    p = subprocess.Popen(parancs(tablajoin, be, cso), cwd=m,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    with open(cso, "rb") as f:
                        kapott = f.read(olvasando)
                else:
                    p = subprocess.Popen(parancs(tablajoin, be, "-"), cwd=m,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    kapott = p.stdout.read(olvasando)
                    p.stdout.close()
                try:
                    uzenet, hiba = p.communicate(timeout=120)
                except subprocess.TimeoutExpired:
                    p.kill()
                    raise Hiba("a lezart cso utan nem ert veget")
                hol = "nevesitett cso" if fifon else "szabvanyos kimenet"
                ellenoriz(len(kapott) == olvasando, f"{hol}: keves bajt jott a csobol")
                ellenoriz(p.returncode == -signal.SIGPIPE, f"{hol}: kilepesi kod {p.returncode}")
                ellenoriz((uzenet or b"", hiba) == (b"", b""), f"{hol}: uzenet {uzenet!r} {hiba!r}")
                db += 1
    print(f"{nev}: {db} futas, mind SIGPIPE-pal, uzenet nelkul")


def fut(esetek):
    """The command line of a case file, TABLAJOIN CASE: runs the case of `esetek` (functions
    taking the tool's path) named there; its exit status is the case's, 1 for a fault found."""
    esetek = {f.__name__: f for f in esetek}
    if len(sys.argv) != 3 or sys.argv[2] not in esetek:
        sys.exit(f"hasznalat: {sys.argv[0]} TABLAJOIN {'|'.join(esetek)}")
    try:
        sys.exit(esetek[sys.argv[2]](os.path.abspath(sys.argv[1])) or 0)
    except Hiba as h:
        print(f"HIBA ({sys.argv[2]}): {h}")
        sys.exit(1)
