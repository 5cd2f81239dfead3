#!/usr/bin/env python3
"""The output file is replaced whole or not at all: an interrupting signal leaves the old one
and nothing of the new, and a file the caller could not write is refused.

Usage: kimeneti_fajl_test.py TABLAJOIN"""

import os
import pty
import pwd
import select
import shutil
import signal
import stat
import subprocess
import tempfile
import unittest

import parancssor_segito as segito
from parancssor_segito import PELDA, inditas, olvas, terminalt_olvas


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
                    p = subprocess.Popen([segito.BIN, be, ki], env=env, stdin=subprocess.DEVNULL,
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
        self.program = segito.BIN
        if self.nobody is not None:
            os.chmod(self.bin_mappa, 0o755)
            self.program = os.path.join(self.bin_mappa, "tablajoin")
            shutil.copy2(segito.BIN, self.program)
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
    inditas()
