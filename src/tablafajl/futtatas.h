#pragma once
// The table file's run: the file read whole and joined in memory where it fits the run's
// memory, else read a piece at a time and joined by the spilling join; the output holds the
// join list, every input table and the result either way. Reading is the readers', the join
// the join runs'.

#include <string>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/figyelmeztetes.h"
#include "alap/kimenet.h"
#include "alap/tabla.h"

/// Joins the tables of the join list and writes the table file to `cel` (`fajlba_ir`):
/// nothing when every byte is written, else the message; `figy` as for osszekapcsol.
hibauzenet fajlba_ir(const std::vector<std::string>& join_lista, const std::vector<tabla>& tablak,
                     const kimenet_cel& cel, const beallitasok& b,
                     figyelmeztetesek* figy = nullptr);

/// The run of the table file at `ut` ("-": standard input) into `cel`. It holds the file in
/// memory where its size leaves room for that within b.memoria_keret; otherwise, where every
/// table of the join list has rows exactly as wide as its header, it joins within the budget,
/// spilling into b.ideiglenes_mappa, with the same bytes and messages. An input without a size
/// (a pipe) is read ahead, and copied into a spill file where it runs past a quarter of the
/// budget.
hibauzenet tablafajlt_futtat(const std::string& ut, const kimenet_cel& cel, const beallitasok& b,
                             figyelmeztetesek* figy);
