#pragma once
// CSV files as tables: the reader that fills the same table records as the table file, the
// stored form of cells that hold bytes the row store cannot, and the writer of a result.
// The join itself, the output file and the command line belong to other units.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kimenet.h"
#include "tabla.h"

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

/// Reads a CSV text held in memory as the table `nev`: the first record names the columns,
/// every later one is a row. The text becomes the row store. `nev` names the file in messages.
hibauzenet csv_szovegbol_beolvas(std::string szoveg, char hatarolo, const std::string& nev,
                                 tabla& t);

/// Reads the CSV file at `utvonal` ("-": standard input) as csv_szovegbol_beolvas does, the
/// table named by the path.
hibauzenet csv_fajlt_beolvas(const std::string& utvonal, char hatarolo, tabla& t);

/// A header line: the names as CSV fields, then '\n'.
void csv_fejet_ir(kimenet& k, char hatarolo, const std::vector<std::string>& nevek);

/// A row of stored cells as CSV fields, each back in its own bytes, then '\n'.
void csv_sort_ir(kimenet& k, char hatarolo, const std::vector<std::string_view>& cellak);
