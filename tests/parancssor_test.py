#!/usr/bin/env python3
"""The command line as a user meets it: --help, --version, the arguments that are no
option, and the progress line, which must reach a terminal and nothing else.

Usage: parancssor_test.py TABLAJOIN VERSION"""

import os
import pty
import select
import subprocess
import sys
import tempfile
import unittest

BIN = ""
VERZIO = ""

PELDA = b"join(A, B)\n\nA(x, k)\np, 1\nq, 2\n\nB(k, a)\n1, m\n1, n\n3, o\n"


def futtat(args, cwd, env=None):
    return subprocess.run([BIN, *args], cwd=cwd, capture_output=True, env=env, timeout=120)


def nagy_bemenet(ut, sorok):
    """A join whose result has `sorok` rows, each left row matching one right row."""
    with open(ut, "wb") as f:
        f.write(b"join(A, B)\n\nA(k, x)\n")
        f.write(b"".join(b"%d,a%d\n" % (i, i) for i in range(sorok)))
        f.write(b"\nB(k, y)\n")
        f.write(b"".join(b"%d,b%d\n" % (i, i) for i in range(sorok)))


def terminalon_futtat(args, cwd, env, kimenet_is=False):
    """Runs the tool with standard error on a pseudo-terminal, and standard output there too
    or on a pipe; returns (exit status, stdout bytes, bytes that reached the terminal)."""
    mester, szolga = pty.openpty()
    p = subprocess.Popen([BIN, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                         stdout=szolga if kimenet_is else subprocess.PIPE, stderr=szolga)
    os.close(szolga)
    terminal = b""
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
        r = futtat(["--help"], self.dir)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr, b"")
        self.assertTrue(r.stdout.startswith(b"Hasznalat: tablajoin BEMENET KIMENET\n"))
        self.assertTrue(r.stdout.endswith(b"\n"))
        for uzenet in (b"Kesz!", b"Hianyzo parameter!", b"join(A, B)", b"man tablajoin"):
            self.assertIn(uzenet, r.stdout)
        self.assertTrue(all(b < 0x80 for b in r.stdout), "the usage text is plain ASCII")
        self.assertEqual(os.listdir(self.dir), [])

    def test_version_prints_the_project_version(self):
        r = futtat(["--version"], self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (0, b"tablajoin " + VERZIO.encode() + b"\n", b""))

    def test_anything_else_is_a_wrong_command_line(self):
        for args in ([], ["-h"], ["--HELP"], ["--help=1"], ["--versio"], ["-"], [""],
                     ["--help", "--version", "ki.txt"]):
            with self.subTest(args=args):
                r = futtat(args, self.dir)
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (2, b"Hianyzo parameter!", b""))
                self.assertEqual(os.listdir(self.dir), [])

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
        for minta in (rb"\rolvasas: \d+ / \d+ MiB", rb"\rolvasas: \d+ MiB, \d+\. sor",
                      rb"\rosszekapcsolas", rb"\riras: \d+ MiB, \d+ sor"):
            self.assertRegex(terminal, minta)
        # Each line is drawn over the one before, and the last write blanks what the longest
        # line covered and returns to the line's start.
        self.assertNotIn(b"\n", terminal)
        self.assertTrue(terminal.startswith(b"\r"))
        leghosszabb = max(len(d) for d in terminal.split(b"\r"))
        self.assertTrue(terminal.endswith(b"\r" + b" " * leghosszabb + b"\r"))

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
        self.assertRegex(terminal, rb"osszekapcsolas *\r +\rA kimeneti fajl nem hozhato letre!$")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "nincs")))

    def test_without_a_terminal_nothing_reaches_stderr(self):
        r = futtat([self.be, "ki.txt"], self.dir, self.kornyezet("0"))
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"Kesz!", b""))
        self.assertEqual(self.kimenet(), self.vart_kimenet)


if __name__ == "__main__":
    BIN, VERZIO = os.path.abspath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
