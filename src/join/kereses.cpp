// The lookups: each left row's key hashed and found in the slots a batch at a time, the loads
// of a batch's slot, group, rows and texts overlapping, and the matches handed on in order.
#include "join/kereses.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "alap/szalak.h"
#include "join/kulcsok.h"

namespace {

// Reads a byte only so that its line is on its way into the cache. For the rows of a chain,
// scattered over its tables, such loads (which do not wait on each other, so many are in
// flight at once) were measured to gain where a prefetch instruction gained nothing.
inline void erint(const char* p) {
  const char c = *p;
  asm volatile("" : : "r"(c));
}

constexpr std::size_t csomag = 16;  // the left rows whose lookups go through their steps together

// A chain's rows lie scattered over its tables: the row starts (or, with `szoveget`, the
// texts) of chain rows [tol, tol + csomag) below nb are asked for ahead of their use.
inline void lanc_sorait_elohozza(const lanc& bal, std::size_t tol, std::size_t nb,
                                 bool szoveget) {
  const std::size_t tablak = bal.tablak.size();
  if (tablak == 1) return;
  for (std::size_t l = tol; l < std::min(nb, tol + csomag); ++l) {
    for (std::size_t t = 0; t < tablak; ++t) {
      const sortar& st = bal.tablak[t]->sorok;
      const std::uint32_t sor = bal.sorszamok[l * tablak + t];
      if (szoveget)
        erint(st.tar->data() + st.kezdet[sor]);
      else
        __builtin_prefetch(&st.kezdet[sor]);
    }
  }
}

// Without pairs every left row [eleje, nb) matches every right row.
inline void mindet_kiadja(const lanc& bal, std::span<const std::uint32_t> mind,
                          const join_kiado& kiad, std::size_t eleje, std::size_t nb,
                          bool kulcsig) {
  std::vector<std::string_view> b;
  for (std::size_t l = eleje; l < nb; ++l) {
    if (kulcsig) {
      b.clear();
    } else {
      lanc_cellai(bal, l, b);
    }
    if (!kiad(l, mind, b)) return;
  }
}

}  // namespace

void join_bejar(const lanc& bal, const tabla& jobb, const join_terv& terv, const join_kiado& kiad,
                std::size_t eleje, std::size_t vege, bal_cellai cellai) {
  kulcsonkent_bejar(bal, jobb, terv, terv.bal_poz, terv.bal_kell, kiad, eleje, vege, cellai);
}

