#pragma once
// A text in memory as both readers cut it for their workers: how long a range is, where the
// ranges lie, how many threads read them, the line break added behind a last line that has
// none, and the line breaks a word holds. What the lines and fields mean is each reader's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Bytes [eleje, vege) of a text.
struct szelet {
  std::size_t eleje;
  std::size_t vege;
};

/// Bytes per range of a text of `n` bytes: `darab_bajtjai` (at least 1), or `n` where the
/// ranges would be fewer than four. Measured on two cores: from four ranges on, two threads
/// read faster than one (1.5 times from 12 MB on); below that they gain nothing or lose.
inline std::size_t tartomany_hossza(std::size_t n, std::size_t darab_bajtjai) {
  const std::size_t darab = darab_bajtjai == 0 ? 1 : darab_bajtjai;
  return n / 4 < darab ? n : darab;
}

/// [eleje, n) cut into ranges of tartomany_hossza(n - eleje, darab_bajtjai) bytes, the last
/// one the rest; none for an empty text.
std::vector<szelet> szeletekre_vag(std::size_t eleje, std::size_t n, std::size_t darab_bajtjai);

/// The text cut as szeletekre_vag cuts it, but each range running on to the end of its line,
/// so that every range starts at a line start; they follow from the text alone.
std::vector<szelet> sorkezdeteken_vag(std::string_view s, std::size_t darab_bajtjai);

/// The threads that read `tartomanyok` ranges: `szalak` (0: szalak_szama()) for several, this
/// one alone for a text of one range, where starting workers costs more than they save.
inline std::size_t tartomanyok_szalai(std::size_t szalak, std::size_t tartomanyok) {
  return tartomanyok > 1 ? szalak : 1;
}

/// Closes a text whose part from `eleje` on is not empty and does not end in '\n' with a '\n'
/// of its own, so that every line can be closed within its own bytes. Returns where it stands
/// (npos: none added); a CR before it was the text's last byte, and stays data.
std::size_t sortorest_zar(std::string& s, std::size_t eleje);

/// Whether a line break starts at p: an LF, or a CR before an LF other than `vedett`, the one
/// sortorest_zar added (nullptr: none). The byte after p must be readable.
inline bool sortores_e(const char* p, const char* vedett) {
  return *p == '\n' || (*p == '\r' && p[1] == '\n' && p + 1 != vedett);
}

/// Where the text of the line [eleje, lf) ends: a CR right before the LF belongs to the line
/// break, but not before `vedett`, the position of the LF that sortorest_zar added.
inline std::size_t tartalom_vege(const char* b, std::size_t eleje, std::size_t lf,
                                 std::size_t vedett) {
  return lf > eleje && b[lf - 1] == '\r' && lf != vedett ? lf - 1 : lf;
}

/// How many bytes have their top bit set in a mask of nulla_bajtok (the line breaks of a word,
/// its commas): the flags moved to the bottom of each byte are summed in the top byte by one
/// multiplication. std::popcount would be a library call on processors without its instruction.
constexpr std::size_t jelzett_bajtok(std::uint64_t maszk) {
  return static_cast<std::size_t>(((maszk >> 7) * 0x0101010101010101) >> 56);
}
