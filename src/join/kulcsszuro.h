#pragma once
// The reduction's filters of keys: the keys of a set of rows kept as fingerprints in slots,
// and the pass over a table's rows that tests their keys against some filters and puts them
// into others.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/tabla.h"

/// The keys (cells at some positions, in their order) of a set of rows, kept as a filter that
/// never misses a key that a row had, and holds one that no row had only when a 16-bit
/// fingerprint of its hash matches one near its slot (about one key in 40,000): a key it does
/// not hold belongs to no row, so a semi-join can drop the rows with such keys and no others.
struct kulcsszuro {
  std::vector<std::uint16_t> rekeszek;  // a power of two, at most half taken; 0 = free
  // The slots come in parts of reszmaszk + 1, which a walk never leaves (it goes on at its
  // part's first slot), so that the parts can be filled side by side; the parts follow from
  // the size alone.
  std::size_t reszmaszk = 0;
};

/// An empty filter for up to `kulcsok` keys.
kulcsszuro kulcsszuro_keszit(std::size_t kulcsok);

/// A filter and the positions of a row at which its key for that filter lies.
struct szuro_oszlopai {
  kulcsszuro* szuro;
  const std::vector<std::size_t>* poz;
};

/// One pass over the rows `sorai` of t (every row when null), each of which must hold every
/// position named: a row stays when each filter of `probak` may hold its key, and the key of
/// each row that stays goes into each filter of `bovitendok` (no filter may be in both).
/// Returns the rows that stay, in order, or none when every row stays. The rows are taken
/// apart on the workers, beall.szuro_darab_sorai at a time; the filters and the rows left do
/// not depend on the thread count. The fingerprints are cut by beall.ujjlenyomat_bitjei, so
/// a filter is filled and tested under the settings of one run.
std::optional<std::vector<std::uint32_t>> kulcsszurokkel_valogat(
    const tabla& t, const std::vector<std::uint32_t>* sorai,
    const std::vector<szuro_oszlopai>& probak, const std::vector<szuro_oszlopai>& bovitendok,
    const beallitasok& beall);
