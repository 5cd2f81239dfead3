#pragma once
// The chain's steps: preparing the join of a chain with the next table (its refusals: too
// many rows, a short row) and growing the chain by that join's matches, on the workers. The
// index finds the matches; the join run decides which steps to take.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/tabla.h"
#include "join/kereses.h"
#include "join/lanc.h"
#include "join/rovid_sorok.h"

/// Why a join cannot be made; converts to true when it cannot.
struct join_akadaly {
  std::optional<rovid_sor> rovid;        // a row ends before a position that has to be read
  const tabla* tul_sok_soros = nullptr;  // a table of an operand with too many rows
  explicit operator bool() const { return rovid.has_value() || tul_sok_soros != nullptr; }
};

/// The rows of a step's right table that take part: after the reduction only the rows it
/// left (`sorai`; null: every row), none of them short; otherwise every row.
struct szukitett_sorok {
  bool szukitve = false;
  const std::vector<std::uint32_t>* sorai = nullptr;
};

/// Finds the columns and pairs of join(bal, jobb) and indexes the right table's rows `jobb_sorai`.
/// Fails on the first table of bal, then jobb, with more than beall.sorszam_korlat rows; else,
/// unless reduced, on the first row, in the order of a nested scan over both tables, that ends
/// before a paired position the scan reaches.
join_akadaly join_elokeszit(const lanc& bal, const tabla& jobb, join_terv& terv,
                            const beallitasok& beall, bool kulcs_szavakkal = false,
                            szukitett_sorok jobb_sorai = {});

/// The table of join(bal, jobb) with more rows than `sorszam_korlat`, or null: the index, its
/// groups and the chains name rows by 32-bit numbers (see beallitasok::sorszam_korlat).
const tabla* tul_sok_soros_tabla(const lanc& bal, const tabla& jobb, std::size_t sorszam_korlat);

/// The chain that join(bal, jobb) gives, prepared as `terv` (whose rows are still numbers,
/// not turned into starts by sorrend_helyekre): pieces of beall.lanc_darab_sorai
/// left rows on the workers, by the table that holds the chain's key where that is allowed
/// (beall.forrasbol_bovit) and pays.
lanc lancot_bovit(const lanc& bal, const tabla& jobb, const join_terv& terv,
                  const beallitasok& beall);
