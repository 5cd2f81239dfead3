#pragma once
// The CSV reader: a text in memory or a file taken apart into the same table record as the
// table file's, the first record naming the columns. The stored form of cells is cella.h's.

#include <cstddef>
#include <string>

#include "alap/tabla.h"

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
