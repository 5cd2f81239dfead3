#!/usr/bin/env python3
"""The command line as a user meets it: --help, --version, the arguments that are no
option, standard streams and pipes as input and output, interrupting signals, output files
the caller may not write, and the progress line, which must reach a terminal and nothing else.

Usage: parancssor_test.py TABLAJOIN VERSION"""

import os
import pty
import pwd
import re
import select
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import unittest

BIN = ""
VERZIO = ""

PELDA = b"join(A, B)\n\nA(x, k)\np, 1\nq, 2\n\nB(k, a)\n1, m\n1, n\n3, o\n"
PELDA_KIMENETE = (b"join(A,B)\r\n\r\nA(x, k)\r\np,1\r\nq,2\r\n\r\nB(k, a)\r\n1,m\r\n1,n\r\n"
                  b"3,o\r\n\r\nresult(a, k, x)\r\nm,1,p\r\nn,1,p\r\n")


def futtat(args, cwd, env=None):
    return subprocess.run([BIN, *args], cwd=cwd, capture_output=True, env=env, timeout=120)


def nagy_bemenet(ut, sorok):
    """A join whose result has `sorok` rows, each left row matching one right row."""
    with open(ut, "wb") as f:
        f.write(b"join(A, B)\n\nA(k, x)\n")
        f.write(b"".join(b"%d,a%d\n" % (i, i) for i in range(sorok)))
        f.write(b"\nB(k, y)\n")
        f.write(b"".join(b"%d,b%d\n" % (i, i) for i in range(sorok)))


def hejjal(parancs, cwd, bemenet=None):
    """Runs a bash command line with $T set to the tool."""
    env = dict(os.environ, T=BIN)
    return subprocess.run(["bash", "-c", parancs], cwd=cwd, input=bemenet, capture_output=True,
                          env=env, timeout=120)


def olvas(ut):
    with open(ut, "rb") as f:
        return f.read()


def terminalt_olvas(mester, p, terminal=b""):
    """What reaches the pseudo-terminal `mester` until its last writer has closed it."""
    while True:
        kesz, _, _ = select.select([mester], [], [], 120)
        if not kesz:
            p.kill()
            raise AssertionError("no end of output from the terminal within 120 s")
        try:
            darab = os.read(mester, 65536)
        except OSError:  # EIO: every writer of the terminal has closed it
            break
        if not darab:
            break
        terminal += darab
    os.close(mester)
    return terminal


def terminalon_futtat(args, cwd, env, kimenet_is=False, bemenet=subprocess.DEVNULL):
    """Runs the tool with standard error on a pseudo-terminal, and standard output there too
    or on a pipe; returns (exit status, stdout bytes, bytes that reached the terminal)."""
    mester, szolga = pty.openpty()
    p = subprocess.Popen([BIN, *args], cwd=cwd, env=env, stdin=bemenet,
                         stdout=szolga if kimenet_is else subprocess.PIPE, stderr=szolga)
    os.close(szolga)
    terminal = terminalt_olvas(mester, p)
    kimenet = b""
    if not kimenet_is:
        kimenet = p.stdout.read()
        p.stdout.close()
    return p.wait(timeout=120), kimenet, terminal


