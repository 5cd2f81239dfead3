#!/usr/bin/env python3
"""The command line as a user meets it: --help, --version, the arguments that are no option
and the thread count from the environment.

Usage: parancssor_test.py TABLAJOIN VERSION"""

import os
import tempfile
import unittest

import parancssor_segito as segito
from parancssor_segito import PELDA, PELDA_KIMENETE, futtat, inditas, olvas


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
                         (0, b"tablajoin " + segito.VERZIO.encode() + b"\n", b""))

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


if __name__ == "__main__":
    inditas()
