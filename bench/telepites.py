"""Setting up: the Debian packages and the Node packages that the tools need, and the build of
the bench preset.
"""

import os
import shutil
import subprocess

from alap import ADAT, GYOKER, megjegyzes

DUCKDB_CSOMAG = "@duckdb/node-api@1.5.6-r.1"
# Later releases of the Polars package do not install here; its native part is pinned beside it.
POLARS_CSOMAGOK = ["nodejs-polars@0.25.2", "nodejs-polars-linux-x64-gnu@0.25.2"]
NPM_IDOKORLAT = 300  # seconds an npm install may take, so that a hung registry cannot stall CI


def debian_csomagok(csomagok):
    """Installs the Debian packages that are missing; apt-get update at most once."""
    hianyzik = [c for c in csomagok
                if subprocess.run(["dpkg", "-s", c], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode != 0]
    if not hianyzik:
        return
    if os.geteuid() != 0 or not shutil.which("apt-get"):
        megjegyzes("missing packages, not installed (needs root and apt-get): " + " ".join(hianyzik))
        return
    megjegyzes("installing " + " ".join(hianyzik))
    kornyezet = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "update", "-qq"], env=kornyezet, stdout=subprocess.DEVNULL)
    for c in hianyzik:  # one at a time, so that one that is not found does not stop the others
        if subprocess.run(["apt-get", "install", "-y", "-qq", c], env=kornyezet,
                          stdout=subprocess.DEVNULL).returncode != 0:
            megjegyzes("could not install " + c)


def npm_telepit(mappa, csomagok, modul, telepithet):
    """Node packages in bench/data/<mappa>, each set in its own folder, since an npm install
    without a package.json removes what it was not asked for. Returns the environment in which
    node finds `modul`, or None when it is not there, cannot be installed, or does not load."""
    if not shutil.which("node"):
        return None
    hely = os.path.join(ADAT, mappa)
    kornyezet = dict(os.environ, NODE_PATH=os.path.join(hely, "node_modules"))

    def betolt():
        try:
            return subprocess.run(["node", "-e", f"require('{modul}')"], env=kornyezet,
                                  capture_output=True, timeout=60).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    if betolt():
        return kornyezet
    if not telepithet or not shutil.which("npm"):
        return None
    os.makedirs(hely, exist_ok=True)
    try:
        r = subprocess.run(["npm", "install", "--prefix", hely, "--no-audit", "--no-fund",
                            "--no-save"] + csomagok, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=NPM_IDOKORLAT)
    except subprocess.TimeoutExpired:
        return None
    return kornyezet if r.returncode == 0 and betolt() else None


def epit():
    for lepes in (["cmake", "--preset", "bench"], ["cmake", "--build", "--preset", "bench"]):
        subprocess.run(lepes, cwd=GYOKER, check=True, stdout=subprocess.DEVNULL)
