#include "muveletek.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "szalak.h"

namespace {

constexpr std::uint32_t nincs = 0xffffffffu;

// Reads a byte only so that its line is on its way into the cache. For the rows of a chain,
// scattered over its tables, such loads (which do not wait on each other, so many are in
// flight at once) were measured to gain where a prefetch instruction gained nothing.
inline void erint(const char* p) {
  const char c = *p;
  asm volatile("" : : "r"(c));
}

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

// True when cellak[cellak_poz[k]] equals cell sor_poz[k] of the stored row at `sor` in a text
// ending at `szoveg_vege`, for every k. The row must hold every such cell, and sor_poz must
// grow: one walk along the row then reaches them all, however wide the row.
bool kulcs_egyezik(const std::vector<std::string_view>& cellak,
                   const std::vector<std::size_t>& cellak_poz, const char* sor,
                   const char* szoveg_vege, const std::vector<std::size_t>& sor_poz) {
  std::size_t poz = 0, k = 0;
  bool egyezik = true;
  cellankent(sor, szoveg_vege, [&](const char* eleje, const char* vege) {
    if (poz++ < sor_poz[k]) return true;
    egyezik = cellak[cellak_poz[k]] == std::string_view(eleje, static_cast<std::size_t>(vege - eleje));
    return egyezik && ++k < sor_poz.size();
  });
  return egyezik;
}

// True when cellak[poz[k]], joined by ',' and closed by '\n', are the text at `kulcs`, which
// ends by `vege` at the latest.
bool kulcsa_egyezik(const std::vector<std::string_view>& cellak, const std::vector<std::size_t>& poz,
                    const char* kulcs, const char* vege) {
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

// The first pair whose position `poz` a row of `cellak` cells lacks; the number of pairs
// when it lacks none.
std::size_t elso_hianyzo_par(const std::vector<std::size_t>& poz, std::size_t cellak) {
  std::size_t k = 0;
  while (k < poz.size() && poz[k] < cellak) ++k;
  return k;
}

// Rows too short for a paired position can never match, but the nested scan fails on the
// first combination that reaches a missing cell. When left row l first lacks the position of
// pair k_l and right row r that of pair m_r, the combination fails exactly when the rows agree
// on the pairs before min(k_l, m_r), and on the left side when k_l <= m_r, since the left cell
// is read first. The right rows' paired cells are kept as a tree of prefixes, so that each left
// row finds the first right row it fails with in one walk down its own cells, rather than by
// trying every right row.
std::optional<rovid_sor> rovid_sort_keres(const lanc& bal, const tabla& jobb,
                                          const join_terv& terv) {
  const std::size_t parok = terv.bal_poz.size();
  const std::size_t nb = bal.sorok, nj = sorok_szama(jobb.sorok);
  std::vector<std::string_view> b, j;
  // The deepest a left row walks (the largest k_l) and the deepest one fails (the largest
  // k_l below the number of pairs): a right row's path need go no further than the first
  // when the row is short, and no further than the second when it is not.
  std::size_t bal_mely = parok, rovid_bal_mely = 0;
  bool van_rovid_bal = false;
  if (bal.legrovidebb < terv.bal_kell) {
    bal_mely = 0;
    for (std::size_t l = 0; l < nb; ++l) {
      lanc_cellai(bal, l, b);
      const std::size_t k = elso_hianyzo_par(terv.bal_poz, b.size());
      bal_mely = std::max(bal_mely, k);
      if (k < parok) {
        van_rovid_bal = true;
        rovid_bal_mely = std::max(rovid_bal_mely, k);
      }
    }
  }
  if (!van_rovid_bal && jobb.sorok.legrovidebb >= terv.jobb_kell) return std::nullopt;

  constexpr std::size_t senki = std::numeric_limits<std::size_t>::max();
  struct csucs {
    std::size_t elso;     // the first right row whose path runs through this prefix
    std::size_t vegzodo;  // the first right row whose path ends here, lacking the next pair
  };
  struct el {
    std::size_t szulo;
    std::string_view cella;
    bool operator==(const el&) const = default;
  };
  struct el_hash {
    std::size_t operator()(const el& e) const { return kever(cella_hash(e.cella, e.szulo)); }
  };
  std::vector<csucs> csucsok{{0, senki}};  // the empty prefix, which every right row has
  std::unordered_map<el, std::size_t, el_hash> gyerek;
  gyerek.reserve(nj);
  for (std::size_t r = 0; r < nj; ++r) {
    sort_bont(jobb.sorok, r, j);
    const std::size_t m = elso_hianyzo_par(terv.jobb_poz, j.size());
    const std::size_t mely =
        m < parok ? std::min(m, bal_mely) : (van_rovid_bal ? rovid_bal_mely : 0);
    std::size_t cs = 0;
    for (std::size_t d = 0; d < mely; ++d) {
      const auto [hol, uj] = gyerek.try_emplace(el{cs, j[terv.jobb_poz[d]]}, csucsok.size());
      if (uj) csucsok.push_back({r, senki});
      cs = hol->second;
    }
    if (m == mely && m < parok && csucsok[cs].vegzodo == senki) csucsok[cs].vegzodo = r;
  }

  for (std::size_t l = 0; l < nb; ++l) {
    lanc_cellai(bal, l, b);
    const std::size_t k = elso_hianyzo_par(terv.bal_poz, b.size());
    std::size_t elso = senki;
    bool bal_oldalt = false;
    std::size_t cs = 0;
    for (std::size_t d = 0;; ++d) {
      if (d == k) {
        // Every right row that agrees this far and holds pair k fails on the left cell.
        if (k < parok && csucsok[cs].elso < elso) {
          elso = csucsok[cs].elso;
          bal_oldalt = true;
        }
        break;
      }
      if (csucsok[cs].vegzodo < elso) {
        elso = csucsok[cs].vegzodo;
        bal_oldalt = false;
      }
      const auto hol = gyerek.find(el{cs, b[terv.bal_poz[d]]});
      if (hol == gyerek.end()) break;
      cs = hol->second;
    }
    if (elso != senki) return bal_oldalt ? rovid_sor{true, l} : rovid_sor{false, elso};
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
  // Per group its first row, which lies anywhere in the table. Once a second row has matched
  // it, the group's key (its cells joined by ',', closed by '\n') is kept in `kulcsok`, where
  // the further rows compare with it: the group's bit in `tartott` is then set, and kepviselo
  // holds the key's place instead.
  std::vector<std::uint32_t> kepviselo;
  kepviselo.reserve(nj);
  std::vector<std::uint64_t> tartott;
  std::string kulcsok;
  // The keys are hashed on the workers a piece of rows at a time while this thread puts the
  // pieces before into the slots; a row that lacks a paired position matches nothing.
  struct hashelt {
    std::vector<std::uint64_t> hashek;
    std::vector<char> teljes;
  };
  std::vector<std::string_view> j;
  const std::size_t darabok = (nj + index_darab_sorai - 1) / index_darab_sorai;
  sorrendben<hashelt>(
      darabok,
      [&](std::size_t d, hashelt& h) {
        const std::size_t eleje = d * index_darab_sorai,
                          vege = std::min(nj, eleje + index_darab_sorai);
        h.hashek.resize(vege - eleje);
        h.teljes.resize(vege - eleje);
        std::vector<std::string_view> cellak;
        for (std::size_t k = eleje; k < vege; ++k) {
          sort_bont(jobb.sorok, sora(k), cellak);
          h.teljes[k - eleje] = cellak.size() >= terv.jobb_kell;
          if (h.teljes[k - eleje]) h.hashek[k - eleje] = kulcs_hash(cellak, terv.jobb_poz);
        }
      },
      [&](std::size_t d, hashelt& hd) {
        const std::size_t eleje = d * index_darab_sorai, db = hd.hashek.size();
        // The slots are fetched from memory a few rows ahead of their use.
        constexpr std::size_t elore = 16;
        for (std::size_t i = 0; i < std::min(db, elore); ++i)
          if (hd.teljes[i]) __builtin_prefetch(&terv.rekeszek[hd.hashek[i] & maszk], 1);
        for (std::size_t i = 0; i < db; ++i) {
          if (i + elore < db && hd.teljes[i + elore])
            __builtin_prefetch(&terv.rekeszek[hd.hashek[i + elore] & maszk], 1);
          if (!hd.teljes[i]) continue;
          const std::size_t k = eleje + i;
          const std::uint32_t r = sora(k);
          bool bontva = false;  // the row's cells are needed only when a fingerprint matches
          const std::uint64_t h = hd.hashek[i];
          const std::uint64_t ujjlenyomat = h & ujjlenyomat_bitjei;
          for (std::uint64_t hely = h & maszk;; hely = (hely + 1) & maszk) {
            const std::uint64_t rekesz = terv.rekeszek[hely];
            if (rekesz == 0) {
              const auto g = static_cast<std::uint32_t>(kepviselo.size());
              kepviselo.push_back(r);
              if (g % 64 == 0) tartott.push_back(0);
              terv.rekeszek[hely] = ujjlenyomat | (g + 1ull);
              csoportja[k] = g;
              break;
            }
            if ((rekesz & ~0xffffffffull) != ujjlenyomat) continue;
            const auto g = static_cast<std::uint32_t>((rekesz & 0xffffffffull) - 1);
            if (!bontva) {
              sort_bont(jobb.sorok, r, j);
              bontva = true;
            }
            bool egyezik;
            if ((tartott[g / 64] >> (g % 64) & 1) != 0) {
              egyezik = kulcsa_egyezik(j, terv.jobb_poz, kulcsok.data() + kepviselo[g],
                                       kulcsok.data() + kulcsok.size());
            } else {
              egyezik = kulcs_egyezik(j, terv.jobb_poz, sor_eleje(jobb.sorok, kepviselo[g]),
                                      szoveg_vege(jobb.sorok), terv.jobb_poz);
              // Places past 32 bits are not kept; such a group's rows compare as before.
              if (egyezik && kulcsok.size() < 0xffffffffu - sor_szovege(jobb.sorok, r).size() - 1) {
                kepviselo[g] = static_cast<std::uint32_t>(kulcsok.size());
                tartott[g / 64] |= std::uint64_t{1} << (g % 64);
                for (std::size_t p = 0; p < terv.jobb_poz.size(); ++p) {
                  if (p > 0) kulcsok.push_back(',');
                  kulcsok.append(j[terv.jobb_poz[p]]);
                }
                kulcsok.push_back('\n');
              }
            }
            if (egyezik) {
              csoportja[k] = g;
              break;
            }
          }
        }
        return true;
      });
  std::string().swap(kulcsok);
  std::vector<std::uint64_t>().swap(tartott);
  // Counting sort by group keeps each group's rows in right-row order.
  terv.csoport_eleje.assign(kepviselo.size() + 1, 0);
  for (std::uint32_t g : csoportja)
    if (g != nincs) ++terv.csoport_eleje[g + 1];
  for (std::size_t g = 1; g < terv.csoport_eleje.size(); ++g)
    terv.csoport_eleje[g] += terv.csoport_eleje[g - 1];
  terv.sorrend.resize(terv.csoport_eleje.back());
  // Each group's next place; kepviselo's memory serves, which is no longer needed.
  std::vector<std::uint32_t>& hova = kepviselo;
  std::copy(terv.csoport_eleje.begin(), terv.csoport_eleje.end() - 1, hova.begin());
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

const tabla* tul_sok_soros_tabla(const lanc& bal, const tabla& jobb) {
  for (const tabla* t : bal.tablak)
    if (sorok_szama(t->sorok) > sorszam_korlat) return t;
  return sorok_szama(jobb.sorok) > sorszam_korlat ? &jobb : nullptr;
}

join_akadaly join_elokeszit(const lanc& bal, const tabla& jobb, join_terv& terv) {
  // Checked before anything is counted, so that no row number can wrap.
  if (const tabla* t = tul_sok_soros_tabla(bal, jobb)) {
    terv = join_terv{};
    return {std::nullopt, t};
  }
  join_parokat_keres(bal, jobb, terv);
  if (bal.sorok == 0 || sorok_szama(jobb.sorok) == 0) return {};
  if (!terv.bal_poz.empty())
    if (std::optional<rovid_sor> h = rovid_sort_keres(bal, jobb, terv)) return {h, nullptr};
  join_indexel(jobb, terv, nullptr);
  return {};
}

namespace {

// The lookups of join_bejar for the left positions bal_poz, which a row needs bal_kell cells
// to hold.
void kulcsonkent_bejar(const lanc& bal, const tabla& jobb, const join_terv& terv,
                       const std::vector<std::size_t>& bal_poz, std::size_t bal_kell,
                       const join_kiado& kiad, std::size_t eleje, std::size_t vege);

// Where every paired left cell lies in one table of the chain: that table's place in it, and
// per row of that table the right rows it matches, as the range tol << 32 | ig of sorrend
// (tol == ig: none).
struct forras_csoportok {
  std::size_t tabla;
  std::vector<std::uint64_t> csoport;
};

// Looks up each row of that table once, where every row of it and of the tables before it
// holds exactly its header's cells, so that a step of the chain reads neither the chain's
// cells nor the keys' text. None where that table holds more than twice the chain's rows,
// most of which the chain would never reach.
std::optional<forras_csoportok> forras_csoportjai(const lanc& bal, const tabla& jobb,
                                                 const join_terv& terv) {
  const std::size_t tablak = bal.tablak.size();
  if (tablak < 2 || terv.bal_poz.empty() || terv.sorrend.empty()) return std::nullopt;
  // Each chain position's table and position there.
  std::vector<std::pair<std::size_t, std::size_t>> helye;
  for (std::size_t t = 0; t < tablak; ++t)
    for (std::size_t p = 0; p < bal.tablak[t]->oszlopok.size(); ++p)
      if (t == 0 || !parban_all(bal.parban[t - 1], p)) helye.emplace_back(t, p);
  const std::size_t t = helye[terv.bal_poz[0]].first;
  std::vector<std::size_t> poz;
  for (const std::size_t p : terv.bal_poz) {
    if (helye[p].first != t) return std::nullopt;
    poz.push_back(helye[p].second);
  }
  // Rows of another width before it would move the cells' positions in the chain.
  for (std::size_t i = 0; i <= t; ++i)
    if (!pontos_szelessegu(*bal.tablak[i])) return std::nullopt;
  const tabla& forras = *bal.tablak[t];
  const std::size_t n = sorok_szama(forras.sorok);
  if (n > 2 * bal.sorok) return std::nullopt;
  const lanc egy = lanc_tablabol(forras);
  const std::size_t kell = *std::max_element(poz.begin(), poz.end()) + 1;
  std::vector<std::uint64_t> csoport;
  csoport.reserve(n);
  nagy_lapokat_ker(csoport.data(), n * sizeof(std::uint64_t));
  csoport.assign(n, 0);
  const std::size_t darabok = (n + lanc_darab_sorai - 1) / lanc_darab_sorai;
  parhuzamosan(darabok, [&](std::size_t i) {
    kulcsonkent_bejar(
        egy, jobb, terv, poz, kell,
        [&](std::size_t l, std::span<const std::uint32_t> jobbak, const std::vector<std::string_view>&) {
          const auto tol = static_cast<std::uint64_t>(jobbak.data() - terv.sorrend.data());
          csoport[l] = tol << 32 | (tol + jobbak.size());
          return true;
        },
        i * lanc_darab_sorai, (i + 1) * lanc_darab_sorai);
  });
  return forras_csoportok{t, std::move(csoport)};
}

}  // namespace

void join_bejar(const lanc& bal, const tabla& jobb, const join_terv& terv,
                const join_kiado& kiad, std::size_t eleje, std::size_t vege) {
  kulcsonkent_bejar(bal, jobb, terv, terv.bal_poz, terv.bal_kell, kiad, eleje, vege);
}

namespace {

void kulcsonkent_bejar(const lanc& bal, const tabla& jobb, const join_terv& terv,
                       const std::vector<std::size_t>& bal_poz, std::size_t bal_kell,
                       const join_kiado& kiad, std::size_t eleje, std::size_t vege) {
  const std::size_t nb = std::min(bal.sorok, vege);
  if (terv.sorrend.empty()) return;
  if (bal_poz.empty()) {
    const std::span<const std::uint32_t> mind(terv.sorrend);
    std::vector<std::string_view> b;
    for (std::size_t l = eleje; l < nb; ++l) {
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
  const auto elore = [&](std::size_t tol, bool szoveget) {
    if (tablak == 1) return;
    for (std::size_t l = tol; l < std::min(nb, tol + csomag); ++l) {
      for (std::size_t t = 0; t < tablak; ++t) {
        const sortar& st = bal.tablak[t]->sorok;
        const std::uint32_t sor = bal.sorszamok[l * tablak + t];
        if (szoveget) erint(st.tar->data() + st.kezdet[sor]);
        else __builtin_prefetch(&st.kezdet[sor]);
      }
    }
  };
  elore(eleje, false);
  elore(eleje + csomag, false);
  elore(eleje, true);
  for (std::size_t elso = eleje; elso < nb; elso += csomag) {
    elore(elso + 2 * csomag, false);
    elore(elso + csomag, true);
    std::size_t db = 0;
    for (std::size_t l = elso; l < std::min(nb, elso + csomag); ++l) {
      std::vector<std::string_view>& b = cellak[db];
      lanc_cellai(bal, l, b);
      if (b.size() < bal_kell) continue;
      const std::uint64_t h = kulcs_hash(b, bal_poz);
      __builtin_prefetch(&terv.rekeszek[h & maszk]);
      k[db++] = {l, h, 0, 0};
    }
    std::uint32_t csoport[csomag];
    for (std::size_t i = 0; i < db; ++i) {
      csoport[i] = nincs;
      for (std::uint64_t r = k[i].hash & maszk;; r = (r + 1) & maszk) {
        const std::uint64_t rekesz = terv.rekeszek[r];
        if (rekesz == 0) break;
        if ((rekesz & ~0xffffffffull) != (k[i].hash & ujjlenyomat_bitjei)) continue;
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
    if (!terv.sorrend_helyekkel)
      for (std::size_t i = 0; i < db; ++i)
        for (std::uint32_t e = k[i].eleje; e < k[i].vege && e < k[i].eleje + csomag; ++e)
          __builtin_prefetch(&kezdet[terv.sorrend[e]]);
    for (std::size_t i = 0; i < db; ++i)
      for (std::uint32_t e = k[i].eleje; e < k[i].vege && e < k[i].eleje + csomag; ++e)
        __builtin_prefetch(terv.sorrend_helyekkel ? szoveg + terv.sorrend[e]
                                                  : szoveg + kezdet[terv.sorrend[e]]);
    for (std::size_t i = 0; i < db; ++i) {
      if (csoport[i] == nincs) continue;
      const std::vector<std::string_view>& b = cellak[i];
      const std::uint64_t h = k[i].hash;
      const std::uint64_t ujjlenyomat = h & ujjlenyomat_bitjei;
      for (std::uint64_t r = h & maszk;; r = (r + 1) & maszk) {
        const std::uint64_t rekesz = terv.rekeszek[r];
        if (rekesz == 0) break;
        if ((rekesz & ~0xffffffffull) != ujjlenyomat) continue;
        const std::size_t g = (rekesz & 0xffffffffull) - 1;
        const std::uint32_t elso_r = terv.csoport_eleje[g], utan_r = terv.csoport_eleje[g + 1];
        if (!kulcs_egyezik(b, bal_poz, jobb_sor_eleje(jobb, terv, terv.sorrend[elso_r]),
                           szoveg_vege(jobb.sorok), terv.jobb_poz))
          continue;
        if (!kiad(k[i].sor,
                  std::span<const std::uint32_t>(terv.sorrend.data() + elso_r, utan_r - elso_r), b))
          return;
        break;
      }
    }
  }
}

}  // namespace

void sorrend_helyekre(const tabla& jobb, join_terv& terv) {
  if (terv.sorrend_helyekkel || jobb.sorok.tar->size() >= 0xffffffffu) return;
  const std::uint64_t* const kezdet = jobb.sorok.kezdet.data();
  const std::size_t n = terv.sorrend.size();
  const std::size_t darabok = (n + index_darab_sorai - 1) / index_darab_sorai;
  parhuzamosan(darabok, [&](std::size_t d) {
    for (std::size_t e = d * index_darab_sorai; e < std::min(n, (d + 1) * index_darab_sorai); ++e)
      terv.sorrend[e] = static_cast<std::uint32_t>(kezdet[terv.sorrend[e]]);
  });
  terv.sorrend_helyekkel = true;
}

void join_sort_epit(const std::vector<std::string_view>& bal,
                    const std::vector<std::string_view>& jobb, const join_terv& terv,
                    std::vector<std::string_view>& ki) {
  ki.assign(bal.begin(), bal.end());
  for (std::size_t p = 0; p < jobb.size(); ++p)
    if (!parban_all(terv.jobb_parban, p)) ki.push_back(jobb[p]);
}

sor_forrasa join_sor_forrasa(const lanc& bal, std::size_t bal_sor, std::size_t bal_cellak,
                             const tabla& jobb, std::size_t jobb_sor, std::size_t jobb_cellak) {
  if (bal_cellak >= bal.oszlopok.size() && jobb_cellak < jobb.oszlopok.size())
    if (const std::uint64_t hely = sor_helye(jobb.sorok, jobb_sor)) return {hely, &jobb};
  return lanc_sor_forrasa(bal, bal_sor);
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

// Appends the cells of row i of s, leaving out the positions marked in `kihagy`.
void cellakat_hozzafuz(const sortar& s, std::size_t i, const std::vector<char>& kihagy,
                       std::vector<std::string_view>& cellak) {
  std::size_t poz = 0;
  cellankent(sor_eleje(s, i), szoveg_vege(s), [&](const char* eleje, const char* vege) {
    if (!parban_all(kihagy, poz)) cellak.emplace_back(eleje, static_cast<std::size_t>(vege - eleje));
    ++poz;
    return true;
  });
}

std::size_t cellak_szama(std::string_view sor) {
  return 1 + static_cast<std::size_t>(std::count(sor.begin(), sor.end(), ','));
}

}  // namespace

void lanc_cellai(const lanc& l, std::size_t sor, std::vector<std::string_view>& cellak) {
  const std::size_t db = l.tablak.size();
  if (db == 1) {
    sort_bont(l.tablak[0]->sorok, l.sorszamok.empty() ? sor : l.sorszamok[sor], cellak);
    return;
  }
  const std::uint32_t* szamok = l.sorszamok.data() + sor * db;
  sort_bont(l.tablak[0]->sorok, szamok[0], cellak);
  for (std::size_t t = 1; t < db; ++t)
    cellakat_hozzafuz(l.tablak[t]->sorok, szamok[t], l.parban[t - 1], cellak);
}

sor_forrasa lanc_sor_forrasa(const lanc& l, std::size_t sor) {
  // A first table that is a join result holds lines of several tables.
  const auto forras = [&](std::size_t t, std::uint64_t hely) {
    return sor_forrasa{hely, t > 0 || l.bemeneti ? l.tablak[t] : nullptr};
  };
  const std::size_t db = l.tablak.size();
  if (db == 1)
    return forras(0, sor_helye(l.tablak[0]->sorok, l.sorszamok.empty() ? sor : l.sorszamok[sor]));
  const std::uint32_t* szamok = l.sorszamok.data() + sor * db;
  for (std::size_t t = 0; t < db; ++t) {
    const tabla& tb = *l.tablak[t];
    if (cellak_szama(sor_szovege(tb.sorok, szamok[t])) < tb.oszlopok.size())
      if (const std::uint64_t hely = sor_helye(tb.sorok, szamok[t])) return forras(t, hely);
  }
  return forras(0, sor_helye(l.tablak[0]->sorok, szamok[0]));
}

tabla lancot_tablava(const lanc& l) {
  tabla t;
  t.oszlopok = l.oszlopok;
  const bool helyek_kellenek = l.legrovidebb < l.oszlopok.size();
  std::vector<std::string_view> cellak;
  for (std::size_t i = 0; i < l.sorok; ++i) {
    lanc_cellai(l, i, cellak);
    sor_hozzaad(t.sorok, cellak, helyek_kellenek ? lanc_sor_forrasa(l, i).sor : 0);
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
  // Each piece of left rows is joined on a worker into its own numbers, which then follow
  // each other in piece order: the rows come out as one pass over the left rows gives them.
  const std::size_t darabok = std::max<std::size_t>(1, (bal.sorok + lanc_darab_sorai - 1) / lanc_darab_sorai);
  const auto darab_vege = [&](std::size_t i) { return std::min(bal.sorok, (i + 1) * lanc_darab_sorai); };
  const std::optional<forras_csoportok> forras =
      forrasbol_bovit ? forras_csoportjai(bal, jobb, terv) : std::nullopt;
  if (forras) {
    // Each piece counts its matches first and then writes them straight into its place in
    // the chain, so that no piece is held beside the chain and copied into it.
    const std::uint32_t* const szamok = bal.sorszamok.data();
    const std::uint64_t* const csoport = forras->csoport.data();
    const std::size_t t = forras->tabla;
    constexpr std::size_t elore = 32;  // rows whose ranges are fetched from memory ahead
    const auto sorai = [&](std::size_t i, auto&& f) {
      const std::size_t vege = darab_vege(i);
      for (std::size_t l = i * lanc_darab_sorai; l < vege; ++l) {
        if (l + elore < vege) __builtin_prefetch(&csoport[szamok[(l + elore) * db + t]]);
        const std::uint64_t g = csoport[szamok[l * db + t]];
        f(l, static_cast<std::uint32_t>(g >> 32), static_cast<std::uint32_t>(g));
      }
    };
    std::vector<std::size_t> hely(darabok + 1, 0);  // the chain rows before each piece
    parhuzamosan(darabok, [&](std::size_t i) {
      sorai(i, [&](std::size_t, std::uint32_t tol, std::uint32_t ig) { hely[i + 1] += ig - tol; });
    });
    for (std::size_t i = 0; i < darabok; ++i) hely[i + 1] += hely[i];
    uj.sorszamok.resize(hely[darabok] * (db + 1));
    parhuzamosan(darabok, [&](std::size_t i) {
      std::uint32_t* ki = uj.sorszamok.data() + hely[i] * (db + 1);
      sorai(i, [&](std::size_t l, std::uint32_t tol, std::uint32_t ig) {
        for (std::uint32_t e = tol; e < ig; ++e) {
          ki = std::copy(szamok + l * db, szamok + (l + 1) * db, ki);
          *ki++ = terv.sorrend[e];
        }
      });
    });
  } else {
    std::vector<std::vector<std::uint32_t>> reszek(darabok);
    parhuzamosan(darabok, [&](std::size_t i) {
      std::vector<std::uint32_t>& ki = reszek[i];
      join_bejar(
          bal, jobb, terv,
          [&](std::size_t l, std::span<const std::uint32_t> jobbak,
              const std::vector<std::string_view>&) {
            for (const std::uint32_t r : jobbak) {
              if (bal.sorszamok.empty()) {
                ki.push_back(static_cast<std::uint32_t>(l));
              } else {
                ki.insert(ki.end(), bal.sorszamok.begin() + static_cast<std::ptrdiff_t>(l * db),
                          bal.sorszamok.begin() + static_cast<std::ptrdiff_t>((l + 1) * db));
              }
              ki.push_back(r);
            }
            return true;
          },
          i * lanc_darab_sorai, darab_vege(i));
    });
    if (darabok == 1) {
      uj.sorszamok = std::move(reszek[0]);
    } else {
      std::size_t osszes = 0;
      for (const auto& r : reszek) osszes += r.size();
      uj.sorszamok.reserve(osszes);
      for (auto& r : reszek) {
        uj.sorszamok.insert(uj.sorszamok.end(), r.begin(), r.end());
        std::vector<std::uint32_t>().swap(r);
      }
    }
  }
  uj.sorok = uj.sorszamok.size() / (db + 1);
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
  if (join_akadaly a = join_elokeszit(bal, jobb, terv)) {
    e.hiba = a.rovid;
    e.tul_sok_soros = a.tul_sok_soros;
    return e;
  }
  e.eredmeny.oszlopok = terv.oszlopok;
  // A row's input line only serves the message about a short row. When no operand row is
  // shorter than its header, no result row is either, and the lines are not kept.
  const bool helyek_kellenek = bal.legrovidebb < bal.oszlopok.size() ||
                               jobb.sorok.legrovidebb < jobb.oszlopok.size();
  std::vector<std::string_view> j, sor;
  join_bejar(bal, jobb, terv, [&](std::size_t l, std::span<const std::uint32_t> jobbak,
                                  const std::vector<std::string_view>& b) {
    for (std::uint32_t r : jobbak) {
      sort_bont(jobb.sorok, r, j);
      join_sort_epit(b, j, terv, sor);
      sor_hozzaad(e.eredmeny.sorok, sor,
                  helyek_kellenek ? join_sor_forrasa(bal, l, b.size(), jobb, r, j.size()).sor : 0);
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
      elejet_bont(t.sorok, sorai != nullptr ? (*sorai)[k] : k, kell, cellak);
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
      sort_bont(t.sorok, i, cellak);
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
    sort_bont(t.sorok, i, cellak);
    rendezett_sor(cellak, sorrend, ki);
    sor_hozzaad(uj, ki);
  }
  uj.helyek = std::move(t.sorok.helyek);
  t.sorok = std::move(uj);
  return std::nullopt;
}
