// The filters of keys: fingerprints in slots walked linearly for a bounded number of steps,
// and the pass that tests and fills them a batch of rows at a time.
#include "join/kulcsszuro.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <string_view>

#include "alap/szalak.h"
#include "join/kulcsok.h"

namespace {

constexpr std::size_t szuro_csomag = 16;

// The slots a key walks at most, inserted or looked up. A walk that ends there answers that
// the filter may hold the key, and an insertion leaves its key out: every later walk of that
// key passes the same taken slots to the end too, so no key is missed, whatever the hash does.
constexpr std::size_t szuro_lepesei = 64;

// The key's fingerprint in the filter, never 0; its slot comes from the hash's low bits.
std::uint16_t ujjlenyomata(std::uint64_t h, std::uint64_t bitjei) {
  const auto u = static_cast<std::uint16_t>((h & bitjei) >> 48);
  return u != 0 ? u : 1;
}

// The first `db` cells of row i of s (all when it has fewer): the walk stops there, where
// cutting the whole row would go on to its end.
void elejet_bont(const sortar& s, std::size_t i, std::size_t db,
                 std::vector<std::string_view>& cellak) {
  cellak.clear();
  cellankent(sor_eleje(s, i), szoveg_vege(s), [&](const char* eleje, const char* vege) {
    cellak.emplace_back(eleje, static_cast<std::size_t>(vege - eleje));
    return cellak.size() < db;
  });
}

// The slot after j in a walk within its part.
inline std::size_t kovetkezo(std::size_t j, std::size_t reszmaszk) {
  return (j & ~reszmaszk) | ((j + 1) & reszmaszk);
}

// Puts the key of hash h into the filter; a walk that passes szuro_lepesei taken slots leaves
// it out (see there).
inline void szurobe_tesz(kulcsszuro& sz, std::uint64_t h, std::uint64_t bitjei) {
  std::vector<std::uint16_t>& r = sz.rekeszek;
  const std::uint16_t u = ujjlenyomata(h, bitjei);
  std::size_t j = h & (r.size() - 1), l = 0;
  for (; l < szuro_lepesei && r[j] != 0 && r[j] != u; ++l) j = kovetkezo(j, sz.reszmaszk);
  if (l < szuro_lepesei) r[j] = u;
}

// The parts of a filter's slots: up to 16 of 512 slots at least.
constexpr std::size_t resz_rekeszei = 512, legtobb_resz = 16;

}  // namespace

kulcsszuro kulcsszuro_keszit(std::size_t kulcsok) {
  kulcsszuro sz;
  const std::size_t meret = std::bit_ceil(std::max<std::size_t>(16, 2 * kulcsok));
  nagy_helyet_foglal(sz.rekeszek, meret);
  sz.rekeszek.assign(meret, 0);
  sz.reszmaszk = std::max(meret / legtobb_resz, std::min(meret, resz_rekeszei)) - 1;
  return sz;
}

namespace {

// Fills each filter of `bovitendok` with the hashes gathered for it, in their order, on the
// workers a part of a filter each: every part's walks stay within it, so each part comes out
// as filling them all in that order on one thread makes it.
void reszenkent_tolt(const std::vector<szuro_oszlopai>& bovitendok,
                     const std::vector<std::vector<std::uint64_t>>& gyujtott, std::uint64_t bitjei,
                     std::size_t szalak) {
  std::vector<std::pair<std::size_t, std::size_t>> munkak;  // filter, part
  for (std::size_t f = 0; f < bovitendok.size(); ++f)
    for (std::size_t q = 0; q < bovitendok[f].szuro->rekeszek.size() / (bovitendok[f].szuro->reszmaszk + 1); ++q)
      munkak.emplace_back(f, q);
  parhuzamosan(szalak, munkak.size(), [&](std::size_t m) {
    const auto [f, q] = munkak[m];
    kulcsszuro& sz = *bovitendok[f].szuro;
    const std::size_t maszk = sz.rekeszek.size() - 1, eltolas = std::countr_zero(sz.reszmaszk + 1);
    const std::vector<std::uint64_t>& hashek = gyujtott[f];
    constexpr std::size_t elore = 16;
    for (std::size_t i = 0; i < hashek.size(); ++i) {
      if (i + elore < hashek.size() && ((hashek[i + elore] & maszk) >> eltolas) == q)
        __builtin_prefetch(&sz.rekeszek[hashek[i + elore] & maszk], 1);
      if (((hashek[i] & maszk) >> eltolas) == q) szurobe_tesz(sz, hashek[i], bitjei);
    }
  });
}

}  // namespace

