#pragma once
// The table file's reader (`fajlt_beolvas`): the join list and the tables of a file, their
// rows kept in the file's own text. Line breaks are read here byte by byte: CR LF or LF, and
// 0x1A ends the input. Writing the format back is the writer's (tablafajl/iro).

#include <cstddef>
#include <string>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/figyelmeztetes.h"
#include "alap/tabla.h"

/// Reads a table file held in memory; the text becomes the tables' row store, read on the
/// workers and in the ranges that `beall` sets. On success replaces `join_lista` and appends
/// the tables to `tablak`. Where `figy` is given, the format's surprises met on the way are
/// added to it: a header over several lines, spaces or a byte-order mark at the edge of a
/// table's name, a table named twice, a line of spaces or CRs inside a block, and a 0x1A with
/// text behind it.
hibauzenet szovegbol_beolvas(std::string szoveg, std::vector<std::string>& join_lista,
                             std::vector<tabla>& tablak, const beallitasok& beall,
                             figyelmeztetesek* figy = nullptr);

/// Reads the table file at `utvonal` (see szovegbol_beolvas).
hibauzenet fajlt_beolvas(const std::string& utvonal, std::vector<std::string>& join_lista,
                         std::vector<tabla>& tablak, const beallitasok& beall,
                         figyelmeztetesek* figy = nullptr);
