#pragma once
// The join run: finds the tables of the join list, drops from each entry the rows that take
// part in no result row, joins the entries from left to right and streams the last join, its
// columns ordered by name, into the writer behind the join list and every input table. It
// names what failed; the driver turns that into the run's outcome and prints it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tabla.h"

/// Where the output goes: the file at `utvonal`, or `*memoria` when that is set.
struct kimenet_cel {
  std::string utvonal;
  std::string* memoria = nullptr;
  char csv = 0;  // not 0: the result alone, as CSV with this delimiter
};

/// When the last step's rows are made on several threads: the left rows of a piece, and the
/// bytes a piece may grow to before the rest of it is left to the writing thread, so that a
/// left row with very many matches cannot make memory grow with the result. Variables so that
/// tests can send small inputs down that path.
inline std::size_t eredmeny_darab_sorai = 4096;
inline std::uint64_t eredmeny_darab_korlat = std::uint64_t{4} << 20;

/// What is left of the entries of a join list once rows that no result row uses are dropped.
struct szukites {
  // Per entry: its rows left, ascending; none: every row of its table.
  std::vector<std::optional<std::vector<std::uint32_t>>> sorai;
  bool ures = false;  // an entry lost every row, so the result has none: every entry is left empty
  // Every entry's pairs go to one earlier entry. Then every row that a step of the chain
  // makes from what is left becomes part of some result row (but for the rare key that a
  // filter lets through, see kulcsszuro).
  bool fa = true;
};

/// Semi-joins between the entries (their tables, in join order) along the pairs that the
/// chain's steps make. Only where the pairs' positions are those of the columns, that is when
/// every row of every entry holds exactly as many cells as its header; none otherwise. Each
/// entry is an operand of its own, whether or not other entries name the same table.
std::optional<szukites> szukit(const std::vector<const tabla*>& bejegyzesek);

/// The join run and the writing over tables already read: nothing when every byte is
/// written, else the message. The output is opened only once the run can no longer fail but
/// by a failing write, and the last join streams into it. `szukitve` false keeps every row of
/// every entry, as the run that the reduced one agrees with byte for byte.
hibauzenet osszekapcsol(const std::vector<std::string>& join_lista,
                        const std::vector<tabla>& tablak, const kimenet_cel& cel,
                        bool szukitve = true);