std::optional<std::vector<std::uint32_t>> kulcsszurokkel_valogat(
    const tabla& t, const std::vector<std::uint32_t>* sorai,
    const std::vector<szuro_oszlopai>& probak, const std::vector<szuro_oszlopai>& bovitendok,
    const beallitasok& beall) {
  const std::size_t n = sorai != nullptr ? sorai->size() : sorok_szama(t.sorok);
  const std::size_t szurok = probak.size() + bovitendok.size();
  const auto szuroja = [&](std::size_t f) -> const szuro_oszlopai& {
    return f < probak.size() ? probak[f] : bovitendok[f - probak.size()];
  };
  const auto sora = [&](std::size_t k) {
    return sorai != nullptr ? (*sorai)[k] : static_cast<std::uint32_t>(k);
  };
  std::size_t kell = 0;  // the cells a row is cut into
  for (std::size_t f = 0; f < szurok; ++f)
    for (const std::size_t p : *szuroja(f).poz) kell = std::max(kell, p + 1);
  // The workers cut a piece's rows, hash their keys and test them against `probak`, which no
  // one writes during the pass; this thread puts the keys of the rows that stay into
  // `bovitendok` in row order, so that the filters come out the same for any thread count.
  struct darab {
    std::vector<std::uint64_t> hashek;  // row i of the piece: i * szurok + f
    std::vector<char> marad;
  };
  std::vector<std::uint32_t> maradt;
  bool mind = true;
  // Where more than four workers share the pass, this thread only gathers the hashes for the
  // filters filled, which are then filled a part at a time on the workers.
  const bool reszenkent = szalak_szama(beall.szalak) > 4 && !bovitendok.empty();
  std::vector<std::vector<std::uint64_t>> gyujtott(reszenkent ? bovitendok.size() : 0);
  for (auto& g : gyujtott) nagy_helyet_foglal(g, n);
  const std::size_t darab_sorai = beall.szuro_darab_sorai;
  const std::uint64_t ujjlenyomat_bitjei = beall.ujjlenyomat_bitjei;
  sorrendben<darab>(
      beall.szalak, (n + darab_sorai - 1) / darab_sorai,
      [&](std::size_t d, darab& p) {
        const std::size_t eleje = d * darab_sorai, db = std::min(n - eleje, darab_sorai);
        const std::uint64_t bitjei = ujjlenyomat_bitjei;  // in a register, not behind the capture
        p.hashek.resize(db * szurok);
        p.marad.assign(db, 1);
        std::vector<std::string_view> cellak;
        for (std::size_t elso = 0; elso < db; elso += szuro_csomag) {
          const std::size_t utan = std::min(db, elso + szuro_csomag);
          // A filter larger than the cache costs a wait on memory per key, unless the slots
          // of a batch are asked for together as soon as their hashes are known.
          for (std::size_t i = elso; i < utan; ++i) {
            elejet_bont(t.sorok, sora(eleje + i), kell, cellak);
            for (std::size_t f = 0; f < szurok; ++f) {
              const szuro_oszlopai& sz = szuroja(f);
              const std::uint64_t h = kulcs_hash(cellak, *sz.poz);
              p.hashek[i * szurok + f] = h;
              if (f < probak.size())
                __builtin_prefetch(&sz.szuro->rekeszek[h & (sz.szuro->rekeszek.size() - 1)]);
            }
          }
          for (std::size_t i = elso; i < utan; ++i) {
            const std::uint64_t* h = &p.hashek[i * szurok];
            for (std::size_t f = 0; f < probak.size() && p.marad[i] != 0; ++f) {
              const std::vector<std::uint16_t>& r = probak[f].szuro->rekeszek;
              const std::uint16_t u = ujjlenyomata(h[f], bitjei);
              std::size_t j = h[f] & (r.size() - 1);
              const std::size_t rm = probak[f].szuro->reszmaszk;
              for (std::size_t l = 0; l < szuro_lepesei && r[j] != u; ++l, j = kovetkezo(j, rm)) {
                if (r[j] == 0) {
                  p.marad[i] = 0;
                  break;
                }
              }
            }
          }
        }
      },
      [&](std::size_t d, darab& p) {
        const std::size_t eleje = d * darab_sorai, db = p.marad.size();
        const std::uint64_t bitjei = ujjlenyomat_bitjei;
        // The slots are fetched from memory a few rows ahead of their use.
        constexpr std::size_t elore = 16;
        const auto kerd = [&](std::size_t i) {
          for (std::size_t f = probak.size(); f < szurok; ++f) {
            const std::vector<std::uint16_t>& r = bovitendok[f - probak.size()].szuro->rekeszek;
            __builtin_prefetch(&r[p.hashek[i * szurok + f] & (r.size() - 1)], 1);
          }
        };
        if (!reszenkent)
          for (std::size_t i = 0; i < std::min(db, elore); ++i) kerd(i);
        for (std::size_t i = 0; i < db; ++i) {
          if (!reszenkent && i + elore < db) kerd(i + elore);
          const std::size_t k = eleje + i;
          if (p.marad[i] != 0) {
            const std::uint64_t* h = &p.hashek[i * szurok];
            for (std::size_t f = probak.size(); f < szurok; ++f) {
              if (reszenkent)
                gyujtott[f - probak.size()].push_back(h[f]);
              else
                szurobe_tesz(*bovitendok[f - probak.size()].szuro, h[f], bitjei);
            }
            if (!mind) maradt.push_back(sora(k));
          } else if (mind) {
            // The list is made only once a row goes: a pass that drops nothing costs no memory.
            mind = false;
            if (sorai != nullptr) {
              maradt.assign(sorai->begin(), sorai->begin() + static_cast<std::ptrdiff_t>(k));
            } else {
              maradt.resize(k);
              std::iota(maradt.begin(), maradt.end(), 0u);
            }
          }
        }
        return true;
      });
  if (reszenkent) reszenkent_tolt(bovitendok, gyujtott, ujjlenyomat_bitjei, beall.szalak);
  if (mind) return std::nullopt;
  return maradt;
}
