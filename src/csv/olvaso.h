#pragma once
// The CSV reader: a text in memory or a file taken apart into the same table record as the
// table file's, the first record naming the columns. The stored form of cells is cella.h's,
// where the text is cut for the workers tartomanyok.h's.

#include <string>

#include "alap/beallitasok.h"
#include "alap/tabla.h"

/// Reads a CSV text held in memory as the table `nev`: the first record names the columns,
/// every later one is a row. The text becomes the row store. `nev` names the file in messages;
/// a text that begins with a compressor's magic bytes is refused at once. `beall` gives the
/// workers, the bytes of their ranges, and whether records free of quotes and of bytes to store
/// are only looked over (csv_egyszeru_rekordok) rather than taken apart field by field.
hibauzenet csv_szovegbol_beolvas(std::string szoveg, char hatarolo, const std::string& nev,
                                 tabla& t, const beallitasok& beall);

/// Reads the CSV file at `utvonal` ("-": standard input) as csv_szovegbol_beolvas does, the
/// table named by the path.
hibauzenet csv_fajlt_beolvas(const std::string& utvonal, char hatarolo, tabla& t,
                             const beallitasok& beall);
