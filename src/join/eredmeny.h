#pragma once
// The last step of a run: the rows of its last join, or of a one-entry join list's table,
// streamed into the output in the result's column order, as the table file's rows or as CSV.
// Which rows there are is the index's and the chain's; where the bytes go, the sink's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "join/kereses.h"
#include "alap/kimenet.h"
#include "join/lanc.h"
#include "alap/tabla.h"

/// When the last step's rows are made on several threads: the left rows of a piece, and the
/// bytes a piece may grow to before the rest of it is left to the writing thread, so that a
/// left row with very many matches cannot make memory grow with the result. Variables so that
/// tests can send small inputs down that path.
inline std::size_t eredmeny_darab_sorai = 4096;
inline std::uint64_t eredmeny_darab_korlat = std::uint64_t{4} << 20;

/// Where the last step of the run takes its rows from: one table alone (a one-entry join
/// list) or the join of the run so far with the last table.
struct utolso_lepes {
  lanc bal;
  const tabla* jobb = nullptr;  // null: the rows of bal alone
  join_terv terv;
  std::vector<std::string> oszlopok;
};

/// The ordering of the result's columns needs a cell for every column in every row of two or
/// more columns; a short row can only come from an operand row shorter than its header. The
/// first such row's source (for a one-entry list, its table's own row), or none.
std::optional<sor_forrasa> rovid_eredmeny_sort_keres(const utolso_lepes& u);

/// Writes every row of the last step into `k`, its cells in the order `sorrend` (see
/// rendez_sorrend), as the table file's rows, or as CSV with the delimiter `csv` where that is
/// not 0.
void eredmenyt_ir(kimenet& k, const utolso_lepes& u, const std::vector<std::size_t>& sorrend,
                  char csv);
