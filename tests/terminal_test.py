#!/usr/bin/env python3
"""The terminal as a user watches it: the progress line, which must reach a terminal and
nothing else, and the warnings, shown where someone watches.

Usage: terminal_test.py TABLAJOIN"""

import os
import re
import subprocess
import tempfile
import unittest

from parancssor_segito import PELDA, futtat, inditas, nagy_bemenet, olvas, terminalon_futtat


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

    def test_the_progress_line_counts_the_bytes_of_a_pipe(self):
        cat = subprocess.Popen(["cat", self.be], stdout=subprocess.PIPE)
        kod, ki, terminal = terminalon_futtat(["-", "ki.txt"], self.dir, self.kornyezet("0"),
                                              bemenet=cat.stdout)
        cat.stdout.close()
        cat.wait(timeout=120)
        self.assertEqual((kod, ki), (0, b"Kesz!"))
        self.assertRegex(terminal, rb"\rolvasas: \d+ MiB *\r")
        self.assertNotRegex(terminal, rb"olvasas: \d+ / ")

    def test_the_line_is_gone_before_the_closing_message(self):
        kod, _, terminal = terminalon_futtat([self.be, "ki.txt"], self.dir, self.kornyezet("0"),
                                             kimenet_is=True)
        self.assertEqual(kod, 0)
        self.assertRegex(terminal, rb"iras: [^\r]*\r +\rKesz!\r\n$")

    def test_a_short_run_shows_nothing_on_a_terminal(self):
        with open(self.be, "wb") as f:
            f.write(PELDA)
        kod, ki, terminal = terminalon_futtat([self.be, "ki.txt"], self.dir, self.kornyezet(None))
        self.assertEqual((kod, ki, terminal), (0, b"Kesz!", b""))

    def test_a_failing_run_erases_the_line_before_its_message(self):
        kod, _, terminal = terminalon_futtat([self.be, "nincs/ki.txt"], self.dir,
                                             self.kornyezet("0"), kimenet_is=True)
        self.assertEqual(kod, 1)
        self.assertRegex(terminal, rb"osszekapcsolas *\r +\rA kimeneti fajl nem hozhato letre: nincs ilyen mappa!\r\n$")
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
            # With the result on standard output the message follows the warnings there, and
            # on a terminal it ends its line.
            kod, ki, terminal = terminalon_futtat(["--csv", "a.csv", "b.csv"], d, env)
            self.assertEqual((kod, ki), (0, vart))
            self.assertEqual(terminal.replace(b"\r\n", b"\n"), sorok + b"Kesz!\n")
            kod, ki, terminal = terminalon_futtat(["--csv", "a.csv", "b.csv"], d,
                                                  dict(env, TABLAJOIN_FIGYELMEZTETES="0"))
            self.assertEqual((kod, ki, terminal), (0, vart, b"Kesz!\r\n"))
            r = futtat(["--csv", "a.csv", "b.csv"], d, env)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, vart, b"Kesz!"))
            r = futtat(["--csv", "-o", "/dev/stderr", "a.csv", "b.csv"], d,
                       dict(env, TABLAJOIN_FIGYELMEZTETES="1"))
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"Kesz!", vart))
            self.assertEqual(olvas(os.path.join(d, "ki.csv")), vart)


if __name__ == "__main__":
    inditas()