class Opciok(unittest.TestCase):
    def setUp(self):
        self.mappa = tempfile.TemporaryDirectory()
        self.dir = self.mappa.name

    def tearDown(self):
        self.mappa.cleanup()

    def test_help_prints_usage_on_stdout_and_exits_0(self):
        for opcio in ("--help", "-h"):
            with self.subTest(opcio=opcio):
                r = futtat([opcio], self.dir)
                self.assertEqual(r.returncode, 0)
                self.assertEqual(r.stderr, b"")
                self.assertTrue(r.stdout.startswith(b"Hasznalat: tablajoin BEMENET KIMENET\n"))
                # The page is named both where it is installed and where it is before install.
                self.assertTrue(r.stdout.endswith(
                    b"\nReszletek: man tablajoin (telepites elott: man ./doc/tablajoin.1)\n"))
                for uzenet in (b"Kesz!", b"Hianyzo parameter!", b"join(A, B)"):
                    self.assertIn(uzenet, r.stdout)
                self.assertTrue(all(b < 0x80 for b in r.stdout), "the usage text is plain ASCII")
                self.assertEqual(os.listdir(self.dir), [])

    def test_version_prints_the_project_version(self):
        r = futtat(["--version"], self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (0, b"tablajoin " + VERZIO.encode() + b"\n", b""))

    def test_anything_else_is_a_wrong_command_line(self):
        for args in ([], ["-H"], ["--HELP"], ["--help=1"], ["--versio"], ["-"], [""],
                     ["--help", "--version", "ki.txt"]):
            with self.subTest(args=args):
                r = futtat(args, self.dir)
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (2, b"Hianyzo parameter!", b""))
                self.assertEqual(os.listdir(self.dir), [])

    def test_a_thread_count_that_is_no_whole_number_from_1_is_a_wrong_call(self):
        with open(os.path.join(self.dir, "be.txt"), "wb") as f:
            f.write(PELDA)
        for ertek in ("0", "-1", "abc", "3x", " 2", "+2", "1.5", "\x1b[2J"):
            with self.subTest(ertek=ertek):
                r = futtat(["be.txt", "ki.txt"], self.dir, dict(os.environ, TABLAJOIN_SZALAK=ertek))
                vart = ('Hibas TABLAJOIN_SZALAK ertek: "%s" (1-tol egesz szam kell)!' %
                        ertek.replace("\x1b", "\\x1b")).encode()
                self.assertEqual((r.returncode, r.stdout, r.stderr), (2, vart, b""))
                self.assertEqual(os.listdir(self.dir), ["be.txt"])
        # Unset, empty, or more threads than any machine gives: the run is the same.
        for ertek in (None, "", "1", "1000000", "99999999999999999999999"):
            with self.subTest(ertek=ertek):
                env = dict(os.environ)
                env.pop("TABLAJOIN_SZALAK", None)
                if ertek is not None:
                    env["TABLAJOIN_SZALAK"] = ertek
                r = futtat(["be.txt", "ki.txt"], self.dir, env)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"Kesz!", b""))
                self.assertEqual(olvas(os.path.join(self.dir, "ki.txt")), PELDA_KIMENETE)

    def test_with_two_arguments_an_option_is_a_file_name(self):
        r = futtat(["--help", "--version"], self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (1, b"Hibas fajlnev!", b""))
        self.assertEqual(os.listdir(self.dir), [])


