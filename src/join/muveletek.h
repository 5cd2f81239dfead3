#pragma once
// The relational operations over whole tables, for the tests, the benchmarks and the fuzz
// targets, which check the run against them; the tool itself does not hold them: the
// natural join of two tables (`join`), by the chain's steps and the index, and the ordering
// of a table's columns by name (`rendez`), by the column order of the run (oszloprend).

#include <cstddef>
#include <optional>

#include "alap/beallitasok.h"
#include "alap/tabla.h"
#include "join/rovid_sorok.h"

struct join_eredmeny {
  tabla eredmeny;  // unnamed; meaningful only without either failure
  std::optional<rovid_sor> hiba;
  const tabla* tul_sok_soros = nullptr;  // an operand with more than beall.sorszam_korlat rows
};

/// The natural join of two tables of the kind beall.fajta, its rows in left-major order (and an
/// outer join's right rows without a partner after them), made by the steps of a run under
/// the settings `beall`.
join_eredmeny join(const tabla& bal, const tabla& jobb, const beallitasok& beall = {});

/// Orders the columns of t by name as rendez_sorrend does, moving every row's cells with them.
/// With two or more columns every row must hold a cell for each; the first that does not is
/// returned and t is left unchanged.
std::optional<std::size_t> rendez(tabla& t);
