#pragma once
// The table record every unit handles, its compact row store, and the two text helpers
// (`darabol`, `tisztit`) with which the table file is taken apart. Nothing here does I/O.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Empty when a step succeeded, otherwise the message for the user.
using hibauzenet = std::optional<std::string>;

/// The rows of a table. A row is kept as its cells joined by ',' and closed by '\n' inside
/// a text that tables may share: the rows of a table read from a file stay in the file's
/// own text. This works because no cell can hold ',' or '\n' (the file format has no way to
/// write either), and every row has at least one cell, as every row read from a file does.
struct sortar {
  std::shared_ptr<std::string> tar = std::make_shared<std::string>();
  std::vector<std::uint64_t> kezdet;  // where each row starts in *tar
  std::uint64_t elso_sor = 0;         // input line of row 0 (rows follow line by line), 0: unknown
  std::vector<std::uint64_t> helyek;  // when not empty: the input line behind each row
  std::size_t legrovidebb = std::numeric_limits<std::size_t>::max();  // fewest cells of a row
  std::size_t leghosszabb = 0;                                        // most cells of a row
};

struct tabla {
  std::string nev;
  std::vector<std::string> oszlopok;
  sortar sorok;
};

inline std::size_t sorok_szama(const sortar& s) { return s.kezdet.size(); }

/// Every row holds exactly as many cells as the header names columns (so a column's cells
/// stand at its position in every row).
inline bool pontos_szelessegu(const tabla& t) {
  return sorok_szama(t.sorok) == 0 ||
         (t.sorok.legrovidebb == t.oszlopok.size() && t.sorok.leghosszabb == t.oszlopok.size());
}

/// Eight bytes of a text as one word, the first byte lowest.
inline std::uint64_t szo(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t f = 0;
    for (int i = 0; i < 8; ++i, w >>= 8) f = (f << 8) | (w & 0xff);
    w = f;
  }
  return w;
}

/// The top bit of every byte of x that is zero, and of no other byte.
constexpr std::uint64_t nulla_bajtok(std::uint64_t x) {
  constexpr std::uint64_t m = 0x7f7f7f7f7f7f7f7f;
  return ~(((x & m) + m) | x | m);
}

/// A word of eight bytes `c`.
constexpr std::uint64_t mind(char c) {
  // Unsigned throughout: a byte from 0x80 up would overflow a signed product.
  return std::uint64_t{0x0101010101010101} * static_cast<unsigned char>(c);
}

/// Calls cella(eleje, vege) for each cell of the stored row that starts at p, left to right,
/// until it returns false or the row's '\n' ends it. Eight bytes are looked at a time, never
/// beyond `szoveg_vege`, the end of the text that holds the row: every row is closed by '\n'
/// inside that text, so the last few bytes can go one by one.
template <class F>
inline void cellankent(const char* p, const char* szoveg_vege, F&& cella) {
  const char* eleje = p;
  while (szoveg_vege - p >= 8) {
    const std::uint64_t w = szo(p);
    const std::uint64_t lf = nulla_bajtok(w ^ mind('\n'));
    for (std::uint64_t m = nulla_bajtok(w ^ mind(',')) | lf; m != 0; m &= m - 1) {
      const int bit = std::countr_zero(m);
      const char* const vege = p + bit / 8;
      if (!cella(eleje, vege) || (lf >> bit & 1) != 0) return;
      eleje = vege + 1;
    }
    p += 8;
  }
  for (;; ++p) {
    if (*p != ',' && *p != '\n') continue;
    if (!cella(eleje, p) || *p == '\n') return;
    eleje = p + 1;
  }
}

/// Where row i starts, and the end of the text that holds it (see cellankent).
inline const char* sor_eleje(const sortar& s, std::size_t i) { return s.tar->data() + s.kezdet[i]; }
inline const char* szoveg_vege(const sortar& s) { return s.tar->data() + s.tar->size(); }

/// Row i as stored: its cells joined by ','.
inline std::string_view sor_szovege(const sortar& s, std::size_t i) {
  const char* const eleje = sor_eleje(s, i);
  const char* const vege = szoveg_vege(s);
  const char* p = eleje;
  for (; vege - p >= 8; p += 8)
    if (const std::uint64_t lf = nulla_bajtok(szo(p) ^ mind('\n')); lf != 0)
      return {eleje, static_cast<std::size_t>(p + std::countr_zero(lf) / 8 - eleje)};
  while (*p != '\n') ++p;
  return {eleje, static_cast<std::size_t>(p - eleje)};
}

/// Cuts the stored row at p, in a text ending at szoveg_vege, into its cells (views into the
/// row), replacing the contents of `cellak`.
inline void sort_bont(const char* p, const char* szoveg_vege, std::vector<std::string_view>& cellak) {
  cellak.clear();
  cellankent(p, szoveg_vege, [&](const char* eleje, const char* vege) {
    cellak.emplace_back(eleje, static_cast<std::size_t>(vege - eleje));
    return true;
  });
}

/// Cuts row i into its cells, as above.
inline void sort_bont(const sortar& s, std::size_t i, std::vector<std::string_view>& cellak) {
  sort_bont(sor_eleje(s, i), szoveg_vege(s), cellak);
}

/// The input line that row i came from, 0 when that is not known.
std::uint64_t sor_helye(const sortar& s, std::size_t i);

/// Asks for the memory of a large buffer that is about to be filled to be backed by huge
/// pages where the system allows it: far fewer page faults and TLB misses. Only a hint.
void nagy_lapokat_ker(const void* eleje, std::size_t hossz);

/// Room in v for n elements, on huge pages where it is newly allocated (see nagy_lapokat_ker):
/// this system faults fresh memory in a page of 4 KiB at a time otherwise, which the large
/// arrays of a run (row starts, slots, groups, a chain's row numbers) would pay per page.
template <class T>
void nagy_helyet_foglal(std::vector<T>& v, std::size_t n) {
  if (v.capacity() >= n) return;
  v.reserve(n);
  nagy_lapokat_ker(v.data(), n * sizeof(T));
}

/// Appends a row; every cell must be free of ',' and '\n', and there must be at least one.
void sor_hozzaad(sortar& s, const std::vector<std::string_view>& cellak, std::uint64_t hely = 0);

/// Row i as a list of texts; for tests and checks, not for hot paths.
std::vector<std::string> sor_cellai(const sortar& s, std::size_t i);

/// Cuts `szoveg` at every `hatarolo` (non-empty), left to right, without overlapping matches.
/// korlat 0: no limit; korlat > 0: at most that many pieces; korlat < 0 acts like 1.
/// The pieces are views into `szoveg`; an empty text gives no piece at all.
std::vector<std::string_view> darabol(std::string_view szoveg, std::string_view hatarolo,
                                      int korlat);

/// `szoveg` without the spaces (0x20 only) at both ends; a text of only spaces comes back whole.
std::string_view tisztitott(std::string_view szoveg);

/// A name as it may have been meant: without the spaces at its edges and a byte-order mark
/// before it, which the formats keep as part of it.
std::string_view nev_magja(std::string_view nev);

/// Strips every element of the list as `tisztitott` does, in place.
void tisztit(std::vector<std::string_view>& lista);
