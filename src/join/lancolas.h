#pragma once
// The chain's steps: preparing the join of a chain with the next table (its refusals: too
// many rows, a short row) and growing the chain by that join's matches, or by the rows of
// another kind of join, on the workers. The index finds the matches, the kinds say which rows
// a step makes; the join run decides which steps to take.

#include <cstddef>
#include <cstdint>
#include <memory>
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

/// The chain that a semi join (`parral`) or an anti join of bal with jobb gives, prepared as
/// `terv`: the left rows that have a partner, or that have none, in order, with the left's
/// tables and columns alone. Pieces of beall.lanc_darab_sorai left rows on the workers.
lanc lancot_szur(const lanc& bal, const tabla& jobb, const join_terv& terv, bool parral,
                 const beallitasok& beall);

/// Turns l into the chain of the rows of join(l, jobb) of the outer kind `fajta`, prepared as
/// `terv`, with the right rows that paired with none (parnelkuli_jobb_sorok) for a right or
/// full join. The rows are made into a table of their own, their missing cells written in,
/// since the chain's row numbers cannot name a row that is not there; l then names that table
/// alone, which is no input table. Pieces of beall.lanc_darab_sorai places on the workers.
/// `elozo`: the table l starts from where an earlier step made it, else null; it is freed, and
/// its column names are taken over.
std::unique_ptr<tabla> lancot_kiegeszit(lanc& l, const tabla& jobb, const join_terv& terv,
                                        join_fajta fajta,
                                        const std::vector<std::uint32_t>& parnelkul,
                                        const beallitasok& beall, std::unique_ptr<tabla> elozo);
