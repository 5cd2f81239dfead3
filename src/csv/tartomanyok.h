#pragma once
// The CSV reader's ranges: where a CSV text may be cut for the workers, found by a first pass
// over its pieces that counts their quotes and line breaks. Reading the records is the
// reader's.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "alap/beallitasok.h"

/// Whole records [eleje, vege) of a CSV text, and the line at `eleje`.
struct csv_tartomany {
  std::size_t eleje;
  std::size_t vege;
  std::uint64_t sora;
};

/// The records of the text [eleje, n) of `b`, which start at line `eleje_sora`, cut into
/// ranges of about beall.csv_darab_bajtjai bytes that end at line breaks outside quotes; the
/// pieces are looked over on the workers. Which line breaks are outside follows from the parity
/// of the quotes before them as long as every quote opens a field, closes it or is doubled
/// within; a quote inside an unquoted field is data, and from one on the text is one range.
/// With delimiter `d`; none for an empty text, and b[eleje - 1] must be readable.
std::vector<csv_tartomany> csv_tartomanyokra_vag(const char* b, std::size_t n, char d,
                                                 std::size_t eleje, std::uint64_t eleje_sora,
                                                 const beallitasok& beall);