class Haladas(unittest.TestCase):
    """The progress line. TABLAJOIN_HALADAS_MS=0 shows it from the first moment of the run,
    so that a small input exercises every phase."""

    def setUp(self):
        self.mappa = tempfile.TemporaryDirectory()
        self.dir = self.mappa.name
        self.be = os.path.join(self.dir, "be.txt")
        nagy_bemenet(self.be, 200_000)
        self.vart = futtat([self.be, "vart.txt"], self.dir)
        self.assertEqual(self.vart.stdout, b"Kesz!")
        with open(os.path.join(self.dir, "vart.txt"), "rb") as f:
            self.vart_kimenet = f.read()

    def tearDown(self):
        self.mappa.cleanup()

    def kornyezet(self, ms):
        env = dict(os.environ)
        env.pop("TABLAJOIN_HALADAS_MS", None)
        if ms is not None:
            env["TABLAJOIN_HALADAS_MS"] = ms
        return env

    def kimenet(self):
        with open(os.path.join(self.dir, "ki.txt"), "rb") as f:
            return f.read()

    def test_on_a_terminal_shows_each_phase_and_erases_the_line(self):
        kod, ki, terminal = terminalon_futtat([self.be, "ki.txt"], self.dir, self.kornyezet("0"))
        self.assertEqual((kod, ki), (0, b"Kesz!"))
        self.assertEqual(self.kimenet(), self.vart_kimenet)
        for minta in (rb"\rolvasas: \d+ / \d+ MiB", rb"\rfeldolgozas: \d+ MiB",
                      rb"\rosszekapcsolas", rb"\riras: \d+ MiB, \d+ sor"):
            self.assertRegex(terminal, minta)
        # Each line is drawn over the one before, and the last write blanks what the longest
        # line covered and returns to the line's start.
        self.assertNotIn(b"\n", terminal)
        self.assertTrue(terminal.startswith(b"\r"))
        leghosszabb = max(len(d) for d in terminal.split(b"\r"))
        self.assertTrue(terminal.endswith(b"\r" + b" " * leghosszabb + b"\r"))

    def test_reading_a_file_shows_its_share_and_no_line_it_does_not_know(self):
        kod, ki, terminal = terminalon_futtat([self.be, "ki.txt"], self.dir, self.kornyezet("0"))
        self.assertEqual((kod, ki), (0, b"Kesz!"))
        meret = os.path.getsize(self.be)
        meret_mib = (meret + (1 << 19)) >> 20
        olvasas = re.findall(rb"\rolvasas: (\d+) / (\d+) MiB \((\d+) %\) *(?=\r)", terminal)
        self.assertTrue(olvasas, terminal)
        szazalekok = [int(p) for _, _, p in olvasas]
        for olvasott, osszes, szazalek in olvasas:
            self.assertEqual(int(osszes), meret_mib)
            self.assertLessEqual(int(olvasott), meret_mib)
            self.assertLessEqual(int(szazalek), 100)
        self.assertEqual(szazalekok, sorted(szazalekok))
        # Taking the text apart, the line names the phase and the text's size, and nothing
        # of any line: which lines the workers have reached is not known.
        self.assertRegex(terminal, rb"\rfeldolgozas: %d MiB *\r" % meret_mib)
        self.assertNotRegex(terminal, rb"\d+\. sor")

    def test_the_line_is_gone_before_the_closing_message(self):
        kod, _, terminal = terminalon_futtat([self.be, "ki.txt"], self.dir, self.kornyezet("0"),
                                             kimenet_is=True)
        self.assertEqual(kod, 0)
        self.assertRegex(terminal, rb"iras: [^\r]*\r +\rKesz!$")

    def test_a_short_run_shows_nothing_on_a_terminal(self):
        with open(self.be, "wb") as f:
            f.write(PELDA)
        kod, ki, terminal = terminalon_futtat([self.be, "ki.txt"], self.dir, self.kornyezet(None))
        self.assertEqual((kod, ki, terminal), (0, b"Kesz!", b""))

    def test_a_failing_run_erases_the_line_before_its_message(self):
        kod, _, terminal = terminalon_futtat([self.be, "nincs/ki.txt"], self.dir,
                                             self.kornyezet("0"), kimenet_is=True)
        self.assertEqual(kod, 1)
        self.assertRegex(terminal, rb"osszekapcsolas *\r +\rA kimeneti fajl nem hozhato letre: nincs ilyen mappa!$")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "nincs")))

    def test_without_a_terminal_nothing_reaches_stderr(self):
        r = futtat([self.be, "ki.txt"], self.dir, self.kornyezet("0"))
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"Kesz!", b""))
        self.assertEqual(self.kimenet(), self.vart_kimenet)


