#pragma once
// The relational operations over whole tables: the natural join of two tables (`join`) and
// the ordering of a table's columns by name (`rendez`), with the column order and the row
// reordering that the join run's streamed last step uses too. The steps under `join` are the
// chain's and the index's.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/tabla.h"
#include "join/rovid_sorok.h"

struct join_eredmeny {
  tabla eredmeny;  // unnamed; meaningful only without either failure
  std::optional<rovid_sor> hiba;
  const tabla* tul_sok_soros = nullptr;  // an operand with more than beall.sorszam_korlat rows
};

/// The natural join of two tables, its rows in left-major order, made by the steps of a run
/// under the settings `beall`.
join_eredmeny join(const tabla& bal, const tabla& jobb, const beallitasok& beall = {});

/// The column order `rendez` reaches: the column at position j comes from position sorrend[j].
/// The same exchanges as a selection sort that moves the first greatest name to the back.
std::vector<std::size_t> rendez_sorrend(const std::vector<std::string>& oszlopok);

/// A row put in the column order `sorrend`; cells beyond the columns keep their places.
void rendezett_sor(const std::vector<std::string_view>& cellak,
                   const std::vector<std::size_t>& sorrend, std::vector<std::string_view>& ki);

/// Orders the columns of t by name, moving every row's cells with them. With two or more
/// columns every row must hold a cell for each; the first that does not is returned and t is
/// left unchanged.
std::optional<std::size_t> rendez(tabla& t);
