#pragma once
// The reader's ranges: the text cut at line starts into ranges for the workers, each scanned
// for its line breaks, its empty lines and its first 0x1A, and the rows of a table's pieces
// rewritten in place, their cells stripped of spaces. What the lines mean is the reader's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "alap/tabla.h"

/// Bytes of text per range of the reader's workers. Measured on two cores: from four ranges
/// on, two threads read faster than one (1.5 times from 12 MB on), below that they gain
/// nothing or lose, so a shorter text is read on this thread alone. A variable so that tests
/// can send small texts through many ranges.
inline std::size_t olvasas_darab_bajtjai = std::size_t{1} << 20;

/// Where the text of the line [eleje, lf) ends: a CR right before the LF belongs to the line
/// break, but not before `vedett`, the LF added behind a last line that had none.
inline std::size_t tartalom_vege(const char* b, std::size_t eleje, std::size_t lf,
                                 std::size_t vedett) {
  return lf > eleje && b[lf - 1] == '\r' && lf != vedett ? lf - 1 : lf;
}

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

/// Cuts the text into ranges, scans them (on the workers where there are several), and ends
/// the text at its first 0x1A; a last line without a line break gets one, so that every row
/// can be closed by '\n' within its own bytes (its CR stays an ordinary byte). Returns the
/// ranges with their first lines numbered; `vedett` is where that added '\n' stands (npos:
/// none), `sorok` the line after the last, and `elvagva` the line of a 0x1A behind which
/// more than line breaks and 0x1A bytes were left out (0: none).
std::vector<tartomany> tartomanyokat_felmer(std::string& s, std::size_t& vedett,
                                            std::uint64_t& sorok, std::uint64_t& elvagva);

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

/// The rows on the workers (on this thread alone when `tobb` is false): each piece rewritten
/// in place, its row starts recorded, and the fewest and most cells of each table's rows
/// gathered; `sorszamok` holds each table's number of rows.
void sorokat_tomorit(char* b, std::size_t vedett, bool tobb, std::vector<tabla>& tablak,
                     std::vector<darab>& darabok, const std::vector<std::size_t>& sorszamok);