class Figyelmeztetes(unittest.TestCase):
    """Warnings appear where someone watches: on a terminal, or where the variable asks."""

    SZORZAT = b"join(A, B)\n\nA(x, k)\np, 1\n\nB(kk, a)\n1, m\n"
    SOR = (b'Figyelem: a(z) "B" tablanak nincs kozos oszlopa az elotte levokkel, '
           b"az eredmeny szorzat!")

    def test_a_terminal_shows_them_unless_the_variable_says_0_and_a_pipe_never_unasked(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "be.txt"), "wb") as f:
                f.write(self.SZORZAT)
            env = dict(os.environ)
            env.pop("TABLAJOIN_FIGYELMEZTETES", None)
            kod, ki, terminal = terminalon_futtat(["be.txt", "ki.txt"], d, env)
            self.assertEqual((kod, ki), (0, b"Kesz!"))
            self.assertEqual(terminal.replace(b"\r\n", b"\n"), self.SOR + b"\n")
            kod, ki, terminal = terminalon_futtat(["be.txt", "ki.txt"], d,
                                                  dict(env, TABLAJOIN_FIGYELMEZTETES="0"))
            self.assertEqual((kod, ki, terminal), (0, b"Kesz!", b""))
            r = futtat(["be.txt", "ki.txt"], d, env)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"Kesz!", b""))
            # The output on standard error leaves no room for them.
            r = futtat(["be.txt", "/dev/stderr"], d, dict(env, TABLAJOIN_FIGYELMEZTETES="1"))
            self.assertEqual(r.returncode, 0)
            self.assertNotIn(b"Figyelem", r.stderr)

    def test_the_csv_form_shows_them_under_the_same_rule(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "a.csv"), "wb") as f:
                f.write(b"ID,x\n1,p\n")
            with open(os.path.join(d, "b.csv"), "wb") as f:
                f.write(b"id,y\n1,q\n")
            sorok = (b'Figyelem: a(z) "a.csv" fajl "ID" oszlopa es a(z) "b.csv" fajl "id" oszlopa '
                     b"csak kis- es nagybetuben vagy szelso szokozben ternek el, ezert nem "
                     b"kapcsoljak ossze a fajlokat!\n"
                     b'Figyelem: a(z) "b.csv" tablanak nincs kozos oszlopa az elotte levokkel, '
                     b"az eredmeny szorzat!\n")
            vart = b"ID,id,x,y\n1,1,p,q\n"
            env = dict(os.environ)
            env.pop("TABLAJOIN_FIGYELMEZTETES", None)
            kod, ki, terminal = terminalon_futtat(["--csv", "-o", "ki.csv", "a.csv", "b.csv"], d,
                                                  env)
            self.assertEqual((kod, ki), (0, b"Kesz!"))
            self.assertEqual(terminal.replace(b"\r\n", b"\n"), sorok)
            # With the result on standard output the message follows the warnings there.
            kod, ki, terminal = terminalon_futtat(["--csv", "a.csv", "b.csv"], d, env)
            self.assertEqual((kod, ki), (0, vart))
            self.assertEqual(terminal.replace(b"\r\n", b"\n"), sorok + b"Kesz!")
            kod, ki, terminal = terminalon_futtat(["--csv", "a.csv", "b.csv"], d,
                                                  dict(env, TABLAJOIN_FIGYELMEZTETES="0"))
            self.assertEqual((kod, ki, terminal), (0, vart, b"Kesz!"))
            r = futtat(["--csv", "a.csv", "b.csv"], d, env)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, vart, b"Kesz!"))
            r = futtat(["--csv", "-o", "/dev/stderr", "a.csv", "b.csv"], d,
                       dict(env, TABLAJOIN_FIGYELMEZTETES="1"))
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"Kesz!", vart))
            self.assertEqual(olvas(os.path.join(d, "ki.csv")), vart)


