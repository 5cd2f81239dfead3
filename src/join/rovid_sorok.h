#pragma once
// The short-row check of a join: which row, of the left chain or the right table, a nested
// scan over both would first find ending before a paired position it reads. Found in one
// walk per row over a tree of the right rows' paired cells, not by the scan itself.

#include <cstddef>
#include <optional>

#include "alap/tabla.h"
#include "join/index.h"
#include "join/lanc.h"

/// A row that ends before a position that has to be read.
struct rovid_sor {
  bool bal;         // the row is in the left operand (else in the right one)
  std::size_t sor;  // its number there
  bool operator==(const rovid_sor&) const = default;
};

/// The first row, in the order of a nested scan over bal and jobb, that ends before a paired
/// position of `terv` that the scan reaches; none when no row does.
std::optional<rovid_sor> rovid_sort_keres(const lanc& bal, const tabla& jobb,
                                          const join_terv& terv);
