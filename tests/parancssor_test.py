#!/usr/bin/env python3
"""The command line as a user meets it: --help, --version, the arguments that are no option,
the thread count from the environment, and the memory budget and the temporary folder from
the options and the environment.

Usage: parancssor_test.py TABLAJOIN VERSION"""

import os
import tempfile
import unittest

import parancssor_segito as segito
from parancssor_segito import PELDA, PELDA_KIMENETE, futtat, hejjal, inditas, nagy_bemenet, olvas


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
                # Every option of the CSV form, by both its names where it has two.
                for kapcsolo in (b"-o, --output=", b"-d, --delimiter=", b"-j, --on=",
                                 b"-e, --missing=", b"--input-order", b"--parallel=",
                                 b"-S, --buffer-size=", b"-T, --temporary-directory=",
                                 b"--left", b"--right", b"--full", b"--semi", b"--anti", b"--  "):
                    self.assertIn(kapcsolo, r.stdout)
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
        self.assertEqual((r.returncode, r.stdout, r.stderr), (1, b'Hibas fajlnev: "--help"!', b""))
        self.assertEqual(os.listdir(self.dir), [])


CSV_A = b"k,x\n1,p\n2,q\n"
CSV_B = b"k,a\n1,m\n"
CSV_EREDMENY = b"a,k,x\nm,1,p\n"

JO_MERETEK = ("1", "4096", "1b", "64k", "64K", "2m", "2M", "1g", "1G", "1t", "1T", "1%",
              "100%", "18446744073709551615")
ROSSZ_MERETEK = ("0", "0K", "0%", "101%", "K", "%", "-1", "+1", " 1", "1 ", "1B", "1KB",
                 "1KiB", "1P", "1.5G", "1e3", "abc", "18446744073709551616", "16777216T",
                 "\x1b[2J")


def kornyezet(**valtozok):
    """This environment without the variables of the budget, with `valtozok` set."""
    env = {k: v for k, v in os.environ.items() if k not in ("TABLAJOIN_MEMORIA", "TMPDIR")}
    env.update(valtozok)
    return env


def hibas_meret(ertek, valtozoban=False):
    hol = " a TABLAJOIN_MEMORIA valtozoban" if valtozoban else ""
    return ('Hibas memoriameret%s: "%s"!' % (hol, ertek.replace("\x1b", "\\x1b"))).encode()


