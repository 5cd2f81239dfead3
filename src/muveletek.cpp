#include "muveletek.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace {

constexpr std::uint32_t nincs = 0xffffffffu;

std::uint64_t kever(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ull;
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ull;
  x ^= x >> 32;
  return x;
}

std::uint64_t cella_hash(std::string_view c, std::uint64_t h) {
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

std::uint64_t kulcs_hash(const std::vector<std::string_view>& cellak,
                         const std::vector<std::size_t>& poz) {
  std::uint64_t h = 0;
  for (std::size_t p : poz) h = cella_hash(cellak[p], h);
  return kever(h);
}

// True when cellak[cellak_poz[k]] equals cell sor_poz[k] of the stored row for every k. The
// row must hold every such cell, and sor_poz must grow: one walk along the row then reaches
// them all, however wide the row.
bool kulcs_egyezik(const std::vector<std::string_view>& cellak,
                   const std::vector<std::size_t>& cellak_poz, std::string_view sor,
                   const std::vector<std::size_t>& sor_poz) {
  const char* p = sor.data();
  const char* const vege = p + sor.size();
  std::size_t poz = 0;
  for (std::size_t k = 0; k < sor_poz.size(); ++k) {
    for (; poz < sor_poz[k]; ++poz)
      p = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(vege - p))) + 1;
    const void* v = std::memchr(p, ',', static_cast<std::size_t>(vege - p));
    const char* const cella_vege = v ? static_cast<const char*>(v) : vege;
    if (cellak[cellak_poz[k]] != std::string_view(p, static_cast<std::size_t>(cella_vege - p)))
      return false;
  }
  return true;
}

enum class proba { kulonbozik, egyezik, rovid_bal, rovid_jobb };

// The nested scan's test of one combination, pair by pair, stopping at the first difference.
proba parokat_probal(const std::vector<std::string_view>& b, const std::vector<std::string_view>& j,
                     const join_terv& terv) {
  for (std::size_t k = 0; k < terv.bal_poz.size(); ++k) {
    if (terv.bal_poz[k] >= b.size()) return proba::rovid_bal;
    if (terv.jobb_poz[k] >= j.size()) return proba::rovid_jobb;
    if (b[terv.bal_poz[k]] != j[terv.jobb_poz[k]]) return proba::kulonbozik;
  }
  return proba::egyezik;
}

