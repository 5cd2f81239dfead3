#pragma once
// Putting the rows of an index's right table into its slots, shared by the fill on one thread
// and the fill in parts on the workers: a row's key hashed, and the row put into the group of
// its key, a new one where no group has it yet.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "alap/tabla.h"
#include "join/index.h"
#include "join/kulcsok.h"

namespace rekeszbe {

// Row k of the rows indexed: row (*sorai)[k] of the table, or row k where every row is.
inline std::uint32_t indexelt_sor(const std::vector<std::uint32_t>* sorai, std::size_t k) {
  return sorai != nullptr ? (*sorai)[k] : static_cast<std::uint32_t>(k);
}

// Hashes rows [eleje, vege) of those indexed into hashek, teljes and, where asked for, szavak
// from their first element on.
inline void sorokat_hashel(const tabla& jobb, const join_terv& terv,
                           const std::vector<std::uint32_t>* sorai, std::size_t eleje,
                           std::size_t vege, std::uint64_t* hashek, std::uint64_t* szavak,
                           char* teljes) {
  std::vector<std::string_view> cellak;
  for (std::size_t k = eleje; k < vege; ++k) {
    sort_bont(jobb.sorok, indexelt_sor(sorai, k), cellak);
    teljes[k - eleje] = cellak.size() >= terv.jobb_kell;
    if (!teljes[k - eleje]) continue;
    hashek[k - eleje] = kulcs_hash(cellak, terv.jobb_poz, terv.kezdet);
    if (szavak != nullptr) szavak[k - eleje] = rovid_kulcs(cellak, terv.jobb_poz);
  }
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

}  // namespace rekeszbe
