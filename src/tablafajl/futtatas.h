#pragma once
// The table file's run over tables already read: the join handed the table file's writer, so
// that the output holds the join list, every input table and the result. Reading is the
// reader's, the join the join run's.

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
