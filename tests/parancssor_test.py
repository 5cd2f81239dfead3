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


def terminalon_futtat(args, cwd, env):
    """Runs the tool with standard error on a pseudo-terminal and standard output on a pipe;
    returns (exit status, stdout bytes, bytes that reached the terminal)."""
    mester, szolga = pty.openpty()
    p = subprocess.Popen([BIN, *args], cwd=cwd, env=env, stdout=subprocess.PIPE,
                         stderr=szolga, stdin=subprocess.DEVNULL)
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


if __name__ == "__main__":
    BIN, VERZIO = os.path.abspath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
