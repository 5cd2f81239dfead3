#pragma once
// The fill of an index's slots in parts side by side, each part on a worker of its own, for
// the index (join_indexel) where many workers share the fill of many rows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/tabla.h"
#include "join/index.h"

/// The parts the slots of `nj` rows are filled in: beall.index_reszei where it is set, else
/// several where more than four workers share the fill and the rows are many, else one, on
/// the calling thread (1: the one-thread fill).
std::size_t index_reszei(std::size_t nj, const beallitasok& beall);

/// Fills the slots of terv in `reszek` parts, each part's rows on a worker of its own in the
/// order of the rows indexed (`sorai`, every row where null): the part of a row is the top
/// bits of its first slot, and a walk along the slots stays within its part. Each row's group
/// goes into csoportja, each group's first row into kepviselo. Which rows make a group, and in
/// which order, is the one-thread fill's; only the groups' numbers and the slots' places
/// differ, which no caller reads. False, as the one-thread fill, once the steps past the rows'
/// own slots and the failed comparisons pass `korlat`.
bool reszekben_oszt(const tabla& jobb, join_terv& terv, const std::vector<std::uint32_t>* sorai,
                    std::vector<std::uint32_t>& csoportja, std::vector<std::uint32_t>& kepviselo,
                    std::size_t korlat, bool kulcs_szavakkal, std::size_t reszek,
                    const beallitasok& beall);
