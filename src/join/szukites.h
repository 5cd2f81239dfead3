#pragma once
// The reduction of a join list: before the chain's steps run, each entry drops the rows that
// have no partner in the entries it pairs with (semi-joins through filters of keys), so that
// a step makes few rows that a later one would drop. Which rows a step then joins is the
// chain's; the reduction only hands over the rows left.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/tabla.h"
#include "join/kulcsszuro.h"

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
std::optional<szukites> szukit(const std::vector<const tabla*>& bejegyzesek,
                               const beallitasok& beall);

/// The rows left of entry i; null when every row of its table is left.
inline const std::vector<std::uint32_t>* sorai_ha_kevesebb(const szukites& sz, std::size_t i) {
  return sz.sorai[i] ? &*sz.sorai[i] : nullptr;
}
