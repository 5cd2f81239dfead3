"""What the tests of the command line, the terminal, the standard streams and the output file
share, against the real binary: the tool's path, a small example and its output, running the
tool directly, in bash or on a pseudo-terminal, and the command line of a test file.
"""

import os
import pty
import select
import subprocess
import sys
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


def inditas():
    """The command line of a test file, TABLAJOIN [VERSION]: runs the tests of the file."""
    global BIN, VERZIO
    BIN = os.path.abspath(sys.argv[1])
    VERZIO = sys.argv[2] if len(sys.argv) > 2 else ""
    unittest.main(module="__main__", argv=sys.argv[:1], verbosity=2)