class SzabvanyosFolyamok(unittest.TestCase):
    """"-" and the paths of the process's own descriptors are the open files the caller
    handed over: written where they stand, never replaced, with the message kept apart."""

    def setUp(self):
        self.mappa = tempfile.TemporaryDirectory()
        self.dir = self.mappa.name
        with open(os.path.join(self.dir, "be.txt"), "wb") as f:
            f.write(PELDA)

    def tearDown(self):
        self.mappa.cleanup()

    def test_descriptor_paths_write_into_the_open_file_after_what_it_holds(self):
        for ut in ("/dev/stdout", "-", "/proc/self/fd/1", "/dev/fd/1"):
            with self.subTest(ut=ut):
                r = hejjal(f"printf 'EARLIER\\n' > log.txt; \"$T\" be.txt {ut} >> log.txt",
                           self.dir)
                self.assertEqual((r.returncode, r.stderr), (0, b"Kesz!"))
                self.assertEqual(olvas(os.path.join(self.dir, "log.txt")),
                                 b"EARLIER\n" + PELDA_KIMENETE)
        r = hejjal('{ echo header; "$T" be.txt /dev/stdout; echo footer; } > all.txt', self.dir)
        self.assertEqual((r.returncode, r.stderr), (0, b"Kesz!"))
        self.assertEqual(olvas(os.path.join(self.dir, "all.txt")),
                         b"header\n" + PELDA_KIMENETE + b"footer\n")
        # Another descriptor than standard output keeps the message on standard output.
        r = hejjal('exec 3>harom.txt; echo elotte >&3; "$T" be.txt /dev/fd/3', self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"Kesz!", b""))
        self.assertEqual(olvas(os.path.join(self.dir, "harom.txt")), b"elotte\n" + PELDA_KIMENETE)
        self.assertEqual(sorted(os.listdir(self.dir)), ["all.txt", "be.txt", "harom.txt", "log.txt"])

    def test_output_on_a_pipe_or_a_socket_is_the_data_alone(self):
        r = hejjal('"$T" be.txt - | cat > x.txt', self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b"Kesz!"))
        self.assertEqual(olvas(os.path.join(self.dir, "x.txt")), PELDA_KIMENETE)
        a, b = socket.socketpair()
        with a, b:
            p = subprocess.run([BIN, "be.txt", "/dev/stdout"], cwd=self.dir, stdout=b,
                               capture_output=False, stderr=subprocess.PIPE, timeout=120)
            b.shutdown(socket.SHUT_WR)
            kapott = b""
            while darab := a.recv(65536):
                kapott += darab
        self.assertEqual((p.returncode, p.stderr, kapott), (0, b"Kesz!", PELDA_KIMENETE))

    def test_a_failure_with_the_output_on_stdout_is_told_on_stderr(self):
        with open(os.path.join(self.dir, "hibas.txt"), "wb") as f:
            f.write(b"join(A, C)\n\nA(x)\n1\n")
        r = hejjal('"$T" hibas.txt - | cat > x.txt', self.dir)
        self.assertEqual((r.stdout, r.stderr), (b"", b'Nincs "C" nevu tabla!'))
        self.assertEqual(olvas(os.path.join(self.dir, "x.txt")), b"")

    def test_inputs_that_are_no_regular_file_are_read_to_their_end(self):
        with open(os.path.join(self.dir, "-"), "wb") as f:
            f.write(b"join(A)\n\nA(x)\n1\n")
        os.mkfifo(os.path.join(self.dir, "cso"))
        esetek = {
            "standard input": ('"$T" - ki.txt', PELDA),
            "/dev/stdin": ('"$T" /dev/stdin ki.txt', PELDA),
            "process substitution": ('"$T" <(cat be.txt) ki.txt', None),
            "named pipe": ('cat be.txt > cso & "$T" cso ki.txt; wait', None),
            "a pipe in, a pipe out": ('cat be.txt | "$T" - - | cat > ki.txt', None),
        }
        for nev, (parancs, bemenet) in esetek.items():
            with self.subTest(nev):
                r = hejjal(parancs, self.dir, bemenet)
                self.assertEqual(r.returncode, 0, r)
                self.assertIn(b"Kesz!", r.stdout + r.stderr)
                self.assertEqual(olvas(os.path.join(self.dir, "ki.txt")), PELDA_KIMENETE)
        r = hejjal('"$T" ./- ki.txt', self.dir, PELDA)
        self.assertEqual(r.stdout, b"Kesz!")
        self.assertTrue(olvas(os.path.join(self.dir, "ki.txt")).startswith(b"join(A)\r\n"))

    def test_the_progress_line_counts_the_bytes_of_a_pipe(self):
        be = os.path.join(self.dir, "nagy.txt")
        nagy_bemenet(be, 200_000)
        env = dict(os.environ, TABLAJOIN_HALADAS_MS="0")
        cat = subprocess.Popen(["cat", be], stdout=subprocess.PIPE)
        kod, ki, terminal = terminalon_futtat(["-", "ki.txt"], self.dir, env, bemenet=cat.stdout)
        cat.stdout.close()
        cat.wait(timeout=120)
        self.assertEqual((kod, ki), (0, b"Kesz!"))
        self.assertRegex(terminal, rb"\rolvasas: \d+ MiB *\r")
        self.assertNotRegex(terminal, rb"olvasas: \d+ / ")

    def test_failed_writes_of_the_usage_and_the_version_fail(self):
        for opcio in ("--help", "--version"):
            with self.subTest(opcio):
                r = hejjal(f'"$T" {opcio} > /dev/full', self.dir)
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (1, b"", b"A kimeneti fajl irasa nem sikerult: megtelt a lemez!"))
                r = hejjal(f'"$T" {opcio} >&-', self.dir)
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (1, b"", b"A kimeneti fajl irasa nem sikerult!"))
                # A reader gone is a pipe cut short: the run ends quietly by its signal.
                olvaso, iro = os.pipe()
                os.close(olvaso)
                p = subprocess.run([BIN, opcio], stdout=iro, stderr=subprocess.PIPE, timeout=120)
                os.close(iro)
                self.assertEqual((p.returncode, p.stderr), (-signal.SIGPIPE, b""))

    def test_a_closed_standard_output_tells_the_failure_on_standard_error(self):
        with open(os.path.join(self.dir, "a.csv"), "wb") as f:
            f.write(b"k,a\n1,x\n")
        with open(os.path.join(self.dir, "b.csv"), "wb") as f:
            f.write(b"k,b\n1,y\n")
        # The output on the closed standard output cannot be opened, and the message, which
        # would go there too, goes where the caller still looks.
        for parancs in ('"$T" be.txt - >&-', '"$T" --csv a.csv b.csv >&-',
                        '"$T" be.txt /dev/stdout >&-', '"$T" --csv -o - a.csv b.csv >&-'):
            with self.subTest(parancs):
                r = hejjal(parancs, self.dir)
                self.assertEqual((r.returncode, r.stdout), (1, b""))
                self.assertTrue(r.stderr.startswith(b"A kimeneti fajl nem hozhato letre"), r.stderr)
                self.assertTrue(r.stderr.endswith(b"!") and b"\n" not in r.stderr, r.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)), ["a.csv", "b.csv", "be.txt"])
        # Any failure that the closed standard output cannot take is told there.
        r = hejjal('"$T" nincs.txt ki.txt >&-', self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (1, b"", b"Hibas fajlnev!"))
        r = hejjal('"$T" --csv a.csv nincs.csv -o ki.csv > /dev/full', self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (1, b"", b'Hibas fajlnev: "nincs.csv"!'))
        # A run that succeeds has written its output; its closing word only is lost.
        r = hejjal('"$T" be.txt ki.txt >&-', self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        self.assertEqual(olvas(os.path.join(self.dir, "ki.txt")), PELDA_KIMENETE)


class Megszakitas(unittest.TestCase):
    """SIGINT, SIGTERM and SIGHUP in the middle of writing: nothing is left of the new output,
    the progress line is erased, the old output stays, and the run ends by the signal."""

    def test_each_signal_removes_the_temporary_file_and_ends_the_run_by_itself(self):
        with tempfile.TemporaryDirectory() as d:
            be = os.path.join(d, "be.txt")
            ki = os.path.join(d, "ki.txt")
            with open(be, "wb") as f:
                f.write(b"join(A, B)\n\nA(k, x)\n")
                f.write(b"".join(b"%d,a%d\n" % (i // 100, i) for i in range(200_000)))
                f.write(b"\nB(k, y)\n")
                f.write(b"".join(b"%d,b%d\n" % (i // 100, i) for i in range(200_000)))
            env = dict(os.environ, TABLAJOIN_HALADAS_MS="0")
            for jel in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                with self.subTest(jel.name):
                    with open(ki, "wb") as f:
                        f.write(b"old")
                    mester, szolga = pty.openpty()
                    p = subprocess.Popen([BIN, be, ki], env=env, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=szolga)
                    os.close(szolga)
                    terminal = b""
                    # The writing phase on the progress line: the output is open by then.
                    while b"iras" not in terminal:
                        self.assertIsNone(p.poll(), "the run ended before it wrote")
                        if select.select([mester], [], [], 0.01)[0]:
                            terminal += os.read(mester, 65536)
                    p.send_signal(jel)
                    terminal = terminalt_olvas(mester, p, terminal)
                    self.assertEqual(p.wait(timeout=120), -jel)
                    self.assertEqual(p.stdout.read(), b"")
                    p.stdout.close()
                    self.assertEqual(sorted(os.listdir(d)), ["be.txt", "ki.txt"])
                    self.assertEqual(olvas(ki), b"old")
                    self.assertRegex(terminal, rb"\r +\r$")


class Jogosultsagok(unittest.TestCase):
    """An output file is replaced only where the caller could write it."""

    def setUp(self):
        self.nobody = pwd.getpwnam("nobody") if os.geteuid() == 0 else None
        self.dir = tempfile.mkdtemp()
        self.bin_mappa = tempfile.mkdtemp()
        # The build may lie in a folder that only its owner can enter (a clone under
        # mktemp -d): the other user runs a copy of the program from a folder anyone may.
        self.program = BIN
        if self.nobody is not None:
            os.chmod(self.bin_mappa, 0o755)
            self.program = os.path.join(self.bin_mappa, "tablajoin")
            shutil.copy2(BIN, self.program)
            os.chmod(self.program, 0o755)
        with open(os.path.join(self.dir, "be.txt"), "wb") as f:
            f.write(PELDA)

    def tearDown(self):
        os.chmod(self.dir, 0o755)
        shutil.rmtree(self.dir)
        shutil.rmtree(self.bin_mappa)

    def mas_felhasznalokent(self, args):
        def mas_felhasznalo():
            if self.nobody is not None:
                os.setgid(self.nobody.pw_gid)
                os.setuid(self.nobody.pw_uid)

        return subprocess.run([self.program] + args, cwd=self.dir, capture_output=True,
                              preexec_fn=mas_felhasznalo, timeout=120)

    def test_a_write_protected_output_is_refused_and_left_as_it_was(self):
        os.chmod(self.dir, 0o777)
        ki = os.path.join(self.dir, "vedett.txt")
        with open(ki, "wb") as f:
            f.write(b"old")
        os.chmod(ki, 0o444)
        r = self.mas_felhasznalokent(["be.txt", "vedett.txt"])
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (1, b"A kimeneti fajl nem irhato!", b""))
        self.assertEqual(olvas(ki), b"old")
        st = os.stat(ki)
        self.assertEqual((stat.S_IMODE(st.st_mode), st.st_uid), (0o444, os.geteuid()))
        self.assertEqual(sorted(os.listdir(self.dir)), ["be.txt", "vedett.txt"])

    def test_a_writable_output_in_a_folder_the_caller_may_not_write_says_so(self):
        # The output is only ever replaced whole, which takes the folder, not the file alone.
        ki = os.path.join(self.dir, "irhato.txt")
        with open(ki, "wb") as f:
            f.write(b"old")
        os.chmod(ki, 0o666)
        os.chmod(self.dir, 0o555)
        r = self.mas_felhasznalokent(["be.txt", "irhato.txt"])
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (1, b"A kimeneti fajl nem hozhato letre: a mappa nem irhato!", b""))
        self.assertEqual(olvas(ki), b"old")
        self.assertEqual(sorted(os.listdir(self.dir)), ["be.txt", "irhato.txt"])


if __name__ == "__main__":
    BIN, VERZIO = os.path.abspath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
