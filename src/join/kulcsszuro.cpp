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

}  // namespace

kulcsszuro kulcsszuro_keszit(std::size_t kulcsok) {
  kulcsszuro sz;
  const std::size_t meret = std::bit_ceil(std::max<std::size_t>(16, 2 * kulcsok));
  nagy_helyet_foglal(sz.rekeszek, meret);
  sz.rekeszek.assign(meret, 0);
  return sz;
}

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
              for (std::size_t l = 0; l < szuro_lepesei && r[j] != u;
                   ++l, j = (j + 1) & (r.size() - 1)) {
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
        for (std::size_t i = 0; i < std::min(db, elore); ++i) kerd(i);
        for (std::size_t i = 0; i < db; ++i) {
          if (i + elore < db) kerd(i + elore);
          const std::size_t k = eleje + i;
          if (p.marad[i] != 0) {
            const std::uint64_t* h = &p.hashek[i * szurok];
            for (std::size_t f = probak.size(); f < szurok; ++f) {
              std::vector<std::uint16_t>& r = bovitendok[f - probak.size()].szuro->rekeszek;
              const std::uint16_t u = ujjlenyomata(h[f], bitjei);
              std::size_t j = h[f] & (r.size() - 1), l = 0;
              for (; l < szuro_lepesei && r[j] != 0 && r[j] != u; ++l) j = (j + 1) & (r.size() - 1);
              if (l < szuro_lepesei) r[j] = u;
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
  if (mind) return std::nullopt;
  return maradt;
}
