#pragma once
// The keys of a join: a row's cells at the paired positions, hashed under a key that the
// input cannot know, and compared. The index, the lookups, the reduction's filters and the
// short-row check hash and compare through these alone; where the hashes go is theirs.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "alap/tabla.h"
#include "join/kulcsolt_hash.h"

/// A key's hash: a state from hash_kezd (or the key of a structure that drew its own), then
/// cella_hash for each of its cells in order, then kever.
using hash_allapot = sip_allapot;

inline hash_allapot hash_kezd() {
  return futasi_sip_kezdet;
}

inline hash_allapot cella_hash(std::string_view c, hash_allapot h) {
  return sip_cella<1>(c, h);
}

/// A number as one word of the key, such as the place of a node in a tree.
inline hash_allapot szam_hash(std::uint64_t x, hash_allapot h) {
  sip_szo<1>(h, x);
  return h;
}

inline std::uint64_t kever(hash_allapot h) {
  return sip_zar<3>(h);
}

/// The hash of the key of cellak at the positions poz, under the run's key unless the
/// structure drew one of its own.
inline std::uint64_t kulcs_hash(const std::vector<std::string_view>& cellak,
                                const std::vector<std::size_t>& poz,
                                const hash_allapot& kezdet = futasi_sip_kezdet) {
  hash_allapot h = kezdet;
  for (std::size_t p : poz) h = cella_hash(cellak[p], h);
  return kever(h);
}

/// A key of at most 8 bytes (its cells joined by ',') as one word: its bytes from the lowest,
/// then '\n' up to the top. No key holds '\n', so two such keys are equal exactly when their
/// words are, and a lookup compares them without reaching into the rows' text. A longer key
/// gives hosszu_kulcs, which no short key gives ('\n' and then a zero byte).
inline constexpr std::uint64_t hosszu_kulcs = 0x0a;

inline std::uint64_t rovid_kulcs(const std::vector<std::string_view>& cellak,
                                 const std::vector<std::size_t>& poz) {
  std::uint64_t w = 0;
  std::size_t n = 0;  // bytes so far
  for (std::size_t k = 0; k < poz.size(); ++k) {
    const std::string_view c = cellak[poz[k]];
    if (n + c.size() + (k > 0 ? 1 : 0) > 8) return hosszu_kulcs;
    if (k > 0) w |= std::uint64_t{','} << (8 * n++);
    if (c.size() == 8) w = hash_le64(c.data());
    else if (!c.empty()) w |= hash_maradek(c.data(), c.size()) << (8 * n);
    n += c.size();
  }
  return n < 8 ? w | mind('\n') << (8 * n) : w;
}

/// For the standard library's unordered containers of names and cells.
struct szoveg_hash {
  std::size_t operator()(std::string_view s) const {
    return static_cast<std::size_t>(kever(cella_hash(s, hash_kezd())));
  }
};

// True when cellak[cellak_poz[k]] equals cell sor_poz[k] of the stored row at `sor` in a text
// ending at `szoveg_vege`, for every k. The row must hold every such cell, and sor_poz must
// grow: one walk along the row then reaches them all, however wide the row.
inline bool kulcs_egyezik(const std::vector<std::string_view>& cellak,
                          const std::vector<std::size_t>& cellak_poz, const char* sor,
                          const char* szoveg_vege, const std::vector<std::size_t>& sor_poz) {
  std::size_t poz = 0, k = 0;
  bool egyezik = true;
  cellankent(sor, szoveg_vege, [&](const char* eleje, const char* vege) {
    if (poz++ < sor_poz[k]) return true;
    egyezik =
        cellak[cellak_poz[k]] == std::string_view(eleje, static_cast<std::size_t>(vege - eleje));
    return egyezik && ++k < sor_poz.size();
  });
  return egyezik;
}

// True when cellak[poz[k]], joined by ',' and closed by '\n', are the text at `kulcs`, which
// ends by `vege` at the latest.
inline bool kulcsa_egyezik(const std::vector<std::string_view>& cellak,
                           const std::vector<std::size_t>& poz, const char* kulcs,
                           const char* vege) {
  for (std::size_t k = 0; k < poz.size(); ++k) {
    const std::string_view c = cellak[poz[k]];
    if (static_cast<std::size_t>(vege - kulcs) <= c.size() ||
        std::memcmp(kulcs, c.data(), c.size()) != 0)
      return false;
    kulcs += c.size();
    if (*kulcs++ != (k + 1 < poz.size() ? ',' : '\n')) return false;
  }
  return true;
}
