#pragma once
// The reader's ranges: the text cut at line starts into ranges for the workers, each scanned
// for its line breaks, its empty lines and its first 0x1A, and the rows of a table's pieces
// rewritten in place, their cells stripped of spaces. What the lines mean is the reader's.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/tabla.h"
#include "alap/tartomany.h"

struct ures_hely {
  std::size_t poz;
  std::uint64_t elotte;  // line breaks of its range before it
};

/// A part of the text that starts at a line start, as a worker finds it before anything is
/// changed: its line breaks, its empty lines, and its first 0x1A, which ends the input.
struct tartomany {
  std::size_t eleje = 0;
  std::size_t vege = 0;
  std::uint64_t sora = 0;  // the line at `eleje`
  std::uint64_t sortoresek = 0;
  std::size_t vag = std::string::npos;
  std::vector<ures_hely> uresek;
};

/// Cuts the text into ranges of about beall.olvasas_darab_bajtjai bytes, scans them (on the
/// workers where there are several), and ends the text at its first 0x1A; a last line without
/// a line break gets one (see sortorest_zar). Returns the ranges with their first lines
/// numbered; `vedett` is where that added '\n' stands (npos: none), `sorok` the line after the
/// last, and `elvagva` the line of a 0x1A behind which more than line breaks and 0x1A bytes
/// were left out (0: none).
std::vector<tartomany> tartomanyokat_felmer(std::string& s, const beallitasok& beall,
                                            std::size_t& vedett, std::uint64_t& sorok,
                                            std::uint64_t& elvagva);

/// Rows [eleje, vege) of one table, whole lines: how many precede them in the table, the line
/// of the first, and the fewest cells of a row, once they are rewritten.
struct darab {
  std::size_t tabla;
  std::size_t eleje;
  std::size_t vege;
  std::size_t elso;
  std::uint64_t sora;
  std::size_t legrovidebb = std::numeric_limits<std::size_t>::max();
  std::size_t leghosszabb = 0;
};

/// The rows on at most `szalak` threads (see tartomanyok_szalai): each piece rewritten in
/// place, its row starts recorded, and the fewest and most cells of each table's rows
/// gathered; `sorszamok` holds each table's number of rows.
void sorokat_tomorit(char* b, std::size_t vedett, std::size_t szalak, std::vector<tabla>& tablak,
                     std::vector<darab>& darabok, const std::vector<std::size_t>& sorszamok);

/// The rows of `tar` in [eleje, vege), whole lines, rewritten in place as sorokat_tomorit
/// rewrites a table's (cut at line starts for the workers where they are many): a table of
/// no name or columns that holds them, its first row at line `sora`. `vedett` is where the
/// '\n' added behind a last line stands (npos: none).
tabla sorokat_atir(const std::shared_ptr<std::string>& tar, std::size_t eleje, std::size_t vege,
                   std::size_t vedett, std::uint64_t sora, const beallitasok& beall);
