// The chain's steps: a join of the chain with a table prepared, and the chain grown by its
// matches, kept to the left rows with or without one, or turned into a table of the rows of an
// outer join; each piece of left rows on a worker.
#include "join/lancolas.h"

#include <algorithm>
#include <cassert>
#include <span>
#include <string_view>
#include <vector>

#include "alap/szalak.h"
#include "join/fajtak.h"

const tabla* tul_sok_soros_tabla(const lanc& bal, const tabla& jobb, std::size_t sorszam_korlat) {
  for (const tabla* t : bal.tablak)
    if (sorok_szama(t->sorok) > sorszam_korlat) return t;
  return sorok_szama(jobb.sorok) > sorszam_korlat ? &jobb : nullptr;
}

join_akadaly join_elokeszit(const lanc& bal, const tabla& jobb, join_terv& terv,
                            const beallitasok& beall, bool kulcs_szavakkal,
                            szukitett_sorok jobb_sorai) {
  // Checked before anything is counted, so that no row number can wrap.
  if (const tabla* t = tul_sok_soros_tabla(bal, jobb, beall.sorszam_korlat)) {
    terv = join_terv{};
    return {std::nullopt, t};
  }
  join_parokat_keres(bal, jobb, terv);
  // After the reduction no row is short: a step only pairs and indexes what is left.
  if (jobb_sorai.szukitve) {
    join_indexel(jobb, terv, jobb_sorai.sorai, beall, kulcs_szavakkal);
    return {};
  }
  if (bal.sorok == 0 || sorok_szama(jobb.sorok) == 0) return {};
  if (!terv.bal_poz.empty())
    if (std::optional<rovid_sor> h = rovid_sort_keres(bal, jobb, terv)) return {h, nullptr};
  join_indexel(jobb, terv, nullptr, beall, kulcs_szavakkal);
  return {};
}

namespace {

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
                                                  const join_terv& terv,
                                                  const beallitasok& beall) {
  const std::size_t tablak = bal.tablak.size();
  if (tablak < 2 || terv.bal_poz.empty() || terv.sorrend.empty()) return std::nullopt;
  // The table of each chain position and its position there: the first table's columns come
  // first, then each later table's columns that no pair took. Only the later tables, which a
  // step each brought, are walked; the first may be a long chain turned into a table.
  std::vector<std::size_t> eleje(tablak + 1, 0);
  eleje[1] = bal.tablak[0]->oszlopok.size();
  for (std::size_t t = 1; t < tablak; ++t) {
    const std::vector<char>& parban = bal.parban[t - 1];
    eleje[t + 1] = eleje[t] + bal.tablak[t]->oszlopok.size() -
                   static_cast<std::size_t>(std::count(parban.begin(), parban.end(), char{1}));
  }
  const auto helye = [&](std::size_t p) -> std::pair<std::size_t, std::size_t> {
    const auto t = static_cast<std::size_t>(
        std::upper_bound(eleje.begin(), eleje.begin() + static_cast<std::ptrdiff_t>(tablak), p) -
        eleje.begin() - 1);
    if (t == 0) return {0, p};
    std::size_t q = 0;
    for (std::size_t k = p - eleje[t];; ++q)
      if (!parban_all(bal.parban[t - 1], q) && k-- == 0) break;
    return {t, q};
  };
  const std::size_t t = helye(terv.bal_poz[0]).first;
  std::vector<std::size_t> poz;
  for (const std::size_t p : terv.bal_poz) {
    const auto [tp, q] = helye(p);
    if (tp != t) return std::nullopt;
    poz.push_back(q);
  }
  // Rows of another width before it would move the cells' positions in the chain.
  for (std::size_t i = 0; i <= t; ++i)
    if (!pontos_szelessegu(*bal.tablak[i])) return std::nullopt;
  const tabla& forras = *bal.tablak[t];
  const std::size_t n = sorok_szama(forras.sorok);
  if (n > 2 * bal.sorok) return std::nullopt;
  // That table alone as a chain, with no names: the lookups read none, and copying a long
  // chain's names at each step would make the steps quadratic.
  lanc egy;
  egy.tablak = {&forras};
  egy.sorok = n;
  const std::size_t kell = *std::max_element(poz.begin(), poz.end()) + 1;
  std::vector<std::uint64_t> csoport;
  nagy_helyet_foglal(csoport, n);
  csoport.assign(n, 0);
  const std::size_t darab_sorai = beall.lanc_darab_sorai;
  const std::size_t darabok = (n + darab_sorai - 1) / darab_sorai;
  parhuzamosan(beall.szalak, darabok, [&](std::size_t i) {
    kulcsonkent_bejar(
        egy, jobb, terv, poz, kell,
        [&](std::size_t l, std::span<const std::uint32_t> jobbak,
            const std::vector<std::string_view>&) {
          const auto tol = static_cast<std::uint64_t>(jobbak.data() - terv.sorrend.data());
          csoport[l] = tol << 32 | (tol + jobbak.size());
          return true;
        },
        i * darab_sorai, (i + 1) * darab_sorai, bal_cellai::kulcsig);
  });
  return forras_csoportok{t, std::move(csoport)};
}

