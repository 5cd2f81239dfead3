#!/usr/bin/env python3
"""Standard streams, pipes and descriptors as input and output: "-" and the paths of the
process's own descriptors, pipes and sockets, inputs that are no regular file, and a closed
or full standard output.

Usage: szabvanyos_folyamok_test.py TABLAJOIN"""

import os
import signal
import socket
import subprocess
import tempfile
import unittest

import parancssor_segito as segito
from parancssor_segito import PELDA, PELDA_KIMENETE, hejjal, inditas, olvas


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
            p = subprocess.run([segito.BIN, "be.txt", "/dev/stdout"], cwd=self.dir, stdout=b,
                               capture_output=False, stderr=subprocess.PIPE, timeout=120)
            b.shutdown(socket.SHUT_WR)
            kapott = b""
            while darab := a.recv(65536):
                kapott += darab
        self.assertEqual((p.returncode, p.stderr, kapott), (0, b"Kesz!", PELDA_KIMENETE))

    def test_warnings_known_from_the_headers_come_before_the_first_result_byte(self):
        # 3,000 rows against 3,000 with no common column: 9 M result rows, far more than the
        # pipe holds, so the run is still writing when the first bytes are read.
        for nev, sorok in (("a.csv", b"x\n"), ("b.csv", b"y\n")):
            with open(os.path.join(self.dir, nev), "wb") as f:
                f.write(sorok + b"".join(b"%d\n" % i for i in range(3000)))
        figyelmeztetes = (b'Figyelem: a(z) "b.csv" tablanak nincs kozos oszlopa az elotte '
                          b"levokkel, az eredmeny szorzat!\n")
        env = dict(os.environ, TABLAJOIN_FIGYELMEZTETES="1")
        for keret in ([], ["-S", "64K", "-T", self.dir]):
            with self.subTest(keret=keret):
                p = subprocess.Popen([segito.BIN, "--csv", *keret, "a.csv", "b.csv"],
                                     cwd=self.dir, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
                elso = p.stdout.read(4)
                os.set_blocking(p.stderr.fileno(), False)
                addig = p.stderr.read() or b""
                p.kill()
                p.wait(timeout=60)
                p.stdout.close()
                p.stderr.close()
                self.assertEqual(elso, b"x,y\n")
                self.assertEqual(addig, figyelmeztetes)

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
                p = subprocess.run([segito.BIN, opcio], stdout=iro, stderr=subprocess.PIPE, timeout=120)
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
        self.assertEqual((r.returncode, r.stdout, r.stderr), (1, b"", b'Hibas fajlnev: "nincs.txt"!'))
        r = hejjal('"$T" --csv a.csv nincs.csv -o ki.csv > /dev/full', self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (1, b"", b'Hibas fajlnev: "nincs.csv"!'))
        # A run that succeeds has written its output; its closing word only is lost.
        r = hejjal('"$T" be.txt ki.txt >&-', self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        self.assertEqual(olvas(os.path.join(self.dir, "ki.txt")), PELDA_KIMENETE)


if __name__ == "__main__":
    inditas()
