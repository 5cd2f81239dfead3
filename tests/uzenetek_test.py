#!/usr/bin/env python3
"""Every message the code can print stands in the README's message table and in the manual
page's DIAGNOSTICS, and the two lists are one and the same.

Usage: uzenetek_test.py SOURCE_DIR"""

import glob
import os
import re
import sys
import unittest

FORRAS = ""


def readme_uzenetei():
    with open(os.path.join(FORRAS, "README.md"), encoding="utf-8") as f:
        szoveg = f.read()
    resz = szoveg[szoveg.index("## Messages and exit statuses"):]
    resz = resz[:resz.index("\n## ", 1)]
    return {m.group(1) for m in re.finditer(r"^\| `([^`]+)` \|", resz, re.M)}


def groff_argumentumok(sor):
    """The arguments of a .B or .BI line, with "" standing for one quote inside quotes."""
    args, i = [], 0
    while i < len(sor):
        if sor[i] == " ":
            i += 1
        elif sor[i] == '"':
            i += 1
            arg = ""
            while i < len(sor):
                if sor.startswith('""', i):
                    arg += '"'
                    i += 2
                elif sor[i] == '"':
                    i += 1
                    break
                else:
                    arg += sor[i]
                    i += 1
            args.append(arg)
        else:
            j = sor.find(" ", i)
            j = len(sor) if j < 0 else j
            args.append(sor[i:j])
            i = j
    return args


def kezikonyv_uzenetei():
    with open(os.path.join(FORRAS, "doc", "tablajoin.1"), encoding="utf-8") as f:
        sorok = f.read().split("\n")
    eleje = sorok.index(".SH DIAGNOSTICS")
    vege = next(i for i in range(eleje + 1, len(sorok)) if sorok[i].startswith(".SH "))
    uzenetek = set()
    for elozo, sor in zip(sorok[eleje:vege], sorok[eleje + 1:vege]):
        if elozo not in (".TP", ".TQ"):
            continue
        if sor.startswith(".B "):
            uzenetek.add(sor[3:])
        elif sor.startswith(".BI "):
            # Bold and italic alternate; the italic parts are the placeholders.
            darabok = groff_argumentumok(sor[4:])
            uzenetek.add("".join(d if i % 2 == 0 else {"name": "NAME", "value": "VALUE", "other": "OTHER"}.get(d, d)
                                 for i, d in enumerate(darabok)))
    return uzenetek


def c_szoveg(nyers):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)),
                  nyers)


def kod_uzenetei():
    """Each expression of the sources that ends in a literal ending in "!", as a pattern: its
    literals as they are and whatever stands between them as any text."""
    mintak = []
    for ut in sorted(glob.glob(os.path.join(FORRAS, "src", "**", "*.cpp"), recursive=True)):
        with open(ut, encoding="utf-8") as f:
            kod = f.read()
        # Literals and the code between them, comments dropped.
        elemek, i, kozte = [], 0, ""
        while i < len(kod):
            if kod.startswith("//", i):
                i = kod.find("\n", i)
                i = len(kod) if i < 0 else i
            elif kod.startswith("/*", i):
                i = kod.index("*/", i) + 2
            elif kod[i] == "'":
                j = i + 1
                while kod[j] != "'":
                    j += 2 if kod[j] == "\\" else 1
                kozte += kod[i:j + 1]
                i = j + 1
            elif kod[i] == '"':
                j = i + 1
                while kod[j] != '"':
                    j += 2 if kod[j] == "\\" else 1
                elemek.append(("kozte", kozte))
                elemek.append(("szoveg", c_szoveg(kod[i + 1:j])))
                kozte = ""
                i = j + 1
            else:
                kozte += kod[i]
                i += 1
        elemek.append(("kozte", kozte))
        kifejezes = []
        for fajta, ertek in elemek:
            if fajta == "kozte":
                if kifejezes and re.fullmatch(r"\s*", ertek):
                    continue
                if kifejezes and re.fullmatch(r"\s*\)?\s*\+[^;\"{}]*\+\s*|\s*\+\s*", ertek):
                    kifejezes.append(None)
                    continue
                kifejezes = []
            else:
                kifejezes.append(ertek)
                if ertek.endswith("!"):
                    mintak.append("".join(".+" if d is None else re.escape(d) for d in kifejezes))
    return set(mintak)


class Uzenetek(unittest.TestCase):
    def test_the_readme_and_the_manual_page_list_the_same_messages(self):
        self.assertEqual(readme_uzenetei(), kezikonyv_uzenetei())

    def test_every_message_of_the_code_is_documented_and_every_documented_one_exists(self):
        dokumentalt = readme_uzenetei()
        mintak = kod_uzenetei()
        self.assertGreater(len(mintak), 5)
        for minta in sorted(mintak):
            with self.subTest(minta=minta):
                self.assertTrue(any(re.fullmatch(minta, u) for u in dokumentalt),
                                "no documented message matches " + minta)
        for u in sorted(dokumentalt):
            with self.subTest(uzenet=u):
                self.assertTrue(any(re.fullmatch(m, u) for m in mintak),
                                "the code prints no such message: " + u)


if __name__ == "__main__":
    FORRAS = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
