#pragma once
// The table record every unit handles, its compact row store, and the two text helpers
// (`darabol`, `tisztit`) with which the table file is taken apart. Nothing here does I/O.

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

/// The first `c` in [p, vege), or vege. Rows and cells are mostly a few bytes long, where a
/// plain loop beats a call to memchr; longer ones still get memchr.
inline const char* elso_ilyen(const char* p, const char* vege, char c) {
  for (const char* rovid_vege = p + 16 < vege ? p + 16 : vege; p < rovid_vege; ++p)
    if (*p == c) return p;
  if (p == vege) return vege;
  const void* talalt = std::memchr(p, c, static_cast<std::size_t>(vege - p));
  return talalt ? static_cast<const char*>(talalt) : vege;
}

/// Row i as stored: its cells joined by ','.
inline std::string_view sor_szovege(const sortar& s, std::size_t i) {
  const std::string& t = *s.tar;
  const char* eleje = t.data() + s.kezdet[i];
  const char* vege = elso_ilyen(eleje, t.data() + t.size(), '\n');
  return {eleje, static_cast<std::size_t>(vege - eleje)};
}

/// The input line that row i came from, 0 when that is not known.
std::uint64_t sor_helye(const sortar& s, std::size_t i);

/// Asks for the memory of a large buffer that is about to be filled to be backed by huge
/// pages where the system allows it: far fewer page faults and TLB misses. Only a hint.
void nagy_lapokat_ker(const void* eleje, std::size_t hossz);

/// Appends a row; every cell must be free of ',' and '\n', and there must be at least one.
void sor_hozzaad(sortar& s, const std::vector<std::string_view>& cellak, std::uint64_t hely = 0);

/// Cuts a stored row into its cells (views into the row), replacing the contents of `cellak`.
inline void cellakra_bont(std::string_view sor, std::vector<std::string_view>& cellak) {
  cellak.clear();
  const char* p = sor.data();
  const char* const vege = p + sor.size();
  for (;;) {
    const char* cella_vege = elso_ilyen(p, vege, ',');
    cellak.emplace_back(p, static_cast<std::size_t>(cella_vege - p));
    if (cella_vege == vege) return;
    p = cella_vege + 1;
  }
}

/// Row i as a list of texts; for tests and checks, not for hot paths.
std::vector<std::string> sor_cellai(const sortar& s, std::size_t i);

/// Cuts `szoveg` at every `hatarolo` (non-empty), left to right, without overlapping matches.
/// korlat 0: no limit; korlat > 0: at most that many pieces; korlat < 0 acts like 1.
/// The pieces are views into `szoveg`; an empty text gives no piece at all.
std::vector<std::string_view> darabol(std::string_view szoveg, std::string_view hatarolo,
                                      int korlat);

/// `szoveg` without the spaces (0x20 only) at both ends; a text of only spaces comes back whole.
std::string_view tisztitott(std::string_view szoveg);

/// Strips every element of the list as `tisztitott` does, in place.
void tisztit(std::vector<std::string_view>& lista);
