#pragma once
// Keys that the caller chose instead of every equally named column: each step's pairs of the
// chain's and the right table's columns, turned into the entries' column names under which the
// join on equally named columns pairs exactly those. What the join then does is the join's.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "alap/beallitasok.h"

/// The chain's column `lanc` paired with the right table's column `jobb`, each the first
/// column of its name on its side.
struct kulcspar {
  std::string lanc, jobb;
  bool operator==(const kulcspar&) const = default;
};
using kulcslista = std::vector<kulcspar>;

/// A key that a step's side lacks: the step that joins entry `bejegyzes` (1 for the join of
/// the first two), on the chain's side or on that entry's, and the column.
struct hianyzo_kulcs {
  std::size_t bejegyzes = 0;
  bool lancban = false;
  std::string oszlop;
  bool operator==(const hianyzo_kulcs&) const = default;
};

/// Renames the columns of every entry but the first, `oszlopok[i]` the header of entry i, so
/// that a join of the kind `fajta` on equally named columns pairs exactly the keys chosen:
/// `kulcsok` one list for every step, or one per step. A right key takes the name of its
/// chain column; any other right column whose name the chain already has is named NAME_N, N
/// the entry's place counted from 1, with `_N` added again while the name is taken (by the
/// chain, by a column of the entry, or by a name given before it). The first key that a step
/// lacks, with nothing renamed, or none.
std::optional<hianyzo_kulcs> kulcsokra_nevez(std::vector<std::vector<std::string>>& oszlopok,
                                             const std::vector<kulcslista>& kulcsok,
                                             join_fajta fajta);
