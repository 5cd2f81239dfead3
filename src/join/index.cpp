// The index: the pairs of a join, and the right rows put into hash slots by their keys (hashed
// on the workers while one thread fills the slots, or filled in parts: reszindex), grouped.
#include "join/index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>

#include "alap/szalak.h"
#include "join/kulcsok.h"
#include "join/rekeszbe.h"
#include "join/reszindex.h"

using namespace rekeszbe;

namespace {

// The keys of a piece of the rows indexed, hashed on a worker: per row whether it holds every
// paired position (a row that lacks one matches nothing), its key's hash and, where asked
// for, its key as a word.
struct hashelt {
  std::vector<std::uint64_t> hashek, szavak;
  std::vector<char> teljes;
};

void darabot_hashel(const tabla& jobb, const join_terv& terv,
                    const std::vector<std::uint32_t>* sorai, std::size_t eleje, std::size_t vege,
                    bool kulcs_szavakkal, hashelt& h) {
  h.hashek.resize(vege - eleje);
  h.teljes.resize(vege - eleje);
  if (kulcs_szavakkal) h.szavak.resize(vege - eleje);
  sorokat_hashel(jobb, terv, sorai, eleje, vege, h.hashek.data(),
                 kulcs_szavakkal ? h.szavak.data() : nullptr, h.teljes.data());
}

// Puts the rows of piece hd, from row `eleje` of those indexed, into the slots in order.
inline bool darabot_berak(toltes& t, const hashelt& hd, std::size_t eleje,
                          const std::vector<std::uint32_t>* sorai, std::uint64_t bitjei,
                          std::size_t korlat) {
  const std::vector<std::uint64_t>& rekeszek = t.terv.rekeszek;
  const std::uint64_t maszk = rekeszek.size() - 1;
  const std::size_t db = hd.hashek.size();
  // The slots are fetched from memory a few rows ahead of their use.
  constexpr std::size_t elore = 16;
  for (std::size_t i = 0; i < std::min(db, elore); ++i)
    if (hd.teljes[i]) __builtin_prefetch(&rekeszek[hd.hashek[i] & maszk], 1);
  for (std::size_t i = 0; i < db; ++i) {
    if (i + elore < db && hd.teljes[i + elore])
      __builtin_prefetch(&rekeszek[hd.hashek[i + elore] & maszk], 1);
    if (!hd.teljes[i]) continue;
    const std::uint64_t szo = t.rovid ? hd.szavak[i] : 0;
    if (t.rovid && szo == hosszu_kulcs) {
      t.rovid = false;
      t.szavak = {};
    }
    const std::size_t k = eleje + i;
    if (!sort_berak(t, k, indexelt_sor(sorai, k), hd.hashek[i], szo, maszk, bitjei, korlat))
      return false;
  }
  return true;
}

// Puts the right rows into the slots under terv.kezdet, each row's group into csoportja and
// each group's first row into kepviselo. False, with the slots half filled, once the steps
// past the rows' own slots and the comparisons that fail on a matching fingerprint pass
// `korlat`: where they are that many, the hash no longer spreads the keys.
bool rekeszekbe_oszt(const tabla& jobb, join_terv& terv, const std::vector<std::uint32_t>* sorai,
                     std::vector<std::uint32_t>& csoportja, std::vector<std::uint32_t>& kepviselo,
                     std::size_t korlat, bool kulcs_szavakkal, const beallitasok& beall) {
  const std::size_t nj = sorai != nullptr ? sorai->size() : sorok_szama(jobb.sorok);
  const std::size_t meret = std::bit_ceil(std::max<std::size_t>(16, nj * 2));
  nagy_helyet_foglal(terv.rekeszek, meret);
  terv.rekeszek.assign(meret, 0);
  nagy_helyet_foglal(csoportja, nj + 1);
  csoportja.assign(nj, nincs_csoport);
  kepviselo.clear();
  nagy_helyet_foglal(kepviselo, nj);
  terv.kulcs_szavak.clear();
  if (kulcs_szavakkal) nagy_helyet_foglal(terv.kulcs_szavak, nj);
  terv.reszmaszk = meret - 1;
  toltes t{jobb, terv, csoportja, kepviselo, terv.kulcs_szavak, {}, {}, {}, kulcs_szavakkal,
           terv.reszmaszk};
  // The keys are hashed on the workers a piece of rows at a time while this thread puts the
  // pieces before into the slots.
  const std::size_t darab_sorai = beall.index_darab_sorai;
  const std::uint64_t bitjei = terv.ujjlenyomat_bitjei;
  sorrendben<hashelt>(
      beall.szalak, (nj + darab_sorai - 1) / darab_sorai,
      [&](std::size_t d, hashelt& h) {
        const std::size_t eleje = d * darab_sorai;
        darabot_hashel(jobb, terv, sorai, eleje, std::min(nj, eleje + darab_sorai),
                       kulcs_szavakkal, h);
      },
      [&](std::size_t d, hashelt& hd) {
        return darabot_berak(t, hd, d * darab_sorai, sorai, bitjei, korlat);
      });
  return t.tobblet <= korlat;
}

}  // namespace