class Memoriakeret(unittest.TestCase):
    def setUp(self):
        self.mappa = tempfile.TemporaryDirectory()
        self.dir = self.mappa.name
        for nev, tartalom in (("be.txt", PELDA), ("a.csv", CSV_A), ("b.csv", CSV_B)):
            with open(os.path.join(self.dir, nev), "wb") as f:
                f.write(tartalom)
        self.bemenetek = sorted(os.listdir(self.dir))

    def tearDown(self):
        self.mappa.cleanup()

    def kesz(self, r, ki, vart):
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"Kesz!", b""))
        self.assertEqual(olvas(os.path.join(self.dir, ki)), vart)
        os.remove(os.path.join(self.dir, ki))

    def test_a_good_size_runs_as_without_it_in_every_spelling(self):
        for ertek in JO_MERETEK:
            with self.subTest(ertek=ertek):
                for args in (["-S", ertek], ["-S" + ertek], ["--buffer-size=" + ertek],
                             ["--buffer-size", ertek]):
                    r = futtat(["--csv", "a.csv", *args, "b.csv", "-o", "ki.csv"], self.dir,
                               kornyezet())
                    self.kesz(r, "ki.csv", CSV_EREDMENY)
                for args in (["--csv", "a.csv", "b.csv", "-o", "ki.csv"], ["be.txt", "ki.txt"]):
                    r = futtat(args, self.dir, kornyezet(TABLAJOIN_MEMORIA=ertek))
                    self.kesz(r, args[-1], CSV_EREDMENY if args[0] == "--csv" else PELDA_KIMENETE)

    def test_a_bad_size_is_a_wrong_call_that_reads_and_writes_nothing(self):
        for ertek in ROSSZ_MERETEK + ("",):
            with self.subTest(ertek=ertek):
                for args in (["-S", ertek], ["-S" + ertek], ["--buffer-size=" + ertek]):
                    if not ertek and args == ["-S"]:
                        continue  # "-S" alone waits for its value
                    r = futtat(["--csv", "a.csv", *args, "b.csv", "-o", "ki.csv"], self.dir,
                               kornyezet())
                    self.assertEqual((r.returncode, r.stdout, r.stderr),
                                     (2, hibas_meret(ertek), b""))
                    self.assertEqual(sorted(os.listdir(self.dir)), self.bemenetek)
        for ertek in ROSSZ_MERETEK:
            with self.subTest(valtozo=ertek):
                for args in (["--csv", "a.csv", "b.csv", "-o", "ki.csv"], ["be.txt", "ki.txt"]):
                    r = futtat(args, self.dir, kornyezet(TABLAJOIN_MEMORIA=ertek))
                    self.assertEqual((r.returncode, r.stdout, r.stderr),
                                     (2, hibas_meret(ertek, valtozoban=True), b""))
                    self.assertEqual(sorted(os.listdir(self.dir)), self.bemenetek)
        # With the result on standard output the message goes to standard error, as every
        # message of a run does.
        r = futtat(["--csv", "a.csv", "b.csv"], self.dir, kornyezet(TABLAJOIN_MEMORIA="1KB"))
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (2, b"", hibas_meret("1KB", valtozoban=True)))

    def test_the_option_wins_over_the_variable_and_an_empty_variable_is_unset(self):
        r = futtat(["--csv", "-S", "1G", "a.csv", "b.csv", "-o", "ki.csv"], self.dir,
                   kornyezet(TABLAJOIN_MEMORIA="rossz"))
        self.kesz(r, "ki.csv", CSV_EREDMENY)
        r = futtat(["--csv", "-S", "rossz", "a.csv", "b.csv", "-o", "ki.csv"], self.dir,
                   kornyezet(TABLAJOIN_MEMORIA="1G"))
        self.assertEqual((r.returncode, r.stdout, r.stderr), (2, hibas_meret("rossz"), b""))
        r = futtat(["be.txt", "ki.txt"], self.dir, kornyezet(TABLAJOIN_MEMORIA="", TMPDIR=""))
        self.kesz(r, "ki.txt", PELDA_KIMENETE)
        # A thread count gone wrong is told first; --help reads neither.
        r = futtat(["be.txt", "ki.txt"], self.dir,
                   kornyezet(TABLAJOIN_MEMORIA="rossz", TABLAJOIN_SZALAK="0"))
        self.assertEqual((r.returncode, r.stdout),
                         (2, b'Hibas TABLAJOIN_SZALAK ertek: "0" (1-tol egesz szam kell)!'))
        r = futtat(["--help"], self.dir, kornyezet(TABLAJOIN_MEMORIA="rossz"))
        self.assertEqual(r.returncode, 0)
        self.assertIn(b"TABLAJOIN_MEMORIA=MERET", r.stdout)

    def test_the_temporary_folder_is_not_looked_at_where_nothing_spills(self):
        nincs = os.path.join(self.dir, "nincs")
        for args in (["-T", nincs], ["-T" + nincs], ["--temporary-directory=" + nincs],
                     ["--temporary-directory", nincs], ["-T", ""]):
            with self.subTest(args=args):
                r = futtat(["--csv", "a.csv", "b.csv", *args, "-o", "ki.csv"], self.dir,
                           kornyezet())
                self.kesz(r, "ki.csv", CSV_EREDMENY)
        r = futtat(["be.txt", "ki.txt"], self.dir, kornyezet(TMPDIR=nincs))
        self.kesz(r, "ki.txt", PELDA_KIMENETE)
        r = futtat(["--csv", "a.csv", "b.csv", "-T"], self.dir, kornyezet())
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (2, b"", b'Hianyzo ertek a(z) "-T" kapcsolo utan!'))

    def test_many_threads_run_under_an_address_space_limit_as_one_does(self):
        # A malloc arena for each thread would reserve 64 MiB of the limit each, which a run
        # of one thread does not need.
        nagy_bemenet(os.path.join(self.dir, "nagy.txt"), 300000)
        parancs = 'ulimit -v 400000 && TABLAJOIN_SZALAK=%d "$T" nagy.txt ki%d.txt'
        egy = hejjal(parancs % (1, 1), self.dir)
        if egy.returncode != 0:
            self.skipTest("this build cannot run under ulimit -v: " + repr(egy.stdout))
        r = hejjal(parancs % (8, 8), self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"Kesz!", b""))
        self.assertEqual(olvas(os.path.join(self.dir, "ki8.txt")),
                         olvas(os.path.join(self.dir, "ki1.txt")))


if __name__ == "__main__":
    inditas()
