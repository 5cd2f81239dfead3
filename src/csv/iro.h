#pragma once
// The CSV writer: a header and rows of stored cells as CSV fields, each back in its own bytes
// and quoted only where a reader needs it, straight into the sink's buffer where they fit.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alap/kimenet.h"
#include "alap/tabla.h"
#include "csv/cella.h"
#include "join/fajtak.h"

/// The most bytes a row of stored cells `hossz` bytes long in all, `db` cells, can take as CSV:
/// every byte a doubled quote, every field quoted, a delimiter or '\n' behind each.
constexpr std::size_t csv_sor_merete(std::size_t hossz, std::size_t db) {
  return 2 * hossz + 3 * db;
}

/// The field of stored cell `c` at p, back in its own bytes and quoted where a reader needs it,
/// where 2 * c.size() + 2 bytes are free; returns its end. `egyetlen`: the only field of its
/// row. For cells with something to undo or quote: it goes a byte at a time. The join's missing
/// cell is an empty field.
char* mezot_alakit(char* p, std::string_view c, char d, bool egyetlen);

/// The field of stored cell `c` at p, where 2 * c.size() + 2 bytes are free; returns its end.
/// `egyetlen`: the only field of its row. A cell without a control byte (csv_jel among them),
/// a quote or the delimiter is only copied, in word loads that stay within it, each looked
/// over as it passes; any other goes the long way.
template <bool HATAROLO>
[[gnu::always_inline]] inline char* csv_cellat_ir(char* p, std::string_view c, char d,
                                                  bool egyetlen) {
  const char* const s = c.data();
  const std::size_t n = c.size();
  std::uint64_t jelek = 0;
  const auto nezd = [&](std::uint64_t w) {
    // As a whole exact, though not byte by byte: whether a byte is below 0x20, a quote or d.
    constexpr std::uint64_t egyek = mind('\x01');
    const std::uint64_t v = w & mind('\xe0'), q = w ^ mind('"');
    jelek |= ((v - egyek) & ~v) | ((q - egyek) & ~q);
    if constexpr (HATAROLO) {
      const std::uint64_t e = w ^ mind(d);
      jelek |= (e - egyek) & ~e;
    }
  };
  // The bytes a short cell leaves free in its word are filled with a letter, matching nothing.
  constexpr std::uint64_t kitoltes = mind('a');
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s + i, 8);
      std::memcpy(p + i, &w, 8);
      nezd(w);
    }
    std::uint64_t w;
    std::memcpy(&w, s + n - 8, 8);
    std::memcpy(p + n - 8, &w, 8);
    nezd(w);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(p, &a, 4);
    std::memcpy(p + n - 4, &b, 4);
    nezd(a | std::uint64_t{b} << 32);
  } else if (n >= 2) {
    std::uint16_t a, b;
    std::memcpy(&a, s, 2);
    std::memcpy(&b, s + n - 2, 2);
    std::memcpy(p, &a, 2);
    std::memcpy(p + n - 2, &b, 2);
    nezd((kitoltes << 32) | a | std::uint64_t{b} << 16);
  } else if (n == 1) {
    *p = *s;
    nezd((kitoltes << 8) | static_cast<unsigned char>(*s));
  } else {
    return egyetlen ? mezot_alakit(p, c, d, true) : p;
  }
  return (jelek & mind('\x80')) == 0 ? p + n : mezot_alakit(p, c, d, egyetlen);
}

template <bool HATAROLO, class Cella>
void csv_sort_helyben_ir(char*& p, char d, std::size_t db, Cella& cella) {
  for (std::size_t i = 0; i < db; ++i) {
    p = csv_cellat_ir<HATAROLO>(p, cella(i), d, db == 1);
    *p++ = d;
  }
}

/// A row of `db` stored cells, cella(i) the i-th, as CSV fields straight into the buffer;
/// false, with nothing written, when it may take more than `puffer` bytes (see csv_sor_merete)
/// or more than the buffer holds, or has no cell.
template <class Cella>
bool csv_sort_helyben_ir(kimenet& k, char d, std::size_t db, Cella&& cella,
                         std::size_t puffer = kimenet_puffer) {
  std::size_t hossz = 0;
  for (std::size_t i = 0; i < db; ++i) hossz += cella(i).size();
  const std::size_t legfeljebb = csv_sor_merete(hossz, db);
  if (db == 0 || legfeljebb > puffer || legfeljebb > kimenet_puffer) return false;
  char* const eleje = helyet_ad(k, legfeljebb);
  char* p = eleje;
  if (hatarolot_is_keres(d)) {
    csv_sort_helyben_ir<true>(p, d, db, cella);
  } else {
    csv_sort_helyben_ir<false>(p, d, db, cella);
  }
  p[-1] = '\n';
  k.hossz += static_cast<std::size_t>(p - eleje);
  return true;
}

/// A header line: the names as CSV fields, then '\n'.
void csv_fejet_ir(kimenet& k, char hatarolo, const std::vector<std::string>& nevek);

/// A row of stored cells as CSV fields, each back in its own bytes, then '\n'; straight into
/// the buffer where it may take at most `puffer` bytes (see csv_sort_helyben_ir).
void csv_sort_ir(kimenet& k, char hatarolo, const std::vector<std::string_view>& cellak,
                 std::size_t puffer = kimenet_puffer);

/// The writer of a run's result as CSV with the delimiter `hatarolo`: its header, then its
/// rows; nothing before them. Rows that may take more than `sor_puffere` bytes go field by
/// field through the buffer (tests send every row that way).
struct csv_iro {
  char hatarolo = ',';
  std::size_t sor_puffere = kimenet_puffer;
  // The stored form of the text written for a missing cell (see cellat_tarol); none: an empty
  // field.
  std::optional<std::string> hianyzo;

  void kezd(kimenet&) const {}
  bool fejet_ir(kimenet& k, const std::vector<std::string>& nevek) const {
    csv_fejet_ir(k, hatarolo, nevek);
    return true;
  }
  template <class Cella>
  void sort_ir(kimenet& k, std::size_t db, Cella&& cella) const {
    if (!hianyzo) return cellakat_ir(k, db, cella);
    const std::string_view helyette = *hianyzo;
    cellakat_ir(k, db, [&](std::size_t i) -> std::string_view {
      const std::string_view c = cella(i);
      return c == hianyzo_cella ? helyette : c;
    });
  }

 private:
  template <class Cella>
  void cellakat_ir(kimenet& k, std::size_t db, Cella&& cella) const {
    if (csv_sort_helyben_ir(k, hatarolo, db, cella, sor_puffere)) return;
    std::vector<std::string_view> cellak(db);
    for (std::size_t i = 0; i < db; ++i) cellak[i] = cella(i);
    csv_sort_ir(k, hatarolo, cellak, sor_puffere);
  }
};
