#pragma once
// The records of the spilling join's files: a row's text under a number (a left row's place
// in its step, or a right row's in its table), written and read back in order, and the merge
// of a step's parts back into the order of its left rows.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "alap/ideiglenes.h"

/// The most bytes in front of a record's text: its length and its number, each in 7-bit
/// groups, the lowest first, every byte but the last with its top bit set. Most heads take a
/// few bytes, as most rows are short and most numbers small.
inline constexpr std::size_t rekord_feje = 20;

/// Appends a record: `szam` and the row's text `sor` (closed by '\n').
void rekordot_ir(ideiglenes_iro& w, std::uint64_t szam, std::string_view sor);

/// The head of a record, written into `ki` (at most rekord_feje bytes), for a record built in
/// memory; returns its bytes.
std::size_t rekord_fejet_ir(char* ki, std::uint64_t szam, std::uint64_t hossz);

/// The next record of the file, its text valid until the next read; false at the end or on a
/// failed read (r.hiba_oka).
bool rekordot_olvas(ideiglenes_olvaso& r, std::uint64_t& szam, std::string_view& sor);

/// Reads whole records of `f` from byte `hol` on into `szoveg`, replacing it: as many as fit
/// in about `korlat` bytes, at least one. Their rows' starts in `szoveg` go to `kezdet`, their
/// numbers to `szamok`, and `hol` moves past them. False when a read failed (its errno in
/// `hiba_oka`); none left at the end.
bool rekordokat_betolt(const ideiglenes_fajl& f, std::uint64_t& hol, std::uint64_t korlat,
                       std::string& szoveg, std::vector<std::uint64_t>& kezdet,
                       std::vector<std::uint64_t>& szamok, int& hiba_oka);

/// The results of a step's parts merged back into the order of its left rows: `sorrend` holds
/// each left row's part, a byte per row in order, and `futasai[p]` the files of part p, one
/// per block of its right rows, whose records each ascend by left row. Each row's records are
/// handed to `sor`, those of an earlier block first, until it returns false; the files are
/// read through buffers of `puffer` bytes. False when a read failed (its errno in `hiba_oka`)
/// or `sor` stopped it.
bool sorrendben_fesul(const ideiglenes_fajl& sorrend,
                      const std::vector<std::vector<const ideiglenes_fajl*>>& futasai,
                      std::size_t puffer, const std::function<bool(std::string_view)>& sor,
                      int& hiba_oka);
