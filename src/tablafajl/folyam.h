#pragma once
// The table file read a piece at a time, for a run whose tables do not fit in memory: a first
// pass over the file, a window of whole lines at a time, finds what the reader in memory finds
// (the join list, each table's header, where its rows lie and how wide they are, the warnings
// and the first fault), and each table's rows are then read back a piece at a time, rewritten
// as that reader rewrites them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/figyelmeztetes.h"
#include "alap/tabla.h"

/// A table of the file without its rows: its name and columns, and the fewest and most cells
/// of a row in `fej`; where its rows lie in the file, and the line of the first.
struct tabla_helye {
  tabla fej;
  std::uint64_t eleje = 0;
  std::uint64_t vege = 0;
  std::uint64_t sora = 0;
  std::uint64_t sorai = 0;
};

/// Every row holds exactly as many cells as the header names columns.
bool pontos_szelessegu(const tabla_helye& t);

/// What the first pass found: the join list and the tables, and where the input ends (its
/// size, or its first 0x1A).
struct tablafajl_vaza {
  std::vector<std::string> join_lista;
  std::vector<tabla_helye> tablak;
  std::uint64_t vege = 0;
};

/// Reads the table file open at `fd` (a file that can be read at any place) a window of at
/// least `ablak` bytes at a time, as szovegbol_beolvas reads it whole: the same messages for
/// the first fault, and the same warnings where `figy` is given.
hibauzenet vazat_olvas(int fd, std::size_t ablak, const beallitasok& beall, tablafajl_vaza& v,
                       figyelmeztetesek* figy);

/// Hands the rows of table `t` of the file at `fd` that `v` describes to `darab` about
/// `darab_bajtjai` bytes of whole lines at a time, each piece a table of t's columns, its rows
/// as szovegbol_beolvas stores them and numbered by their lines, until it returns false.
hibauzenet sorokat_olvas(int fd, const tablafajl_vaza& v, const tabla_helye& t,
                         std::size_t darab_bajtjai, const beallitasok& beall,
                         const std::function<bool(const tabla&)>& darab);