void join_indexel(const tabla& jobb, join_terv& terv, const std::vector<std::uint32_t>* sorai,
                  const beallitasok& beall, bool kulcs_szavakkal) {
  const std::size_t nj = sorai != nullptr ? sorai->size() : sorok_szama(jobb.sorok);
  if (terv.bal_poz.empty()) {
    // No pairs: every left row matches every right row.
    if (sorai != nullptr) {
      terv.sorrend = *sorai;
    } else {
      terv.sorrend.resize(nj);
      std::iota(terv.sorrend.begin(), terv.sorrend.end(), 0u);
    }
    terv.csoport_eleje = {0, static_cast<std::uint32_t>(nj)};
    return;
  }
  // A fresh key parts keys that met by the hash; keys that meet under every key are the
  // fingerprint bits' doing (see join_terv::ujjlenyomat_bitjei), and the last try runs to its
  // end.
  // The groups' and rows' arrays of an index made before serve as the working arrays.
  std::vector<std::uint32_t> csoportja = std::move(terv.sorrend);
  std::vector<std::uint32_t> kepviselo = std::move(terv.csoport_eleje);
  terv.sorrend.clear();
  terv.csoport_eleje.clear();
  terv.kezdet = hash_kezd();
  terv.ujjlenyomat_bitjei = beall.ujjlenyomat_bitjei;
  const std::size_t reszek = index_reszei(nj, beall);
  for (std::size_t proba = 1;; ++proba) {
    const std::size_t korlat = proba < beall.index_kulcsai
                                   ? beall.index_kitero_korlat * (nj + 256)
                                   : std::numeric_limits<std::size_t>::max();
    if (reszek > 1 ? reszekben_oszt(jobb, terv, sorai, csoportja, kepviselo, korlat,
                                    kulcs_szavakkal, reszek, beall)
                   : rekeszekbe_oszt(jobb, terv, sorai, csoportja, kepviselo, korlat,
                                     kulcs_szavakkal, beall))
      break;
    terv.kezdet = sip_kezd(hash_kulcsot_sorsol());
    ++terv.kulcscserek;
  }
  if (kepviselo.size() == nj) {
    // Every row made a group of its own: kepviselo holds the rows in group order, and the
    // groups' starts are 0, 1, ..., which csoportja already counts where the groups were
    // numbered in row order, by one thread. Taken as they are, they need no sort and no fresh
    // memory.
    if (reszek > 1) std::iota(csoportja.begin(), csoportja.end(), 0u);
    csoportja.push_back(static_cast<std::uint32_t>(nj));
    terv.csoport_eleje = std::move(csoportja);
    terv.sorrend = std::move(kepviselo);
    return;
  }
  nagy_helyet_foglal(terv.csoport_eleje, kepviselo.size() + 1);
  nagy_helyet_foglal(terv.sorrend, nj);
  // Counting sort by group keeps each group's rows in right-row order.
  terv.csoport_eleje.assign(kepviselo.size() + 1, 0);
  for (std::uint32_t g : csoportja)
    if (g != nincs_csoport) ++terv.csoport_eleje[g + 1];
  for (std::size_t g = 1; g < terv.csoport_eleje.size(); ++g)
    terv.csoport_eleje[g] += terv.csoport_eleje[g - 1];
  terv.sorrend.resize(terv.csoport_eleje.back());
  // Each group's next place; kepviselo's memory serves, which is no longer needed.
  std::vector<std::uint32_t>& hova = kepviselo;
  std::copy(terv.csoport_eleje.begin(), terv.csoport_eleje.end() - 1, hova.begin());
  for (std::size_t k = 0; k < nj; ++k)
    if (csoportja[k] != nincs_csoport) terv.sorrend[hova[csoportja[k]]++] = indexelt_sor(sorai, k);
}

void join_parokat_keres(const lanc& bal, const tabla& jobb, join_terv& terv) {
  // The arrays of an index made before in `terv` keep their memory for this one: memory
  // fresh from the system costs a fault per page, which a chain of steps would pay each step.
  join_terv uj;
  const auto megtart = [](auto& regi, auto& ujabb) {
    regi.clear();
    ujabb = std::move(regi);
  };
  megtart(terv.csoport_eleje, uj.csoport_eleje);
  megtart(terv.sorrend, uj.sorrend);
  megtart(terv.rekeszek, uj.rekeszek);
  megtart(terv.kulcs_szavak, uj.kulcs_szavak);
  terv = std::move(uj);
  terv.oszlopok = bal.oszlopok;
  for (std::size_t j = 0; j < jobb.oszlopok.size(); ++j) {
    const std::optional<std::size_t> talalt = bal.oszlopok.elso_helye(jobb.oszlopok[j]);
    if (!talalt) {
      terv.oszlopok.push_back(jobb.oszlopok[j]);
    } else {
      terv.bal_poz.push_back(*talalt);
      terv.jobb_poz.push_back(j);
      terv.bal_kell = std::max(terv.bal_kell, *talalt + 1);
      terv.jobb_kell = j + 1;
    }
  }
  terv.jobb_parban.assign(terv.jobb_kell, 0);
  for (std::size_t p : terv.jobb_poz) terv.jobb_parban[p] = 1;
}
