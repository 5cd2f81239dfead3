#pragma once
// CSV files as tables: the reader that fills the same table records as the table file, the
// stored form of cells that hold bytes the row store cannot, and the writer of a result.
// The join itself, the output file and the command line belong to other units.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "alap/kimenet.h"
#include "alap/tabla.h"

/// The row store cuts at ',' and '\n'; a cell holding either (or CR, or this byte) keeps it
/// as this byte and a letter: c ',', n '\n', r '\r', e itself. Equal cells stay equal bytes
/// and unequal ones unequal, which is all the join asks of a cell.
inline constexpr char csv_jel = '\x1f';

/// The letter that stands behind csv_jel for a byte that must be stored (see tarolando).
inline char jel_betuje(char c) {
  switch (c) {
    case ',':
      return 'c';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    default:
      return 'e';
  }
}

/// The byte behind csv_jel and `c`, the inverse of jel_betuje; csv_jel itself for any other
/// letter.
inline char betu_jele(char c) {
  switch (c) {
    case 'c':
      return ',';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    default:
      return csv_jel;
  }
}

/// Whether a byte of a cell is kept as csv_jel and a letter.
inline bool tarolando(char c) {
  return c == ',' || c == '\n' || c == '\r' || c == csv_jel;
}

/// `cella` in its stored form, appended to `ki`.
void cellat_tarol(std::string_view cella, std::string& ki);

/// The cell behind a stored form, appended to `ki`.
void cellat_visszaalakit(std::string_view tarolt, std::string& ki);

/// The delimiter a file of this name is read with when none is given: tab for .tsv and .tab,
/// otherwise a comma.
char csv_hatarolo(std::string_view utvonal);

/// Bytes of text per range of the CSV reader's workers, as olvasas_darab_bajtjai for the
/// table file; a variable so that tests can send small texts through many ranges.
inline std::size_t csv_darab_bajtjai = std::size_t{1} << 20;

/// Whether records without a quote or a byte to store are only looked over, rather than taken
/// apart field by field as every other; a variable so that tests can take both ways.
inline bool csv_egyszeru_rekordok = true;

/// Reads a CSV text held in memory as the table `nev`: the first record names the columns,
/// every later one is a row. The text becomes the row store. `nev` names the file in messages.
hibauzenet csv_szovegbol_beolvas(std::string szoveg, char hatarolo, const std::string& nev,
                                 tabla& t);

/// Reads the CSV file at `utvonal` ("-": standard input) as csv_szovegbol_beolvas does, the
/// table named by the path.
hibauzenet csv_fajlt_beolvas(const std::string& utvonal, char hatarolo, tabla& t);

/// Rows whose fields can take up to this many bytes (see csv_sor_merete) are written straight
/// into the output buffer, longer ones field by field through it; at most kimenet_puffer. A
/// variable so that tests can send every row the long way.
inline std::size_t csv_sor_puffere = kimenet_puffer;

/// The most bytes a row of stored cells `hossz` bytes long in all, `db` cells, can take as CSV:
/// every byte a doubled quote, every field quoted, a delimiter or '\n' behind each.
constexpr std::size_t csv_sor_merete(std::size_t hossz, std::size_t db) {
  return 2 * hossz + 3 * db;
}

/// The field of stored cell `c` at p, back in its own bytes and quoted where a reader needs it,
/// where 2 * c.size() + 2 bytes are free; returns its end. `egyetlen`: the only field of its
/// row. For cells with something to undo or quote: it goes a byte at a time.
char* mezot_alakit(char* p, std::string_view c, char d, bool egyetlen);

/// Whether the copy of a stored cell must be looked over for the delimiter as well: not for a
/// comma, which a stored cell never holds, nor for a control byte, which is looked for anyway.
inline bool hatarolot_is_keres(char d) {
  return d != ',' && static_cast<unsigned char>(d) >= 0x20;
}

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
/// false, with nothing written, when it may not fit there (see csv_sor_puffere) or has no cell.
template <class Cella>
bool csv_sort_helyben_ir(kimenet& k, char d, std::size_t db, Cella&& cella) {
  std::size_t hossz = 0;
  for (std::size_t i = 0; i < db; ++i) hossz += cella(i).size();
  const std::size_t legfeljebb = csv_sor_merete(hossz, db);
  if (db == 0 || legfeljebb > csv_sor_puffere || legfeljebb > kimenet_puffer) return false;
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

/// A row of stored cells as CSV fields, each back in its own bytes, then '\n'.
void csv_sort_ir(kimenet& k, char hatarolo, const std::vector<std::string_view>& cellak);