void kulcsonkent_bejar(const lanc& bal, const tabla& jobb, const join_terv& terv,
                       const std::vector<std::size_t>& bal_poz, std::size_t bal_kell,
                       const join_kiado& kiad, std::size_t eleje, std::size_t vege,
                       bal_cellai cellai) {
  const bool kulcsig = cellai == bal_cellai::kulcsig;
  const std::size_t nb = std::min(bal.sorok, vege);
  // The rows by their numbers, or by their starts once sorrend_helyekre has run.
  const std::vector<std::uint32_t>& sorai = kiadott_sorok(terv);
  const bool helyekkel = !terv.sorrend_helyei.empty();
  if (sorai.empty()) return;
  if (bal_poz.empty()) {
    mindet_kiadja(bal, sorai, kiad, eleje, nb, kulcsig);
    return;
  }
  const std::uint64_t maszk = terv.rekeszek.size() - 1, resz = terv.reszmaszk;
  const std::uint64_t bitjei = terv.ujjlenyomat_bitjei;
  const bool rovid = !terv.kulcs_szavak.empty();
  const std::uint32_t* const sorrend = sorai.data();
  const std::uint64_t* const kezdet = jobb.sorok.kezdet.data();
  // The right rows' text: the table's, or where their starts are handed out, the text that
  // they are starts in.
  const std::string_view jobb_sz = helyekkel ? jobb_szovege(jobb, terv) : *jobb.sorok.tar;
  const char* const szoveg = jobb_sz.data();
  const char* const szoveg_v = jobb_sz.data() + jobb_sz.size();
  // The lookups of a batch of left rows go through their steps together (slot, group, row,
  // its text), prefetching for the next step: one lookup alone would wait on memory at each.
  struct kereses {
    std::size_t sor;
    std::uint64_t hash, szo;  // szo: the key as rovid_kulcs gives it, when the index has words
    std::uint32_t eleje, vege;  // the group whose fingerprint the first match had
  };
  kereses k[csomag];
  std::vector<std::string_view> cellak[csomag];  // of the batch's rows, cut once
  // The chain rows' starts are fetched two batches ahead and their texts one batch ahead.
  lanc_sorait_elohozza(bal, eleje, nb, false);
  lanc_sorait_elohozza(bal, eleje + csomag, nb, false);
  lanc_sorait_elohozza(bal, eleje, nb, true);
  for (std::size_t elso = eleje; elso < nb; elso += csomag) {
    lanc_sorait_elohozza(bal, elso + 2 * csomag, nb, false);
    lanc_sorait_elohozza(bal, elso + csomag, nb, true);
    std::size_t db = 0;
    for (std::size_t l = elso; l < std::min(nb, elso + csomag); ++l) {
      std::vector<std::string_view>& b = cellak[db];
      if (kulcsig) {
        lanc_cellai_elejen(bal, l, bal_kell, b);
      } else {
        lanc_cellai(bal, l, b);
      }
      if (b.size() < bal_kell) continue;
      // Every group's key is short: a longer key matches none.
      const std::uint64_t szo = rovid ? rovid_kulcs(b, bal_poz) : 0;
      if (szo == hosszu_kulcs) continue;
      const std::uint64_t h = kulcs_hash(b, bal_poz, terv.kezdet);
      __builtin_prefetch(&terv.rekeszek[h & maszk]);
      k[db++] = {l, h, szo, 0, 0};
    }
    std::uint32_t csoport[csomag];
    for (std::size_t i = 0; i < db; ++i) {
      csoport[i] = nincs_csoport;
      for (std::uint64_t r = k[i].hash & maszk;; r = kovetkezo_rekesz(r, resz)) {
        const std::uint64_t rekesz = terv.rekeszek[r];
        if (rekesz == 0) break;
        if ((rekesz & ~0xffffffffull) != (k[i].hash & bitjei)) continue;
        csoport[i] = static_cast<std::uint32_t>((rekesz & 0xffffffffull) - 1);
        __builtin_prefetch(&terv.csoport_eleje[csoport[i]]);
        if (rovid) __builtin_prefetch(&terv.kulcs_szavak[csoport[i]]);
        break;
      }
    }
    for (std::size_t i = 0; i < db; ++i) {
      if (csoport[i] == nincs_csoport) continue;
      k[i].eleje = terv.csoport_eleje[csoport[i]];
      k[i].vege = terv.csoport_eleje[csoport[i] + 1];
      __builtin_prefetch(&sorrend[k[i].eleje]);
    }
    // With the keys as words the right rows' text is not read here: a chain's step takes
    // only their numbers.
    if (!rovid) {
      if (!helyekkel)
        for (std::size_t i = 0; i < db; ++i)
          for (std::uint32_t e = k[i].eleje; e < k[i].vege && e < k[i].eleje + csomag; ++e)
            __builtin_prefetch(&kezdet[sorrend[e]]);
      for (std::size_t i = 0; i < db; ++i)
        for (std::uint32_t e = k[i].eleje; e < k[i].vege && e < k[i].eleje + csomag; ++e)
          __builtin_prefetch(helyekkel ? szoveg + sorrend[e] : szoveg + kezdet[sorrend[e]]);
    }
    for (std::size_t i = 0; i < db; ++i) {
      if (csoport[i] == nincs_csoport) continue;
      const std::vector<std::string_view>& b = cellak[i];
      const std::uint64_t h = k[i].hash;
      const std::uint64_t ujjlenyomat = h & bitjei;
      for (std::uint64_t r = h & maszk;; r = kovetkezo_rekesz(r, resz)) {
        const std::uint64_t rekesz = terv.rekeszek[r];
        if (rekesz == 0) break;
        if ((rekesz & ~0xffffffffull) != ujjlenyomat) continue;
        const std::size_t g = (rekesz & 0xffffffffull) - 1;
        const std::uint32_t elso_r = terv.csoport_eleje[g], utan_r = terv.csoport_eleje[g + 1];
        if (rovid ? k[i].szo != terv.kulcs_szavak[g]
                  : !kulcs_egyezik(b, bal_poz,
                                   helyekkel ? szoveg + sorrend[elso_r]
                                             : szoveg + kezdet[sorrend[elso_r]],
                                   szoveg_v, terv.jobb_poz))
          continue;
        if (!kiad(k[i].sor, std::span<const std::uint32_t>(sorrend + elso_r, utan_r - elso_r), b))
          return;
        break;
      }
    }
  }
}

