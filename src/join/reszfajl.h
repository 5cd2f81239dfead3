#pragma once
// The records of the spilling join's files: a row's text under a number (a left row's place
// in its step, or a right row's in its table), written and read back in order, and the merge
// of several files of rows ascending by number into one stream.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "alap/ideiglenes.h"

/// The bytes in front of a record's text: its number and its length.
inline constexpr std::size_t rekord_feje = 12;

/// Appends a record: `szam` and the row's text `sor` (closed by '\n').
void rekordot_ir(ideiglenes_iro& w, std::uint64_t szam, std::string_view sor);

/// The head of a record, written into `ki` (rekord_feje bytes, or 20 for a text of 4 GiB or
/// more: see rekord_fejhossza), for a record built in memory.
std::size_t rekord_fejet_ir(char* ki, std::uint64_t szam, std::uint64_t hossz);

/// The head's bytes for a text of `hossz` bytes.
inline std::size_t rekord_fejhossza(std::uint64_t hossz) {
  return hossz < 0xffffffffu ? rekord_feje : rekord_feje + 8;
}

/// The next record of the file, its text valid until the next read; false at the end or on a
/// failed read (r.hiba_oka).
bool rekordot_olvas(ideiglenes_olvaso& r, std::uint64_t& szam, std::string_view& sor);

/// Merges files whose records each ascend by number into one stream ascending by number,
/// records of equal numbers in the order of the files, handing each row's text to `sor` until it
/// returns false; reads through buffers of `puffer` bytes. False when a read failed (errno in
/// `hiba_oka`) or `sor` stopped it.
bool osszefesul(const std::vector<const ideiglenes_fajl*>& fajlok, std::size_t puffer,
                const std::function<bool(std::string_view)>& sor, int& hiba_oka);