// Rows too short for a paired position can never match (the test would have to read the
// missing cell), but they can fail. Only they are compared one by one.
std::optional<rovid_sor> rovid_sort_keres(const lanc& bal, const tabla& jobb,
                                          const join_terv& terv) {
  const std::size_t nb = bal.sorok, nj = sorok_szama(jobb.sorok);
  std::vector<std::string_view> b, j;
  std::vector<std::uint32_t> rovid_jobbak;
  if (jobb.sorok.legrovidebb < terv.jobb_kell) {
    for (std::size_t r = 0; r < nj; ++r) {
      cellakra_bont(sor_szovege(jobb.sorok, r), j);
      if (j.size() < terv.jobb_kell) rovid_jobbak.push_back(static_cast<std::uint32_t>(r));
    }
  }
  const bool van_rovid_bal = bal.legrovidebb < terv.bal_kell;
  if (!van_rovid_bal && rovid_jobbak.empty()) return std::nullopt;
  for (std::size_t l = 0; l < nb; ++l) {
    lanc_cellai(bal, l, b);
    const bool minden_jobb = b.size() < terv.bal_kell;
    const std::size_t darab = minden_jobb ? nj : rovid_jobbak.size();
    for (std::size_t i = 0; i < darab; ++i) {
      const std::size_t r = minden_jobb ? i : rovid_jobbak[i];
      cellakra_bont(sor_szovege(jobb.sorok, r), j);
      switch (parokat_probal(b, j, terv)) {
        case proba::rovid_bal: return rovid_sor{true, l};
        case proba::rovid_jobb: return rovid_sor{false, r};
        default: break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

void join_indexel(const tabla& jobb, join_terv& terv, const std::vector<std::uint32_t>* sorai) {
  // Row k of those indexed is row sora(k) of the table.
  const std::size_t nj = sorai != nullptr ? sorai->size() : sorok_szama(jobb.sorok);
  const auto sora = [&](std::size_t k) {
    return sorai != nullptr ? (*sorai)[k] : static_cast<std::uint32_t>(k);
  };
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
  const std::size_t meret = std::bit_ceil(std::max<std::size_t>(16, nj * 2));
  const std::uint64_t maszk = meret - 1;
  terv.rekeszek.reserve(meret);
  nagy_lapokat_ker(terv.rekeszek.data(), meret * sizeof(std::uint64_t));
  terv.rekeszek.assign(meret, 0);
  std::vector<std::uint32_t> csoportja;
  csoportja.reserve(nj);
  nagy_lapokat_ker(csoportja.data(), nj * sizeof(std::uint32_t));
  csoportja.assign(nj, nincs);
  std::vector<std::uint32_t> kepviselo;  // the first row of each group
  std::vector<std::string_view> j;
  // Hashed a batch ahead, so that the slots of a batch are fetched from memory together.
  constexpr std::size_t csomag = 16;
  std::uint64_t hashek[csomag];
  bool teljes[csomag];  // the row holds every paired position
  for (std::size_t k = 0; k < nj; ++k) {
    if (k % csomag == 0) {
      for (std::size_t i = k; i < std::min(nj, k + csomag); ++i) {
        cellakra_bont(sor_szovege(jobb.sorok, sora(i)), j);
        teljes[i - k] = j.size() >= terv.jobb_kell;
        if (!teljes[i - k]) continue;
        hashek[i - k] = kulcs_hash(j, terv.jobb_poz);
        __builtin_prefetch(&terv.rekeszek[hashek[i - k] & maszk], 1);
      }
    }
    if (!teljes[k % csomag]) continue;
    const std::uint32_t r = sora(k);
    bool bontva = false;  // the row's cells are needed only when a fingerprint matches
    const std::uint64_t h = hashek[k % csomag];
    const std::uint64_t ujjlenyomat = h & ~0xffffffffull;
    for (std::uint64_t i = h & maszk;; i = (i + 1) & maszk) {
      const std::uint64_t rekesz = terv.rekeszek[i];
      if (rekesz == 0) {
        const auto g = static_cast<std::uint32_t>(kepviselo.size());
        kepviselo.push_back(r);
        terv.rekeszek[i] = ujjlenyomat | (g + 1ull);
        csoportja[k] = g;
        break;
      }
      if ((rekesz & ~0xffffffffull) != ujjlenyomat) continue;
      const auto g = static_cast<std::uint32_t>((rekesz & 0xffffffffull) - 1);
      if (!bontva) {
        cellakra_bont(sor_szovege(jobb.sorok, r), j);
        bontva = true;
      }
      const bool egyezik = kulcs_egyezik(j, terv.jobb_poz, sor_szovege(jobb.sorok, kepviselo[g]),
                                         terv.jobb_poz);
      if (egyezik) {
        csoportja[k] = g;
        break;
      }
    }
  }
  // Counting sort by group keeps each group's rows in right-row order.
  terv.csoport_eleje.assign(kepviselo.size() + 1, 0);
  for (std::uint32_t g : csoportja)
    if (g != nincs) ++terv.csoport_eleje[g + 1];
  for (std::size_t g = 1; g < terv.csoport_eleje.size(); ++g)
    terv.csoport_eleje[g] += terv.csoport_eleje[g - 1];
  terv.sorrend.resize(terv.csoport_eleje.back());
  std::vector<std::uint32_t> hova(terv.csoport_eleje.begin(), terv.csoport_eleje.end() - 1);
  for (std::size_t k = 0; k < nj; ++k)
    if (csoportja[k] != nincs) terv.sorrend[hova[csoportja[k]]++] = sora(k);
}

void join_parokat_keres(const lanc& bal, const tabla& jobb, join_terv& terv) {
  terv = join_terv{};
  terv.oszlopok = bal.oszlopok;
  std::unordered_map<std::string_view, std::size_t> elso_bal;
  elso_bal.reserve(bal.oszlopok.size());
  for (std::size_t i = 0; i < bal.oszlopok.size(); ++i) elso_bal.try_emplace(bal.oszlopok[i], i);
  for (std::size_t j = 0; j < jobb.oszlopok.size(); ++j) {
    const auto talalt = elso_bal.find(jobb.oszlopok[j]);
    if (talalt == elso_bal.end()) {
      terv.oszlopok.push_back(jobb.oszlopok[j]);
    } else {
      terv.bal_poz.push_back(talalt->second);
      terv.jobb_poz.push_back(j);
      terv.bal_kell = std::max(terv.bal_kell, talalt->second + 1);
      terv.jobb_kell = j + 1;
    }
  }
  terv.jobb_parban.assign(terv.jobb_kell, 0);
  for (std::size_t p : terv.jobb_poz) terv.jobb_parban[p] = 1;
}

std::optional<rovid_sor> join_elokeszit(const lanc& bal, const tabla& jobb, join_terv& terv) {
  join_parokat_keres(bal, jobb, terv);
  if (bal.sorok == 0 || sorok_szama(jobb.sorok) == 0) return std::nullopt;
  if (!terv.bal_poz.empty())
    if (std::optional<rovid_sor> h = rovid_sort_keres(bal, jobb, terv)) return h;
  join_indexel(jobb, terv, nullptr);
  return std::nullopt;
}

void join_bejar(const lanc& bal, const tabla& jobb, const join_terv& terv,
                const join_kiado& kiad) {
  const std::size_t nb = bal.sorok;
  if (terv.sorrend.empty()) return;
  if (terv.bal_poz.empty()) {
    const std::span<const std::uint32_t> mind(terv.sorrend);
    std::vector<std::string_view> b;
    for (std::size_t l = 0; l < nb; ++l) {
      lanc_cellai(bal, l, b);
      if (!kiad(l, mind, b)) return;
    }
    return;
  }
  const std::uint64_t maszk = terv.rekeszek.size() - 1;
  const std::uint64_t* const kezdet = jobb.sorok.kezdet.data();
  const char* const szoveg = jobb.sorok.tar->data();
  // The lookups of a batch of left rows go through their steps together (slot, group, row,
  // its text), prefetching for the next step: one lookup alone would wait on memory at each.
  constexpr std::size_t csomag = 16;
  struct kereses {
    std::size_t sor;
    std::uint64_t hash;
    std::uint32_t eleje, vege;  // the group whose fingerprint the first match had
  };
  kereses k[csomag];
  std::vector<std::string_view> cellak[csomag];  // of the batch's rows, cut once
  // A chain's rows lie scattered over its tables: their row starts are fetched two batches
  // ahead and their texts one batch ahead.
  const std::size_t tablak = bal.tablak.size();
  const auto elore = [&](std::size_t eleje, bool szoveget) {
    if (tablak == 1) return;
    for (std::size_t l = eleje; l < std::min(nb, eleje + csomag); ++l) {
      for (std::size_t t = 0; t < tablak; ++t) {
        const sortar& st = bal.tablak[t]->sorok;
        const std::uint32_t sor = bal.sorszamok[l * tablak + t];
        if (szoveget) __builtin_prefetch(st.tar->data() + st.kezdet[sor]);
        else __builtin_prefetch(&st.kezdet[sor]);
      }
    }
  };
  elore(0, false);
  elore(csomag, false);
  elore(0, true);
  for (std::size_t elso = 0; elso < nb; elso += csomag) {
    elore(elso + 2 * csomag, false);
    elore(elso + csomag, true);
    std::size_t db = 0;
    for (std::size_t l = elso; l < std::min(nb, elso + csomag); ++l) {
      std::vector<std::string_view>& b = cellak[db];
      lanc_cellai(bal, l, b);
      if (b.size() < terv.bal_kell) continue;
      const std::uint64_t h = kulcs_hash(b, terv.bal_poz);
      __builtin_prefetch(&terv.rekeszek[h & maszk]);
      k[db++] = {l, h, 0, 0};
    }
    std::uint32_t csoport[csomag];
    for (std::size_t i = 0; i < db; ++i) {
      csoport[i] = nincs;
      for (std::uint64_t r = k[i].hash & maszk;; r = (r + 1) & maszk) {
        const std::uint64_t rekesz = terv.rekeszek[r];
        if (rekesz == 0) break;
        if ((rekesz & ~0xffffffffull) != (k[i].hash & ~0xffffffffull)) continue;
        csoport[i] = static_cast<std::uint32_t>((rekesz & 0xffffffffull) - 1);
        __builtin_prefetch(&terv.csoport_eleje[csoport[i]]);
        break;
      }
    }
    for (std::size_t i = 0; i < db; ++i) {
      if (csoport[i] == nincs) continue;
      k[i].eleje = terv.csoport_eleje[csoport[i]];
      k[i].vege = terv.csoport_eleje[csoport[i] + 1];
      __builtin_prefetch(&terv.sorrend[k[i].eleje]);
    }
    for (std::size_t i = 0; i < db; ++i)
      for (std::uint32_t e = k[i].eleje; e < k[i].vege && e < k[i].eleje + csomag; ++e)
        __builtin_prefetch(&kezdet[terv.sorrend[e]]);
    for (std::size_t i = 0; i < db; ++i)
      for (std::uint32_t e = k[i].eleje; e < k[i].vege && e < k[i].eleje + csomag; ++e)
        __builtin_prefetch(szoveg + kezdet[terv.sorrend[e]]);
    for (std::size_t i = 0; i < db; ++i) {
      if (csoport[i] == nincs) continue;
      const std::vector<std::string_view>& b = cellak[i];
      const std::uint64_t h = k[i].hash;
      const std::uint64_t ujjlenyomat = h & ~0xffffffffull;
      for (std::uint64_t r = h & maszk;; r = (r + 1) & maszk) {
        const std::uint64_t rekesz = terv.rekeszek[r];
        if (rekesz == 0) break;
        if ((rekesz & ~0xffffffffull) != ujjlenyomat) continue;
        const std::size_t g = (rekesz & 0xffffffffull) - 1;
        const std::uint32_t eleje = terv.csoport_eleje[g], vege = terv.csoport_eleje[g + 1];
        if (!kulcs_egyezik(b, terv.bal_poz, sor_szovege(jobb.sorok, terv.sorrend[eleje]),
                           terv.jobb_poz))
          continue;
        if (!kiad(k[i].sor,
                  std::span<const std::uint32_t>(terv.sorrend.data() + eleje, vege - eleje), b))
          return;
        break;
      }
    }
  }
}

void join_sort_epit(const std::vector<std::string_view>& bal,
                    const std::vector<std::string_view>& jobb, const join_terv& terv,
                    std::vector<std::string_view>& ki) {
  ki.assign(bal.begin(), bal.end());
  for (std::size_t p = 0; p < jobb.size(); ++p)
    if (p >= terv.jobb_parban.size() || !terv.jobb_parban[p]) ki.push_back(jobb[p]);
}

std::uint64_t join_sor_helye(const lanc& bal, std::size_t bal_sor, std::size_t bal_cellak,
                             const tabla& jobb, std::size_t jobb_sor, std::size_t jobb_cellak) {
  if (bal_cellak >= bal.oszlopok.size() && jobb_cellak < jobb.oszlopok.size())
    if (const std::uint64_t hely = sor_helye(jobb.sorok, jobb_sor)) return hely;
  return lanc_sor_helye(bal, bal_sor);
}

lanc lanc_tablabol(const tabla& t, bool bemeneti) {
  lanc l;
  l.bemeneti = bemeneti;
  l.tablak = {&t};
  l.sorok = sorok_szama(t.sorok);
  l.oszlopok = t.oszlopok;
  l.legrovidebb = t.sorok.legrovidebb;
  return l;
}

lanc lanc_soraibol(const tabla& t, std::vector<std::uint32_t> sorai) {
  lanc l = lanc_tablabol(t);
  l.sorok = sorai.size();
  l.sorszamok = std::move(sorai);
  return l;
}

namespace {

// Appends the cells of a stored row, leaving out the positions marked in `kihagy`.
void cellakat_hozzafuz(std::string_view sor, const std::vector<char>& kihagy,
                       std::vector<std::string_view>& cellak) {
  const char* p = sor.data();
  const char* const vege = p + sor.size();
  for (std::size_t poz = 0;; ++poz) {
    const char* cella_vege = elso_ilyen(p, vege, ',');
    if (poz >= kihagy.size() || !kihagy[poz])
      cellak.emplace_back(p, static_cast<std::size_t>(cella_vege - p));
    if (cella_vege == vege) return;
    p = cella_vege + 1;
  }
}

std::size_t cellak_szama(std::string_view sor) {
  return 1 + static_cast<std::size_t>(std::count(sor.begin(), sor.end(), ','));
}

}  // namespace

void lanc_cellai(const lanc& l, std::size_t sor, std::vector<std::string_view>& cellak) {
  const std::size_t db = l.tablak.size();
  if (db == 1) {
    cellakra_bont(sor_szovege(l.tablak[0]->sorok, l.sorszamok.empty() ? sor : l.sorszamok[sor]),
                  cellak);
    return;
  }
  const std::uint32_t* szamok = l.sorszamok.data() + sor * db;
  cellakra_bont(sor_szovege(l.tablak[0]->sorok, szamok[0]), cellak);
  for (std::size_t t = 1; t < db; ++t)
    cellakat_hozzafuz(sor_szovege(l.tablak[t]->sorok, szamok[t]), l.parban[t - 1], cellak);
}

std::uint64_t lanc_sor_helye(const lanc& l, std::size_t sor) {
  const std::size_t db = l.tablak.size();
  if (db == 1) return sor_helye(l.tablak[0]->sorok, l.sorszamok.empty() ? sor : l.sorszamok[sor]);
  const std::uint32_t* szamok = l.sorszamok.data() + sor * db;
  for (std::size_t t = 0; t < db; ++t) {
    const tabla& tb = *l.tablak[t];
    if (cellak_szama(sor_szovege(tb.sorok, szamok[t])) < tb.oszlopok.size())
      if (const std::uint64_t hely = sor_helye(tb.sorok, szamok[t])) return hely;
  }
  return sor_helye(l.tablak[0]->sorok, szamok[0]);
}

tabla lancot_tablava(const lanc& l) {
  tabla t;
  t.oszlopok = l.oszlopok;
  const bool helyek_kellenek = l.legrovidebb < l.oszlopok.size();
  std::vector<std::string_view> cellak;
  for (std::size_t i = 0; i < l.sorok; ++i) {
    lanc_cellai(l, i, cellak);
    sor_hozzaad(t.sorok, cellak, helyek_kellenek ? lanc_sor_helye(l, i) : 0);
  }
  return t;
}

lanc lancot_bovit(const lanc& bal, const tabla& jobb, const join_terv& terv) {
  lanc uj;
  uj.bemeneti = bal.bemeneti;
  uj.tablak = bal.tablak;
  uj.tablak.push_back(&jobb);
  uj.parban = bal.parban;
  uj.parban.push_back(terv.jobb_parban);
  uj.oszlopok = terv.oszlopok;
  const std::size_t db = bal.tablak.size();
  join_bejar(bal, jobb, terv, [&](std::size_t l, std::span<const std::uint32_t> jobbak,
                                  const std::vector<std::string_view>&) {
    for (const std::uint32_t r : jobbak) {
      if (bal.sorszamok.empty()) {
        uj.sorszamok.push_back(static_cast<std::uint32_t>(l));
      } else {
        uj.sorszamok.insert(uj.sorszamok.end(), bal.sorszamok.begin() + static_cast<std::ptrdiff_t>(l * db),
                            bal.sorszamok.begin() + static_cast<std::ptrdiff_t>((l + 1) * db));
      }
      uj.sorszamok.push_back(r);
      ++uj.sorok;
    }
    return true;
  });
  // Rows no shorter than their headers make rows no shorter than the chain's columns; only
  // otherwise are the rows counted.
  bool teljesek = true;
  for (const tabla* t : uj.tablak) teljesek = teljesek && t->sorok.legrovidebb >= t->oszlopok.size();
  if (teljesek) {
    uj.legrovidebb = uj.oszlopok.size();
  } else {
    std::vector<std::string_view> cellak;
    for (std::size_t i = 0; i < uj.sorok; ++i) {
      lanc_cellai(uj, i, cellak);
      uj.legrovidebb = std::min(uj.legrovidebb, cellak.size());
    }
  }
  return uj;
}

join_eredmeny join(const tabla& bal_tabla, const tabla& jobb) {
  const lanc bal = lanc_tablabol(bal_tabla);
  join_eredmeny e;
  join_terv terv;
  if ((e.hiba = join_elokeszit(bal, jobb, terv))) return e;
  e.eredmeny.oszlopok = terv.oszlopok;
  // A row's input line only serves the message about a short row. When no operand row is
  // shorter than its header, no result row is either, and the lines are not kept.
  const bool helyek_kellenek = bal.legrovidebb < bal.oszlopok.size() ||
                               jobb.sorok.legrovidebb < jobb.oszlopok.size();
  std::vector<std::string_view> j, sor;
  join_bejar(bal, jobb, terv, [&](std::size_t l, std::span<const std::uint32_t> jobbak,
                                  const std::vector<std::string_view>& b) {
    for (std::uint32_t r : jobbak) {
      cellakra_bont(sor_szovege(jobb.sorok, r), j);
      join_sort_epit(b, j, terv, sor);
      sor_hozzaad(e.eredmeny.sorok, sor,
                  helyek_kellenek ? join_sor_helye(bal, l, b.size(), jobb, r, j.size()) : 0);
    }
    return true;
  });
  return e;
}

namespace {

constexpr std::size_t szuro_csomag = 16;

// The key's fingerprint in the filter, never 0; its slot comes from the hash's low bits.
std::uint16_t ujjlenyomata(std::uint64_t h) {
  const auto u = static_cast<std::uint16_t>(h >> 48);
  return u != 0 ? u : 1;
}

// The first `db` cells of the stored row at p (all when it has fewer): one scan, where cutting
// the whole row would first look for its end and then walk it again.
void elejet_bont(const char* p, std::size_t db, std::vector<std::string_view>& cellak) {
  cellak.clear();
  for (;;) {
    const char* vege = p;
    while (*vege != ',' && *vege != '\n') ++vege;
    cellak.emplace_back(p, static_cast<std::size_t>(vege - p));
    if (*vege == '\n' || cellak.size() >= db) return;
    p = vege + 1;
  }
}

}  // namespace

kulcsszuro kulcsszuro_keszit(std::size_t kulcsok) {
  kulcsszuro sz;
  const std::size_t meret = std::bit_ceil(std::max<std::size_t>(16, 2 * kulcsok));
  sz.rekeszek.reserve(meret);
  nagy_lapokat_ker(sz.rekeszek.data(), meret * sizeof(std::uint16_t));
  sz.rekeszek.assign(meret, 0);
  return sz;
}

std::optional<std::vector<std::uint32_t>> kulcsszurokkel_valogat(
    const tabla& t, const std::vector<std::uint32_t>* sorai,
    const std::vector<szuro_oszlopai>& probak, const std::vector<szuro_oszlopai>& bovitendok) {
  const std::size_t n = sorai != nullptr ? sorai->size() : sorok_szama(t.sorok);
  const std::size_t szurok = probak.size() + bovitendok.size();
  const auto szuroja = [&](std::size_t f) -> const szuro_oszlopai& {
    return f < probak.size() ? probak[f] : bovitendok[f - probak.size()];
  };
  std::size_t kell = 0;  // the cells a row is cut into
  for (std::size_t f = 0; f < szurok; ++f)
    for (const std::size_t p : *szuroja(f).poz) kell = std::max(kell, p + 1);
  const char* const szoveg = t.sorok.tar->data();
  std::vector<std::uint64_t> hashek(szuro_csomag * szurok);  // row i of a batch: i * szurok + f
  std::vector<std::string_view> cellak;
  std::vector<std::uint32_t> maradt;
  bool mind = true;
  for (std::size_t elso = 0; elso < n; elso += szuro_csomag) {
    const std::size_t db = std::min(szuro_csomag, n - elso);
    // A filter larger than the cache costs a wait on memory per key, unless the slots of a
    // batch are asked for together as soon as their hashes are known.
    for (std::size_t i = 0; i < db; ++i) {
      const std::size_t k = elso + i;
      elejet_bont(szoveg + t.sorok.kezdet[sorai != nullptr ? (*sorai)[k] : k], kell, cellak);
      for (std::size_t f = 0; f < szurok; ++f) {
        const szuro_oszlopai& sz = szuroja(f);
        const std::uint64_t h = kulcs_hash(cellak, *sz.poz);
        hashek[i * szurok + f] = h;
        __builtin_prefetch(&sz.szuro->rekeszek[h & (sz.szuro->rekeszek.size() - 1)]);
      }
    }
    for (std::size_t i = 0; i < db; ++i) {
      const std::size_t k = elso + i;
      const std::uint64_t* h = &hashek[i * szurok];
      bool marad = true;
      for (std::size_t f = 0; f < probak.size() && marad; ++f) {
        const std::vector<std::uint16_t>& r = probak[f].szuro->rekeszek;
        const std::uint16_t u = ujjlenyomata(h[f]);
        for (std::size_t j = h[f] & (r.size() - 1);; j = (j + 1) & (r.size() - 1)) {
          if (r[j] == u) break;
          if (r[j] == 0) {
            marad = false;
            break;
          }
        }
      }
      if (marad) {
        for (std::size_t f = probak.size(); f < szurok; ++f) {
          std::vector<std::uint16_t>& r = bovitendok[f - probak.size()].szuro->rekeszek;
          const std::uint16_t u = ujjlenyomata(h[f]);
          std::size_t j = h[f] & (r.size() - 1);
          while (r[j] != 0 && r[j] != u) j = (j + 1) & (r.size() - 1);
          r[j] = u;
        }
        if (!mind) maradt.push_back(sorai != nullptr ? (*sorai)[k] : static_cast<std::uint32_t>(k));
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
  }
  if (mind) return std::nullopt;
  return maradt;
}

std::vector<std::size_t> rendez_sorrend(const std::vector<std::string>& oszlopok) {
  const std::size_t n = oszlopok.size();
  std::vector<std::size_t> sorrend(n);
  std::iota(sorrend.begin(), sorrend.end(), std::size_t{0});
  if (n < 2) return sorrend;
  // A tournament tree over the positions; each node holds the first position of its range
  // with the greatest name, so each pass of the selection sort costs log n comparisons.
  constexpr std::size_t ures = static_cast<std::size_t>(-1);
  const std::size_t levelek = std::bit_ceil(n);
  std::vector<std::size_t> fa(2 * levelek, ures);
  const auto gyoztes = [&](std::size_t elol, std::size_t hatul) {
    if (elol == ures) return hatul;
    if (hatul == ures) return elol;
    return oszlopok[sorrend[hatul]] > oszlopok[sorrend[elol]] ? hatul : elol;
  };
  const auto frissit = [&](std::size_t poz, std::size_t ertek) {
    std::size_t i = levelek + poz;
    fa[i] = ertek;
    for (i /= 2; i > 0; i /= 2) fa[i] = gyoztes(fa[2 * i], fa[2 * i + 1]);
  };
  for (std::size_t i = 0; i < n; ++i) fa[levelek + i] = i;
  for (std::size_t i = levelek - 1; i > 0; --i) fa[i] = gyoztes(fa[2 * i], fa[2 * i + 1]);
  for (std::size_t hatar = n - 1; hatar > 0; --hatar) {
    const std::size_t legnagyobb = fa[1];
    std::swap(sorrend[hatar], sorrend[legnagyobb]);
    frissit(hatar, ures);
    if (legnagyobb != hatar) frissit(legnagyobb, legnagyobb);
  }
  return sorrend;
}

void rendezett_sor(const std::vector<std::string_view>& cellak,
                   const std::vector<std::size_t>& sorrend, std::vector<std::string_view>& ki) {
  ki.resize(cellak.size());
  for (std::size_t j = 0; j < sorrend.size(); ++j) ki[j] = cellak[sorrend[j]];
  for (std::size_t j = sorrend.size(); j < cellak.size(); ++j) ki[j] = cellak[j];
}

std::optional<std::size_t> rendez(tabla& t) {
  const std::size_t n = t.oszlopok.size();
  if (n < 2) return std::nullopt;
  const std::size_t db = sorok_szama(t.sorok);
  std::vector<std::string_view> cellak, ki;
  if (t.sorok.legrovidebb < n) {
    for (std::size_t i = 0; i < db; ++i) {
      cellakra_bont(sor_szovege(t.sorok, i), cellak);
      if (cellak.size() < n) return i;
    }
  }
  const std::vector<std::size_t> sorrend = rendez_sorrend(t.oszlopok);
  std::vector<std::string> oszlopok(n);
  for (std::size_t j = 0; j < n; ++j) oszlopok[j] = std::move(t.oszlopok[sorrend[j]]);
  t.oszlopok = std::move(oszlopok);
  sortar uj;
  uj.elso_sor = t.sorok.elso_sor;
  for (std::size_t i = 0; i < db; ++i) {
    cellakra_bont(sor_szovege(t.sorok, i), cellak);
    rendezett_sor(cellak, sorrend, ki);
    sor_hozzaad(uj, ki);
  }
  uj.helyek = std::move(t.sorok.helyek);
  t.sorok = std::move(uj);
  return std::nullopt;
}
