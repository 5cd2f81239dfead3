#pragma once
// The lookups of an index: each left row's matches, handed out in left-row order with the
// right rows in right-row order, and the result row that a match makes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/tabla.h"
#include "join/index.h"
#include "join/lanc.h"

/// Called for each left row with matches, in left-row order, with its cells and its matching
/// right rows in right-row order, as kiadott_sorok holds them (numbers, or starts after
/// sorrend_helyekre); returning false stops the join.
using join_kiado =
    std::function<bool(std::size_t bal_sor, std::span<const std::uint32_t> jobb_sorok,
                       const std::vector<std::string_view>& bal_cellak)>;

/// The left cells that the lookups hand out: every cell of the row, or only the cells up to
/// the last that its key needs, for a caller that reads none, as a chain's step.
enum class bal_cellai { mind, kulcsig };

/// Hands out the matches of a join prepared by join_elokeszit for the same two tables, for the
/// left rows [eleje, vege) (vege beyond the rows: to the last one).
void join_bejar(const lanc& bal, const tabla& jobb, const join_terv& terv, const join_kiado& kiad,
                std::size_t eleje = 0, std::size_t vege = std::numeric_limits<std::size_t>::max(),
                bal_cellai cellai = bal_cellai::mind);

/// For a join whose right rows are handed out to be read, never named by their numbers (the
/// last join of a run, once no failure can be left to report): moves sorrend into
/// join_terv::sorrend_helyei as each right row's start in the text, so that a match leads to
/// its row's text without a look into the table's row starts. Only where the text is shorter
/// than 4 GiB; elsewhere the plan keeps its numbers. Pieces of beall.index_darab_sorai.
/// `csoportonkent`: the rows are first copied in group order (join_terv::csoportok_szovege),
/// for a join that reads each right row several times, so that a left row's matches lie side
/// by side in memory rather than one cache miss each; where the copy would pass 4 GiB, the
/// table's own text serves.
void sorrend_helyekre(const tabla& jobb, join_terv& terv, const beallitasok& beall,
                      bool csoportonkent = false);

/// Whether the left rows `bal_sorai` of a join with the index `terv` are likely to read each
/// right row more than once: there are more of them than twice its groups.
bool jobb_sorai_ismetlodnek(std::size_t bal_sorai, const join_terv& terv);

/// The lookups of join_bejar for the left positions bal_poz, which a row needs bal_kell cells
/// to hold: a chain step that looks up a key held in one of the chain's tables passes that
/// table's positions.
void kulcsonkent_bejar(const lanc& bal, const tabla& jobb, const join_terv& terv,
                       const std::vector<std::size_t>& bal_poz, std::size_t bal_kell,
                       const join_kiado& kiad, std::size_t eleje, std::size_t vege,
                       bal_cellai cellai);

/// A result row: every left cell, then every right cell whose position is not in a pair.
void join_sort_epit(const std::vector<std::string_view>& bal,
                    const std::vector<std::string_view>& jobb, const join_terv& terv,
                    std::vector<std::string_view>& ki);
