// The index: the pairs of a join, and the right rows put into hash slots by their keys (hashed
// on the workers while one thread fills the slots).
#include "join/index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>

#include "alap/szalak.h"
#include "join/kulcsok.h"

namespace {

// Row k of the rows indexed: row (*sorai)[k] of the table, or row k where every row is.
inline std::uint32_t indexelt_sor(const std::vector<std::uint32_t>* sorai, std::size_t k) {
  return sorai != nullptr ? (*sorai)[k] : static_cast<std::uint32_t>(k);
}

// The keys of a piece of the rows indexed, hashed on a worker: per row whether it holds every
// paired position (a row that lacks one matches nothing), its key's hash and, where asked
// for, its key as a word.
struct hashelt {
  std::vector<std::uint64_t> hashek, szavak;
  std::vector<char> teljes;
};

// Hashes rows [eleje, vege) of those indexed into hashek, teljes and, where asked for, szavak
// from their first element on.
void sorokat_hashel(const tabla& jobb, const join_terv& terv,
                    const std::vector<std::uint32_t>* sorai, std::size_t eleje, std::size_t vege,
                    std::uint64_t* hashek, std::uint64_t* szavak, char* teljes) {
  std::vector<std::string_view> cellak;
  for (std::size_t k = eleje; k < vege; ++k) {
    sort_bont(jobb.sorok, indexelt_sor(sorai, k), cellak);
    teljes[k - eleje] = cellak.size() >= terv.jobb_kell;
    if (!teljes[k - eleje]) continue;
    hashek[k - eleje] = kulcs_hash(cellak, terv.jobb_poz, terv.kezdet);
    if (szavak != nullptr) szavak[k - eleje] = rovid_kulcs(cellak, terv.jobb_poz);
  }
}

void darabot_hashel(const tabla& jobb, const join_terv& terv,
                    const std::vector<std::uint32_t>* sorai, std::size_t eleje, std::size_t vege,
                    bool kulcs_szavakkal, hashelt& h) {
  h.hashek.resize(vege - eleje);
  h.teljes.resize(vege - eleje);
  if (kulcs_szavakkal) h.szavak.resize(vege - eleje);
  sorokat_hashel(jobb, terv, sorai, eleje, vege, h.hashek.data(),
                 kulcs_szavakkal ? h.szavak.data() : nullptr, h.teljes.data());
}

// The groups found so far as the slots are filled. Per group kepviselo holds its first row,
// which lies anywhere in the table. Once a second row has matched it, the group's key (its
// cells joined by ',', closed by '\n') is kept in `kulcsok`, where the further rows compare
// with it: the group's bit in `tartott` is then set, and kepviselo holds the key's place
// instead.
struct toltes {
  const tabla& jobb;
  join_terv& terv;
  std::vector<std::uint32_t>& csoportja;  // per row indexed (of the part): its group
  std::vector<std::uint32_t>& kepviselo;
  std::vector<std::uint64_t>& szavak;  // per group its key as a word, while `rovid`
  std::vector<std::uint64_t> tartott;
  std::string kulcsok;
  std::vector<std::string_view> j;  // the cells of the row being placed, cut when first needed
  bool rovid;  // every key so far is short: a row compares with a group by their words alone
  std::uint64_t resz;  // the slots of a part less one: a walk goes on at the part's first slot
  std::size_t tobblet = 0;  // steps past the rows' own slots and failed comparisons so far
};

// Whether the key of row r, whose cells are t.j, is group g's: compared with the group's key
// where it is kept, else with its first row, whose key is then kept for the group's later rows.
inline bool csoport_kulcsa(toltes& t, std::uint32_t r, std::uint32_t g) {
  const std::vector<std::size_t>& poz = t.terv.jobb_poz;
  if ((t.tartott[g / 64] >> (g % 64) & 1) != 0)
    return kulcsa_egyezik(t.j, poz, t.kulcsok.data() + t.kepviselo[g],
                          t.kulcsok.data() + t.kulcsok.size());
  const bool egyezik = kulcs_egyezik(t.j, poz, sor_eleje(t.jobb.sorok, t.kepviselo[g]),
                                     szoveg_vege(t.jobb.sorok), poz);
  // Places past 32 bits are not kept; such a group's rows compare as before.
  if (egyezik && t.kulcsok.size() < 0xffffffffu - sor_szovege(t.jobb.sorok, r).size() - 1) {
    t.kepviselo[g] = static_cast<std::uint32_t>(t.kulcsok.size());
    t.tartott[g / 64] |= std::uint64_t{1} << (g % 64);
    for (std::size_t p = 0; p < poz.size(); ++p) {
      if (p > 0) t.kulcsok.push_back(',');
      t.kulcsok.append(t.j[poz[p]]);
    }
    t.kulcsok.push_back('\n');
  }
  return egyezik;
}

// Puts row k of those indexed (table row r, its key's hash h and word szo) into the group of
// its key, a new one in the first free slot when no group has it. False once t.tobblet
// passes `korlat`.
inline bool sort_berak(toltes& t, std::size_t k, std::uint32_t r, std::uint64_t h,
                       std::uint64_t szo, std::uint64_t maszk, std::uint64_t bitjei,
                       std::size_t korlat) {
  join_terv& terv = t.terv;
  bool bontva = false;  // the row's cells are needed only when a fingerprint matches
  const std::uint64_t ujjlenyomat = h & bitjei;
  for (std::uint64_t hely = h & maszk;; hely = kovetkezo_rekesz(hely, t.resz)) {
    const std::uint64_t rekesz = terv.rekeszek[hely];
    if (rekesz == 0) {
      const auto g = static_cast<std::uint32_t>(t.kepviselo.size());
      t.kepviselo.push_back(r);
      if (t.rovid) t.szavak.push_back(szo);
      if (g % 64 == 0) t.tartott.push_back(0);
      terv.rekeszek[hely] = ujjlenyomat | (g + 1ull);
      t.csoportja[k] = g;
      return true;
    }
    if (++t.tobblet > korlat) return false;
    if ((rekesz & ~0xffffffffull) != ujjlenyomat) continue;
    const auto g = static_cast<std::uint32_t>((rekesz & 0xffffffffull) - 1);
    if (t.rovid) {
      if (szo == t.szavak[g]) {
        t.csoportja[k] = g;
        return true;
      }
      ++t.tobblet;
      continue;
    }
    if (!bontva) {
      sort_bont(t.jobb.sorok, r, t.j);
      bontva = true;
    }
    if (csoport_kulcsa(t, r, g)) {
      t.csoportja[k] = g;
      return true;
    }
    ++t.tobblet;
  }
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

// The slots filled in `reszek` parts side by side, each part's rows on a worker of its own in
// the order of the rows indexed: the part of a row is the top bits of its first slot, and a
// walk along the slots stays within its part. The keys are hashed on the workers first, every
// row's place in its part's list found by counting, and the groups numbered part after part.
// Which rows make a group, and in which order, is the one-thread fill's; only the groups'
// numbers and the slots' places differ, which no caller reads. False as rekeszekbe_oszt.
bool reszekben_oszt(const tabla& jobb, join_terv& terv, const std::vector<std::uint32_t>* sorai,
                    std::vector<std::uint32_t>& csoportja, std::vector<std::uint32_t>& kepviselo,
                    std::size_t korlat, bool kulcs_szavakkal, std::size_t reszek,
                    const beallitasok& beall) {
  const std::size_t nj = sorai != nullptr ? sorai->size() : sorok_szama(jobb.sorok);
  const std::size_t meret = std::bit_ceil(std::max<std::size_t>(16 * reszek, nj * 2));
  const std::size_t resz_meret = meret / reszek;
  const int eltolas = std::countr_zero(resz_meret);
  const std::uint64_t maszk = meret - 1, bitjei = terv.ujjlenyomat_bitjei;
  terv.reszmaszk = resz_meret - 1;
  nagy_helyet_foglal(terv.rekeszek, meret);
  terv.rekeszek.resize(meret);
  const std::size_t szalak = beall.szalak;
  // Each part's slots are cleared by the worker that fills them, so that their pages are
  // touched there, not by this thread alone.
  const std::size_t darab_sorai = beall.index_darab_sorai;
  const std::size_t darabok = (nj + darab_sorai - 1) / darab_sorai;
  // Arrays that the workers fill, left uninitialised here: zeroing them on this thread would
  // cost every page's first touch before the work is shared out.
  const auto hashek = std::make_unique_for_overwrite<std::uint64_t[]>(nj);
  const auto szavak = std::make_unique_for_overwrite<std::uint64_t[]>(kulcs_szavakkal ? nj : 0);
  const auto teljes = std::make_unique_for_overwrite<char[]>(nj);
  std::vector<std::uint32_t> szamlak(darabok * reszek, 0);  // rows of piece d in part q: d * reszek + q
  std::vector<char> hosszu(darabok, 0);
  const auto resze = [&](std::uint64_t h) { return static_cast<std::size_t>((h & maszk) >> eltolas); };
  parhuzamosan(szalak, darabok, [&](std::size_t d) {
    const std::size_t eleje = d * darab_sorai, vege = std::min(nj, eleje + darab_sorai);
    sorokat_hashel(jobb, terv, sorai, eleje, vege, hashek.get() + eleje,
                   kulcs_szavakkal ? szavak.get() + eleje : nullptr, teljes.get() + eleje);
    std::uint32_t* const sz = szamlak.data() + d * reszek;
    bool h = false;
    for (std::size_t k = eleje; k < vege; ++k) {
      if (teljes[k] == 0) continue;
      ++sz[resze(hashek[k])];
      h = h || (kulcs_szavakkal && szavak[k] == hosszu_kulcs);
    }
    hosszu[d] = h;
  });
  // Every key is short, or the groups are compared by their text from the first row on, as
  // the one-thread fill ends up doing.
  const bool rovid = kulcs_szavakkal && std::find(hosszu.begin(), hosszu.end(), 1) == hosszu.end();
  // Where piece d's rows of part q go in the lists of rows by part: szamlak turned into starts.
  std::vector<std::size_t> resz_eleje(reszek + 1, 0);
  {
    std::size_t hely = 0;
    for (std::size_t q = 0; q < reszek; ++q) {
      resz_eleje[q] = hely;
      for (std::size_t d = 0; d < darabok; ++d) {
        const std::uint32_t db = szamlak[d * reszek + q];
        szamlak[d * reszek + q] = static_cast<std::uint32_t>(hely);
        hely += db;
      }
    }
    resz_eleje[reszek] = hely;
  }
  // The rows indexed part by part, each with its hash, which the fill then reads in order.
  struct listan {
    std::uint64_t hash;
    std::uint32_t k;
  };
  const std::size_t listazott = resz_eleje[reszek];
  const auto lista = std::make_unique_for_overwrite<listan[]>(listazott);
  parhuzamosan(szalak, darabok, [&](std::size_t d) {
    std::vector<std::uint32_t> hova(szamlak.begin() + static_cast<std::ptrdiff_t>(d * reszek),
                                    szamlak.begin() + static_cast<std::ptrdiff_t>((d + 1) * reszek));
    for (std::size_t k = d * darab_sorai; k < std::min(nj, (d + 1) * darab_sorai); ++k)
      if (teljes[k] != 0)
        lista[hova[resze(hashek[k])]++] = {hashek[k], static_cast<std::uint32_t>(k)};
  });
  // Per part: its groups' first rows and words, and per row of its list the group it joined.
  struct alignas(64) resz_toltese {
    std::vector<std::uint32_t> kepviselo;
    std::vector<std::uint64_t> szavak;
    std::size_t tobblet = 0;
  };
  std::vector<resz_toltese> toltesek(reszek);
  std::vector<std::uint32_t> helyi;  // per row of the lists: its group, the part's own number
  nagy_helyet_foglal(helyi, listazott);
  helyi.resize(listazott);
  parhuzamosan(szalak, reszek, [&](std::size_t q) {
    std::fill(terv.rekeszek.begin() + static_cast<std::ptrdiff_t>(q * resz_meret),
              terv.rekeszek.begin() + static_cast<std::ptrdiff_t>((q + 1) * resz_meret), 0);
    resz_toltese& rt = toltesek[q];
    std::vector<std::uint32_t> kepv;
    std::vector<std::uint64_t> szav;
    toltes t{jobb, terv, helyi, kepv, szav, {}, {}, {}, rovid, terv.reszmaszk};
    constexpr std::size_t elore = 16;
    const std::size_t eleje = resz_eleje[q], vege = resz_eleje[q + 1];
    for (std::size_t i = eleje; i < std::min(vege, eleje + elore); ++i)
      __builtin_prefetch(&terv.rekeszek[lista[i].hash & maszk], 1);
    for (std::size_t i = eleje; i < vege; ++i) {
      if (i + elore < vege) __builtin_prefetch(&terv.rekeszek[lista[i + elore].hash & maszk], 1);
      const std::uint32_t k = lista[i].k;
      if (!sort_berak(t, i, indexelt_sor(sorai, k), lista[i].hash, rovid ? szavak[k] : 0, maszk,
                      bitjei, korlat))
        break;
    }
    rt.kepviselo = std::move(kepv);
    rt.szavak = std::move(szav);
    rt.tobblet = t.tobblet;
  });
  std::size_t tobblet = 0;
  for (const resz_toltese& rt : toltesek) tobblet += rt.tobblet;
  if (tobblet > korlat) return false;
  // The groups numbered part after part: each part's own numbers moved on by the groups of
  // the parts before it, in its slots and in its rows.
  std::vector<std::uint32_t> csoport_eltolas(reszek + 1, 0);
  for (std::size_t q = 0; q < reszek; ++q)
    csoport_eltolas[q + 1] =
        csoport_eltolas[q] + static_cast<std::uint32_t>(toltesek[q].kepviselo.size());
  kepviselo.resize(csoport_eltolas[reszek]);
  terv.kulcs_szavak.clear();
  if (rovid) terv.kulcs_szavak.resize(csoport_eltolas[reszek]);
  parhuzamosan(szalak, reszek, [&](std::size_t q) {
    const std::uint32_t el = csoport_eltolas[q];
    for (std::size_t h = q * resz_meret; h < (q + 1) * resz_meret; ++h)
      if (terv.rekeszek[h] != 0) terv.rekeszek[h] += el;
    std::copy(toltesek[q].kepviselo.begin(), toltesek[q].kepviselo.end(), kepviselo.begin() + el);
    if (rovid)
      std::copy(toltesek[q].szavak.begin(), toltesek[q].szavak.end(),
                terv.kulcs_szavak.begin() + el);
    for (std::size_t i = resz_eleje[q]; i < resz_eleje[q + 1]; ++i) helyi[i] += el;
  });
  nagy_helyet_foglal(csoportja, nj + 1);
  csoportja.resize(nj);
  parhuzamosan(szalak, darabok, [&](std::size_t d) {
    std::vector<std::uint32_t> honnan(szamlak.begin() + static_cast<std::ptrdiff_t>(d * reszek),
                                      szamlak.begin() + static_cast<std::ptrdiff_t>((d + 1) * reszek));
    for (std::size_t k = d * darab_sorai; k < std::min(nj, (d + 1) * darab_sorai); ++k)
      csoportja[k] = teljes[k] != 0 ? helyi[honnan[resze(hashek[k])]++] : nincs_csoport;
  });
  return true;
}

// The parts the slots of `nj` rows are filled in: several where more than four workers share
// the fill and the rows are many, else one, on this thread.
std::size_t index_reszei(std::size_t nj, const beallitasok& beall) {
  if (beall.index_reszei > 0) return beall.index_reszei;
  return szalak_szama(beall.szalak) > 4 && nj >= (std::size_t{1} << 16) ? 64 : 1;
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
