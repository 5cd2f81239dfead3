#pragma once
// The CSV reader: a text in memory or a file taken apart into the same table record as the
// table file's, the first record naming the columns. The stored form of cells is cella.h's,
// where the text is cut for the workers tartomanyok.h's.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

/// The header of a CSV text: its first record from `eleje` on (behind a byte-order mark), whose
/// fields name the columns; and where the rows begin, with their line. `vedett` is the '\n'
/// that sortorest_zar added behind a last line without one, or npos. Rewrites the header's
/// bytes in place.
hibauzenet csv_fejlecet_olvas(std::string& s, std::size_t eleje, std::size_t vedett, char d,
                              const std::string& nev, std::vector<std::string>& oszlopok,
                              std::size_t& rekordok_eleje, std::uint64_t& eleje_sora);

/// The records of `*tar` from `eleje` (at line `eleje_sora`) to its end, which closes a
/// record, `mezok` fields each, as a row store over the text, rewritten in place on the
/// workers; b[eleje - 1] must be readable.
hibauzenet csv_rekordokat_olvas(const std::shared_ptr<std::string>& tar, std::size_t eleje,
                                std::uint64_t eleje_sora, std::size_t vedett, char d,
                                std::size_t mezok, const std::string& nev,
                                const beallitasok& beall, sortar& uj);
