#!/usr/bin/env python3
"""Faults while the output is written: a file-size limit, a full disk, a read-only file
system, SIGKILL at random moments, a pipe closed early, a result too large to hold, and for
the CSV form the same faults and an input that cannot be read among several. Whatever
happens, the file at the output path is either the old one or the complete new one, no
temporary file stays behind (but in the one moment the guarantees name), and a failed run
names the failure in one message with exit status 1.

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
        return subprocess.call(["unshare", "-rm", sys.executable, __file__, tablajoin, eset],
                               env=env)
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


def lemez_megtelt(tablajoin):
    """The table file, about 300 KB in, 1.6 MB out."""
    return megtelo_lemezen(tablajoin, "lemez_megtelt", {"be.txt": nagy_bemenet(10_000)}, "ki.txt",
                           "lemez megtelt")


def csv_lemez_megtelt(tablajoin):
    """The CSV form, with an old output beside the inputs and with the first as the output."""
    a, b, eredmeny = csv_bemenetek(15_000)  # about 340 KB in, 1.2 MB out
    ellenoriz(len(eredmeny) > 1 << 20, "az eredmeny elfer a lemezen")
    return megtelo_lemezen(tablajoin, "csv_lemez_megtelt", {"a.csv": a, "b.csv": b}, "ki.csv",
                           "CSV, lemez megtelt")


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


def sigkill(tablajoin):
    """SIGKILL at random moments of a run with a large write, half of the runs with the input
    at the output path."""
    bemenet = nagy_bemenet(200_000)
    with tempfile.TemporaryDirectory() as m:
        be, ki = os.path.join(m, "be.txt"), os.path.join(m, "ki.txt")
        kilovesek(tablajoin, m, {be: bemenet}, be, [(ki, REGI), (be, bemenet)], "SIGKILL")


def csv_sigkill(tablajoin):
    """The same for the CSV form: an old output beside the inputs, or the first of them."""
    a, b, _ = csv_bemenetek(200_000)
    with tempfile.TemporaryDirectory() as m:
        be = [os.path.join(m, "a.csv"), os.path.join(m, "b.csv")]
        ki = os.path.join(m, "ki.csv")
        kilovesek(tablajoin, m, {be[0]: a, be[1]: b}, be, [(ki, REGI), (be[0], a)],
                  "CSV, SIGKILL")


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


def cso_lezarva(tablajoin):
    """The table file into a named pipe."""
    lezart_csobe(tablajoin, {"be.txt": nagy_bemenet(50_000)}, "be.txt", False, "lezart cso")


def csv_cso_lezarva(tablajoin):
    """The CSV form into a named pipe given with -o, and into standard output."""
    a, b, _ = csv_bemenetek(50_000)
    lezart_csobe(tablajoin, {"a.csv": a, "b.csv": b}, ["a.csv", "b.csv"], True, "CSV, lezart cso")


def csv_olvashatatlan_bemenet(tablajoin):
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


def csv_kimenet_bemenetre(tablajoin):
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


ESETEK = {f.__name__: f for f in (fajlmeret_korlat, lemez_megtelt, csak_olvashato, sigkill,
                                  cso_lezarva, vegtelen_eredmeny, elfogyott_memoria,
                                  csv_lemez_megtelt, csv_sigkill, csv_cso_lezarva,
                                  csv_olvashatatlan_bemenet, csv_kimenet_bemenetre)}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in ESETEK:
        sys.exit(f"hasznalat: {sys.argv[0]} TABLAJOIN {'|'.join(ESETEK)}")
    try:
        sys.exit(ESETEK[sys.argv[2]](os.path.abspath(sys.argv[1])) or 0)
    except Hiba as h:
        print(f"HIBA ({sys.argv[2]}): {h}")
        sys.exit(1)