namespace {

// Copies the rows of sorrend into terv.csoportok_szovege in that order and turns sorrend into
// their starts there; false, with nothing changed, where the copy would pass 4 GiB. Each
// piece copies its rows into a text of its own, fetching them from memory a few rows ahead,
// as they lie anywhere in the table; the pieces are then put side by side.
bool csoportonkent_masol(const tabla& jobb, join_terv& terv, std::size_t darab_sorai,
                         std::size_t szalak) {
  const std::size_t n = terv.sorrend.size();
  const std::size_t darabok = (n + darab_sorai - 1) / darab_sorai;
  const std::uint64_t* const kezdet = jobb.sorok.kezdet.data();
  const char* const szoveg = jobb.sorok.tar->data();
  std::vector<std::string> reszek(darabok);
  std::vector<std::uint32_t> uj(n);
  std::atomic<bool> tul_hosszu = false;
  parhuzamosan(szalak, darabok, [&](std::size_t d) {
    constexpr std::size_t elore = 16;
    const std::size_t eleje = d * darab_sorai, vege = std::min(n, eleje + darab_sorai);
    std::string ki;  // moved in at the end: the pieces' texts share cache lines
    for (std::size_t e = eleje; e < vege; ++e) {
      if (e + 2 * elore < vege) __builtin_prefetch(&kezdet[terv.sorrend[e + 2 * elore]]);
      if (e + elore < vege) __builtin_prefetch(szoveg + kezdet[terv.sorrend[e + elore]]);
      const std::string_view sor = sor_szovege(jobb.sorok, terv.sorrend[e]);
      if (ki.size() >= 0xffffffffu) {
        tul_hosszu = true;
        return;
      }
      uj[e] = static_cast<std::uint32_t>(ki.size());
      ki.append(sor);
      ki.push_back('\n');
    }
    reszek[d] = std::move(ki);
  });
  std::vector<std::uint64_t> hely(darabok + 1, 0);
  for (std::size_t d = 0; d < darabok; ++d) hely[d + 1] = hely[d] + reszek[d].size();
  if (tul_hosszu || hely[darabok] >= 0xffffffffu) return false;
  std::string& ki = terv.csoportok_szovege;
  ki.reserve(hely[darabok]);
  nagy_lapokat_ker(ki.data(), hely[darabok]);
  ki.resize(hely[darabok]);
  parhuzamosan(szalak, darabok, [&](std::size_t d) {
    std::memcpy(ki.data() + hely[d], reszek[d].data(), reszek[d].size());
    std::string().swap(reszek[d]);
    const auto eltolas = static_cast<std::uint32_t>(hely[d]);
    for (std::size_t e = d * darab_sorai; e < std::min(n, (d + 1) * darab_sorai); ++e)
      terv.sorrend[e] = uj[e] + eltolas;
  });
  return true;
}

}  // namespace

void sorrend_helyekre(const tabla& jobb, join_terv& terv, const beallitasok& beall,
                      bool csoportonkent) {
  if (!terv.sorrend_helyei.empty()) return;
  const std::size_t darab_sorai = beall.index_darab_sorai;
  if (!csoportonkent || !csoportonkent_masol(jobb, terv, darab_sorai, beall.szalak)) {
    if (jobb.sorok.tar->size() >= 0xffffffffu) return;
    const std::uint64_t* const kezdet = jobb.sorok.kezdet.data();
    const std::size_t n = terv.sorrend.size();
    const std::size_t darabok = (n + darab_sorai - 1) / darab_sorai;
    parhuzamosan(beall.szalak, darabok, [&](std::size_t d) {
      for (std::size_t e = d * darab_sorai; e < std::min(n, (d + 1) * darab_sorai); ++e)
        terv.sorrend[e] = static_cast<std::uint32_t>(kezdet[terv.sorrend[e]]);
    });
  }
  terv.sorrend_helyei = std::move(terv.sorrend);
  terv.sorrend.clear();
}

bool jobb_sorai_ismetlodnek(std::size_t bal_sorai, const join_terv& terv) {
  const std::size_t csoportok = terv.csoport_eleje.empty() ? 0 : terv.csoport_eleje.size() - 1;
  return bal_sorai > 2 * csoportok;
}

void join_sort_epit(const std::vector<std::string_view>& bal,
                    const std::vector<std::string_view>& jobb, const join_terv& terv,
                    std::vector<std::string_view>& ki) {
  ki.assign(bal.begin(), bal.end());
  for (std::size_t p = 0; p < jobb.size(); ++p)
    if (!parban_all(terv.jobb_parban, p)) ki.push_back(jobb[p]);
}
