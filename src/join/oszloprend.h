#pragma once
// The order of a result's columns: the positions that ordering the columns by name takes
// them from, and a row put in that order. The join run's last step writes its rows by it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// The column order that ordering by name reaches: the column at position j comes from
/// position sorrend[j]. The same exchanges as a selection sort that moves the first greatest
/// name to the back, so that equal names keep the order those exchanges leave them in.
std::vector<std::size_t> rendez_sorrend(const std::vector<std::string>& oszlopok);

/// The order the result's columns are written in: by name (rendez_sorrend), or, where
/// `nev_szerint` is false, as they stand.
std::vector<std::size_t> iras_sorrendje(const std::vector<std::string>& oszlopok,
                                        bool nev_szerint);

/// A row put in the column order `sorrend`; cells beyond the columns keep their places.
void rendezett_sor(const std::vector<std::string_view>& cellak,
                   const std::vector<std::size_t>& sorrend, std::vector<std::string_view>& ki);
