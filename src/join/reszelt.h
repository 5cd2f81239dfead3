#pragma once
// A step of the spilling join cut into parts: the chain's rows, then the right table's, sent
// by their key's hash into spill files, the parts joined pair by pair, and their results
// merged back into the order of the left rows for the next stage.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "join/lepesek.h"

namespace lemezen_reszletei {

/// The stage of step `lp` in `reszek` parts (at most 255), whose pairs of parts may hold
/// `par_keret` bytes of right rows at a time.
std::unique_ptr<fokozat> reszelt_lepes(futas& f, const folyo_lepes& lp, atadas ki,
                                       std::size_t reszek, std::uint64_t par_keret);

}  // namespace lemezen_reszletei