// The row numbers of the pieces, one after the other, into `ki`; each piece is freed once
// copied.
void reszeket_osszefuz(std::vector<std::vector<std::uint32_t>>& reszek,
                       std::vector<std::uint32_t>& ki) {
  if (reszek.size() == 1) {
    ki = std::move(reszek[0]);
    return;
  }
  std::size_t osszes = 0;
  for (const auto& r : reszek) osszes += r.size();
  nagy_helyet_foglal(ki, osszes);
  for (auto& r : reszek) {
    ki.insert(ki.end(), r.begin(), r.end());
    std::vector<std::uint32_t>().swap(r);
  }
}

}  // namespace

lanc lancot_bovit(const lanc& bal, const tabla& jobb, const join_terv& terv,
                  const beallitasok& beall) {
  // A chain names the right rows by their numbers.
  assert(terv.sorrend_helyei.empty());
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
  const std::size_t darab_sorai = beall.lanc_darab_sorai;
  const std::size_t darabok =
      std::max<std::size_t>(1, (bal.sorok + darab_sorai - 1) / darab_sorai);
  const auto darab_vege = [&](std::size_t i) { return std::min(bal.sorok, (i + 1) * darab_sorai); };
  const std::optional<forras_csoportok> forras =
      beall.forrasbol_bovit ? forras_csoportjai(bal, jobb, terv, beall) : std::nullopt;
  if (forras) {
    // Each piece counts its matches first and then writes them straight into its place in
    // the chain, so that no piece is held beside the chain and copied into it.
    const std::uint32_t* const szamok = bal.sorszamok.data();
    const std::uint64_t* const csoport = forras->csoport.data();
    const std::size_t t = forras->tabla;
    constexpr std::size_t elore = 32;  // rows whose ranges are fetched from memory ahead
    const auto sorai = [&](std::size_t i, auto&& f) {
      const std::size_t vege = darab_vege(i);
      for (std::size_t l = i * darab_sorai; l < vege; ++l) {
        if (l + elore < vege) __builtin_prefetch(&csoport[szamok[(l + elore) * db + t]]);
        const std::uint64_t g = csoport[szamok[l * db + t]];
        f(l, static_cast<std::uint32_t>(g >> 32), static_cast<std::uint32_t>(g));
      }
    };
    std::vector<std::size_t> hely(darabok + 1, 0);  // the chain rows before each piece
    parhuzamosan(beall.szalak, darabok, [&](std::size_t i) {
      // Counted here and stored once: the counts of the pieces share cache lines.
      std::size_t db = 0;
      sorai(i, [&](std::size_t, std::uint32_t tol, std::uint32_t ig) { db += ig - tol; });
      hely[i + 1] = db;
    });
    for (std::size_t i = 0; i < darabok; ++i) hely[i + 1] += hely[i];
    nagy_helyet_foglal(uj.sorszamok, hely[darabok] * (db + 1));
    uj.sorszamok.resize(hely[darabok] * (db + 1));
    parhuzamosan(beall.szalak, darabok, [&](std::size_t i) {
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
    parhuzamosan(beall.szalak, darabok, [&](std::size_t i) {
      // Grown here and moved in at the end: the pieces' vectors share cache lines.
      std::vector<std::uint32_t> ki;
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
          i * darab_sorai, darab_vege(i), bal_cellai::kulcsig);
      reszek[i] = std::move(ki);
    });
    reszeket_osszefuz(reszek, uj.sorszamok);
  }
  uj.sorok = uj.sorszamok.size() / (db + 1);
  uj.bontva = bal.bontva;
  uj.bontva.resize(db + 1);
  if (beall.kis_tablakat_bont && pontos_szelessegu(jobb) &&
      bontasra_ero(sorok_szama(jobb.sorok), uj.sorok))
    uj.bontva[db] = sorokat_bont(jobb, terv.jobb_parban, beall.szalak);
  // Rows no shorter than their headers make rows no shorter than the chain's columns; only
  // otherwise are the rows counted.
  bool teljesek = true;
  for (const tabla* t : uj.tablak)
    teljesek = teljesek && t->sorok.legrovidebb >= t->oszlopok.size();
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

lanc lancot_szur(const lanc& bal, const tabla& jobb, const join_terv& terv, bool parral,
                 const beallitasok& beall) {
  lanc uj;
  uj.bemeneti = bal.bemeneti;
  uj.tablak = bal.tablak;
  uj.parban = bal.parban;
  uj.bontva = bal.bontva;
  uj.oszlopok = bal.oszlopok;
  uj.legrovidebb = bal.legrovidebb;
  const std::size_t db = bal.tablak.size();
  const std::size_t darab_sorai = beall.lanc_darab_sorai;
  const std::size_t darabok = std::max<std::size_t>(1, (bal.sorok + darab_sorai - 1) / darab_sorai);
  std::vector<std::vector<std::uint32_t>> reszek(darabok);
  parhuzamosan(beall.szalak, darabok, [&](std::size_t i) {
    std::vector<std::uint32_t> ki;  // moved in at the end, as above
    const std::size_t eleje = i * darab_sorai, vege = std::min(bal.sorok, eleje + darab_sorai);
    const auto megtart = [&](std::size_t l) {
      if (bal.sorszamok.empty()) {
        ki.push_back(static_cast<std::uint32_t>(l));
      } else {
        ki.insert(ki.end(), bal.sorszamok.begin() + static_cast<std::ptrdiff_t>(l * db),
                  bal.sorszamok.begin() + static_cast<std::ptrdiff_t>((l + 1) * db));
      }
    };
    // The lookups hand out only the rows with a partner; an anti join keeps those between.
    std::size_t kovetkezo = eleje;
    join_bejar(
        bal, jobb, terv,
        [&](std::size_t l, std::span<const std::uint32_t>, const std::vector<std::string_view>&) {
          if (parral) {
            megtart(l);
          } else {
            for (; kovetkezo < l; ++kovetkezo) megtart(kovetkezo);
          }
          kovetkezo = l + 1;
          return true;
        },
        eleje, vege, bal_cellai::kulcsig);
    if (!parral)
      for (; kovetkezo < vege; ++kovetkezo) megtart(kovetkezo);
    reszek[i] = std::move(ki);
  });
  reszeket_osszefuz(reszek, uj.sorszamok);
  uj.sorok = uj.sorszamok.size() / db;
  return uj;
}

std::unique_ptr<tabla> lancot_kiegeszit(lanc& l, const tabla& jobb, const join_terv& terv,
                                        join_fajta fajta,
                                        const std::vector<std::uint32_t>& parnelkul,
                                        const beallitasok& beall, std::unique_ptr<tabla> elozo) {
  assert(elozo == nullptr || (elozo.get() == l.tablak[0] && !l.bemeneti));
  // A chain names the right rows by their numbers.
  assert(terv.sorrend_helyei.empty());
  const lepes s{l, jobb, terv, fajta, parnelkul};
  auto t = std::make_unique<tabla>();
  // Each piece of places is made into rows of its own on a worker; the pieces are appended
  // in order.
  const std::size_t helyek = lepes_helyei(s), darab_sorai = beall.lanc_darab_sorai;
  sorrendben<sortar>(
      beall.szalak, (helyek + darab_sorai - 1) / darab_sorai,
      [&](std::size_t i, sortar& d) {
        d = sortar{};
        std::vector<std::string_view> cellak;
        lepes_sorait_bejar(
            s,
            [&](const std::vector<std::string_view>& b, const std::vector<std::string_view>* j,
                std::size_t, std::size_t) {
              join_sort_epit(b, *j, terv, cellak);
              sor_hozzaad(d, cellak);
              return true;
            },
            i * darab_sorai, (i + 1) * darab_sorai, 0);
      },
      [&](std::size_t, sortar& d) {
        sortar& ki = t->sorok;
        const std::uint64_t eltolas = ki.tar->size();
        ki.tar->append(*d.tar);
        for (const std::uint64_t k : d.kezdet) ki.kezdet.push_back(eltolas + k);
        ki.legrovidebb = std::min(ki.legrovidebb, d.legrovidebb);
        ki.leghosszabb = std::max(ki.leghosszabb, d.leghosszabb);
        return true;
      });
  // The names before are the table's before, which is not read again; only the step's own
  // are copied.
  if (elozo != nullptr) t->oszlopok = std::move(elozo->oszlopok);
  t->oszlopok.reserve(terv.oszlopok.size());
  for (std::size_t i = t->oszlopok.size(); i < terv.oszlopok.size(); ++i)
    t->oszlopok.push_back(terv.oszlopok[i]);
  l = lanc_tablabol(*t, false, terv.oszlopok);
  return t;
}
