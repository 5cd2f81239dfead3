"""The tables written: the TSV of the medians and a Markdown table per N on standard output.
"""

import os


def tsv_ir(ut, hozzafuz, eredmenyek):
    """One line per (tool, workload, N) into `ut`, after its lines where `hozzafuz` is set and
    the file exists, else into a new file with the header line."""
    uj = not hozzafuz or not os.path.exists(ut)
    with open(ut, "w" if uj else "a") as f:
        if uj:
            f.write("tool\tworkload\tn\twall_s\tcpu_s\tpeak_mib\n")
        for nev, munka, n, fal, cpu, mib in eredmenyek:
            f.write(f"{nev}\t{munka}\t{n}\t{fal:.3f}\t{cpu:.3f}\t{mib:.1f}\n")


def tablazat(eredmenyek):
    """A Markdown table per N: each tool's medians, its time against tablajoin's and the floor's."""
    for n in sorted({e[2] for e in eredmenyek}):
        sajat = {e[1]: e for e in eredmenyek if e[2] == n and e[0] in ("tablajoin", "tablajoin-csv")}
        padlo = {e[1]: e for e in eredmenyek if e[2] == n and e[0] == "floor"}
        print(f"\nN = {n:,}: median wall s, CPU s, peak MiB; x tablajoin, x floor (wall)\n")
        print("| tool | workload | wall s | CPU s | peak MiB | × tablajoin | × floor |")
        print("|---|---|---:|---:|---:|---:|---:|")
        for nev, munka, _, fal, cpu, mib in sorted((e for e in eredmenyek if e[2] == n),
                                                    key=lambda e: (e[1], e[3])):
            s = sajat.get(munka)
            p = padlo.get(munka)
            xs = f"{fal / s[3]:.1f}" if s and s[3] > 0 else "–"
            xp = f"{fal / p[3]:.1f}" if p and p[3] > 0 else "–"
            print(f"| {nev} | {munka} | {fal:.2f} | {cpu:.2f} | {mib:.0f} | {xs} | {xp} |")
        # tablajoin on the quoted CSV files against the same workload as a table file.
        aranyok = [(m, sajat[m + "-csv"][3] / sajat[m][3]) for m in sorted(sajat)
                   if m + "-csv" in sajat and sajat[m][3] > 0]
        if aranyok:
            print("\ntablajoin --csv on the quoted files, x the table file (wall): "
                  + ", ".join(f"{m} {x:.2f}" for m, x in aranyok))
        # The other kinds against the inner join on the same quoted files.
        aranyok = [(m, sajat[m][3] / sajat[m.split("-")[0] + "-csv"][3]) for m in sorted(sajat)
                   if m.count("-") == 1 and not m.endswith("-csv")
                   and m.split("-")[0] + "-csv" in sajat and sajat[m.split("-")[0] + "-csv"][3] > 0]
        if aranyok:
            print("\ntablajoin --csv's other kinds, x its inner join on the same files (wall): "
                  + ", ".join(f"{m} {x:.2f}" for m, x in aranyok))
