#pragma once
// The stored form of CSV cells: the row store cuts at ',' and '\n', so a cell that holds
// either (or CR, or the mark itself) keeps it as a mark and a letter; and the delimiter that a
// file's name asks for. Reading and writing CSV are the reader's and the writer's.

#include <optional>
#include <string>
#include <string_view>

/// The row store cuts at ',' and '\n'; a cell holding either (or CR, or this byte) keeps it
/// as this byte and a letter: c ',', n '\n', r '\r', e itself. Equal cells stay equal bytes
/// and unequal ones unequal, which is all the join asks of a cell. The byte followed by '0',
/// which no cell is stored as, is the join's missing cell (hianyzo_cella): an empty field.
inline constexpr char csv_jel = '\x1f';

/// The letter that stands behind csv_jel for a byte that must be stored (see tarolando).
constexpr char jel_betuje(char c) {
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

/// The delimiter that a file's name asks for, for an input and the output alike: a tab for a
/// name ending in .tsv or .tab, a comma for .csv, in any case of letters (.TSV, .Tab); none
/// for any other name.
std::optional<char> nev_szerinti_hatarolo(std::string_view utvonal);

/// The delimiter a file of this name is read with when none is given: its name's, otherwise a
/// comma.
inline char csv_hatarolo(std::string_view utvonal) {
  return nev_szerinti_hatarolo(utvonal).value_or(',');
}

/// Whether the copy of a stored cell must be looked over for the delimiter as well: not for a
/// comma, which a stored cell never holds, nor for a control byte, which is looked for anyway.
inline bool hatarolot_is_keres(char d) {
  return d != ',' && static_cast<unsigned char>(d) >= 0x20;
}
