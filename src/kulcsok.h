#pragma once
// The keys of a join: a row's cells at the paired positions, hashed and compared. The index,
// the lookups and the reduction's filters hash and compare through these alone; where the
// hashes go (slots, filters) is theirs.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "tabla.h"

/// The bits of a key's hash kept beside its group in a slot (of the upper 32), whose match
/// sends a key to the comparison with the group's key; a variable so that tests can make
/// every key's fingerprint the same.
inline std::uint64_t ujjlenyomat_bitjei = ~std::uint64_t{0xffffffff};

inline std::uint64_t kever(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ull;
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ull;
  x ^= x >> 32;
  return x;
}

inline std::uint64_t cella_hash(std::string_view c, std::uint64_t h) {
  const char* p = c.data();
  std::size_t n = c.size();
  h = (h ^ n) * 0x9e3779b97f4a7c15ull;
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = std::rotl(h ^ w, 29) * 0xbf58476d1ce4e5b9ull;
    p += 8;
    n -= 8;
  }
  // The last bytes without a copy of variable length, which would be a call to the library:
  // two loads of four that may overlap, or three single bytes; either way every byte counts.
  if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    h = std::rotl(h ^ (a | std::uint64_t{b} << 32), 29) * 0xbf58476d1ce4e5b9ull;
  } else if (n > 0) {
    const auto bajt = [&](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(p[i])};
    };
    h = std::rotl(h ^ (bajt(0) | bajt(n / 2) << 8 | bajt(n - 1) << 16), 29) * 0xbf58476d1ce4e5b9ull;
  }
  return h;
}

inline std::uint64_t kulcs_hash(const std::vector<std::string_view>& cellak,
                                const std::vector<std::size_t>& poz) {
  std::uint64_t h = 0;
  for (std::size_t p : poz) h = cella_hash(cellak[p], h);
  return kever(h);
}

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
