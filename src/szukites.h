#pragma once
// The reduction of a join list: before the chain's steps run, each entry drops the rows that
// have no partner in the entries it pairs with (semi-joins through filters of keys), so that
// a step makes few rows that a later one would drop. Which rows a step then joins is the
// chain's; the reduction only hands over the rows left.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tabla.h"

/// The keys (cells at some positions, in their order) of a set of rows, kept as a filter that
/// never misses a key that a row had, and holds one that no row had only when a 16-bit
/// fingerprint of its hash matches one near its slot (about one key in 40,000): a key it does
/// not hold belongs to no row, so a semi-join can drop the rows with such keys and no others.
struct kulcsszuro {
  std::vector<std::uint16_t> rekeszek;  // a power of two, at most half taken; 0 = free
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
/// each row that stays goes into each filter of `bovitendok`. Returns the rows that stay, in
/// order, or none when every row stays.
std::optional<std::vector<std::uint32_t>> kulcsszurokkel_valogat(
    const tabla& t, const std::vector<std::uint32_t>* sorai,
    const std::vector<szuro_oszlopai>& probak, const std::vector<szuro_oszlopai>& bovitendok);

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

/// The rows left of entry i; null when every row of its table is left.
inline const std::vector<std::uint32_t>* sorai_ha_kevesebb(const szukites& sz, std::size_t i) {
  return sz.sorai[i] ? &*sz.sorai[i] : nullptr;
}
