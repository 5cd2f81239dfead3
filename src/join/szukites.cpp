// The reduction: the pairs between the entries found from their columns, and the semi-join
// passes along them (once each way over a tree, in rounds over a cycle) through key filters.
#include "join/szukites.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "join/kulcsok.h"

namespace {

constexpr std::size_t soha = std::numeric_limits<std::size_t>::max();

// Rows of two entries that a result row joins agree pair by pair: entry `kesobbi`'s cells at
// kesobbi_poz[k] equal entry `korabbi`'s at korabbi_poz[k], korabbi < kesobbi.
struct el {
  std::size_t kesobbi, korabbi;
  std::vector<std::size_t> kesobbi_poz, korabbi_poz;
};

struct szerkezet {
  std::vector<el> elek;
  bool fa = true;
};

// The steps' pairs as pairs between entries. Every column of the chain so far comes from one
// entry's column, and so does every cell under it while each row holds exactly its header's
// cells; a step pairs each right column with the first column of its name so far, as
// join_parokat_keres does. A column is thus a value that every entry pairing with it shares.
// An entry whose shared columns all lie in one earlier entry gets one edge to it; one whose
// columns come from several, no one of which holds them all, gets an edge to each of them.
szerkezet szerkezetet_keres(const std::vector<const tabla*>& b) {
  const std::size_t m = b.size();
  std::vector<std::pair<std::size_t, std::size_t>> eredet;  // per chain column: entry, column
  std::vector<std::vector<std::size_t>> tagjai;  // per chain column: entries holding it, ascending
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> parok(m);  // column, chain column
  std::unordered_map<std::string_view, std::size_t, szoveg_hash> elso;
  for (std::size_t i = 0; i < m; ++i) {
    const std::vector<std::string>& oszlopok = b[i]->oszlopok;
    const std::size_t ujak = eredet.size();
    for (std::size_t c = 0; c < oszlopok.size(); ++c) {
      const auto talalt = i == 0 ? elso.end() : elso.find(oszlopok[c]);
      if (talalt == elso.end()) {
        eredet.emplace_back(i, c);
        tagjai.push_back({i});
      } else {
        parok[i].emplace_back(c, talalt->second);
        if (tagjai[talalt->second].back() != i) tagjai[talalt->second].push_back(i);
      }
    }
    // A step's own columns are paired only from the next step on.
    for (std::size_t p = ujak; p < eredet.size(); ++p)
      elso.try_emplace(oszlopok[eredet[p].second], p);
  }
  std::vector<std::vector<std::size_t>> kozosei(
      m);  // per entry: its shared chain columns, ascending
  for (std::size_t p = 0; p < tagjai.size(); ++p)
    if (tagjai[p].size() > 1)
      for (const std::size_t e : tagjai[p]) kozosei[e].push_back(p);
  // The column of entry e under chain column p: its own, or the first it pairs with p.
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> rendezve(
      m);  // chain column, column
  const auto oszlopa = [&](std::size_t e, std::size_t p) {
    if (eredet[p].first == e) return eredet[p].second;
    if (rendezve[e].empty()) {
      for (const auto& [c, q] : parok[e]) rendezve[e].emplace_back(q, c);
      std::sort(rendezve[e].begin(), rendezve[e].end());
    }
    return std::lower_bound(rendezve[e].begin(), rendezve[e].end(),
                            std::make_pair(p, std::size_t{0}))
        ->second;
  };

  szerkezet sz;
  for (std::size_t i = 1; i < m; ++i) {
    if (parok[i].empty()) continue;
    std::vector<std::size_t> kozos;
    for (const auto& par : parok[i]) kozos.push_back(par.second);
    std::sort(kozos.begin(), kozos.end());
    kozos.erase(std::unique(kozos.begin(), kozos.end()), kozos.end());
    // Candidates: the earlier entries holding the column that the fewest entries hold.
    const std::vector<std::size_t>* jeloltek = &tagjai[kozos[0]];
    for (const std::size_t p : kozos)
      if (tagjai[p].size() < jeloltek->size()) jeloltek = &tagjai[p];
    std::size_t szulo = soha;
    for (std::size_t k = 0; k < std::min<std::size_t>(jeloltek->size(), 64); ++k) {
      const std::size_t e = (*jeloltek)[k];
      if (e >= i) break;
      if (std::includes(kozosei[e].begin(), kozosei[e].end(), kozos.begin(), kozos.end())) {
        szulo = e;
        break;
      }
    }
    if (szulo != soha) {
      el uj{i, szulo, {}, {}};
      for (const auto& [c, p] : parok[i]) {
        uj.kesobbi_poz.push_back(c);
        uj.korabbi_poz.push_back(oszlopa(szulo, p));
      }
      sz.elek.push_back(std::move(uj));
      continue;
    }
    sz.fa = false;
    const std::size_t eddig = sz.elek.size();
    for (const auto& [c, p] : parok[i]) {
      const std::size_t e = eredet[p].first;
      auto cel = std::find_if(sz.elek.begin() + static_cast<std::ptrdiff_t>(eddig), sz.elek.end(),
                              [&](const el& x) { return x.korabbi == e; });
      if (cel == sz.elek.end()) {
        sz.elek.push_back({i, e, {}, {}});
        cel = sz.elek.end() - 1;
      }
      cel->kesobbi_poz.push_back(c);
      cel->korabbi_poz.push_back(eredet[p].second);
    }
  }
  return sz;
}

std::size_t maradt_db(const szukites& sz, const std::vector<const tabla*>& b, std::size_t i) {
  return sz.sorai[i] ? sz.sorai[i]->size() : sorok_szama(b[i]->sorok);
}

// Whether a test of entry i's rows left against `probak` may drop enough of them to pay for
// itself: a sample of every k-th row, about 1,024 of a large entry, is tested first, and where
// every row of it stays, the pass is not worth its cost. That only leaves rows that the
// chain's steps then drop themselves, so the result stays the same whatever the sample says.
bool probara_ero(const szukites& sz, const std::vector<const tabla*>& b, std::size_t i,
                 const std::vector<szuro_oszlopai>& probak, const beallitasok& beall) {
  const std::size_t n = maradt_db(sz, b, i);
  if (probak.empty() || beall.szukites_mintaja == 0 || n < beall.szukites_mintaja)
    return !probak.empty();
  const std::size_t lepes = std::max<std::size_t>(2, n / 1024);
  std::vector<std::uint32_t> minta;
  for (std::size_t k = lepes / 2; k < n; k += lepes)
    minta.push_back(sz.sorai[i] ? (*sz.sorai[i])[k] : static_cast<std::uint32_t>(k));
  return kulcsszurokkel_valogat(*b[i], &minta, probak, {}, beall).has_value();
}

// One pass over entry i's rows left (see kulcsszurokkel_valogat). Whether any row went.
bool valogat(szukites& sz, const std::vector<const tabla*>& b, std::size_t i,
             const std::vector<szuro_oszlopai>& probak_,
             const std::vector<szuro_oszlopai>& bovitendok, const beallitasok& beall) {
  static const std::vector<szuro_oszlopai> nincs;
  const std::vector<szuro_oszlopai>& probak = probara_ero(sz, b, i, probak_, beall) ? probak_ : nincs;
  if (probak.empty() && bovitendok.empty()) return false;
  std::optional<std::vector<std::uint32_t>> maradt =
      kulcsszurokkel_valogat(*b[i], sorai_ha_kevesebb(sz, i), probak, bovitendok, beall);
  if (!maradt) return false;
  sz.sorai[i] = std::move(maradt);
  return true;
}

// The pairs form a tree with every edge toward an earlier entry. A pass from the last entry
// back to the first leaves of each entry only rows that its later partners, and theirs, can
// extend; the chain grows from the first entry by partners of entries it holds, so every row
// of every step then extends to a result row. The first entry's rows that the second cannot
// extend are left to the first step, which drops them for what the pass would cost. A pass
// forward again drops the rows of later entries that have lost their partners, which only
// pays where a partner lost rows. Each pass reads an entry's rows once, testing them against
// its partners' filters and filling the filter that its own partner will test.
bool faban_szukit(szukites& sz, const std::vector<const tabla*>& b, const std::vector<el>& elek,
                  const beallitasok& beall) {
  const std::size_t m = b.size();
  std::vector<std::size_t> felfele(m, soha);        // per entry: its edge to an earlier one
  std::vector<std::vector<std::size_t>> lefele(m);  // per entry: the edges of its later partners
  for (std::size_t k = 0; k < elek.size(); ++k) {
    felfele[elek[k].kesobbi] = k;
    lefele[elek[k].korabbi].push_back(k);
  }
  std::vector<kulcsszuro> szurok(elek.size());  // per edge, while it waits for its other end
  std::vector<bool> valtozott(m, false);
  for (std::size_t i = m; i-- > 0;) {
    std::vector<szuro_oszlopai> probak, bovitendok;
    for (const std::size_t k : lefele[i])
      if (elek[k].kesobbi != 1) probak.push_back({&szurok[k], &elek[k].korabbi_poz});
    if (const std::size_t k = felfele[i]; k != soha && i != 1) {
      szurok[k] = kulcsszuro_keszit(maradt_db(sz, b, i));
      bovitendok.push_back({&szurok[k], &elek[k].kesobbi_poz});
    }
    valtozott[i] = valogat(sz, b, i, probak, bovitendok, beall);
    for (const std::size_t k : lefele[i]) szurok[k] = {};
    if (valtozott[i] && sz.sorai[i]->empty()) return false;
  }
  for (std::size_t i = 0; i < m; ++i) {
    std::vector<szuro_oszlopai> probak, bovitendok;
    const std::size_t k = felfele[i];
    if (k != soha && valtozott[elek[k].korabbi])
      probak.push_back({&szurok[k], &elek[k].kesobbi_poz});
    if (valtozott[i] || !probak.empty()) {
      for (const std::size_t j : lefele[i]) {
        szurok[j] = kulcsszuro_keszit(maradt_db(sz, b, i));
        bovitendok.push_back({&szurok[j], &elek[j].korabbi_poz});
      }
    }
    valtozott[i] = valogat(sz, b, i, probak, bovitendok, beall) || valtozott[i];
    if (k != soha) szurok[k] = {};
    if (valtozott[i] && sz.sorai[i]->empty()) return false;
  }
  return true;
}

// Pairs that close a cycle, or a step whose pairs reach several entries: semi-joins both
// ways along every edge, each again only once its other end lost rows, until none drops a
// row. Each round is linear in the rows; the bound only stops a cycle that sheds a few rows
// a round.
bool korben_szukit(szukites& sz, const std::vector<const tabla*>& b, const std::vector<el>& elek,
                   const beallitasok& beall) {
  struct felig {
    std::size_t cel, forras;
    const std::vector<std::size_t>*cel_poz, *forras_poz;
    std::size_t latott;  // the version of `forras` it last ran with
  };
  std::vector<felig> feligek;
  for (auto e = elek.rbegin(); e != elek.rend(); ++e)
    feligek.push_back({e->korabbi, e->kesobbi, &e->korabbi_poz, &e->kesobbi_poz, soha});
  for (const el& e : elek)
    feligek.push_back({e.kesobbi, e.korabbi, &e.kesobbi_poz, &e.korabbi_poz, soha});
  std::vector<std::size_t> valtozat(b.size(), 0);  // raised whenever an entry loses rows
  for (int kor = 0; kor < 8; ++kor) {
    bool valtozott = false;
    for (felig& f : feligek) {
      if (f.latott == valtozat[f.forras]) continue;
      f.latott = valtozat[f.forras];
      kulcsszuro szuro = kulcsszuro_keszit(maradt_db(sz, b, f.forras));
      valogat(sz, b, f.forras, {}, {{&szuro, f.forras_poz}}, beall);
      if (!valogat(sz, b, f.cel, {{&szuro, f.cel_poz}}, {}, beall)) continue;
      if (sz.sorai[f.cel]->empty()) return false;
      ++valtozat[f.cel];
      valtozott = true;
    }
    if (!valtozott) break;
  }
  return true;
}

}  // namespace

std::optional<szukites> szukit(const std::vector<const tabla*>& bejegyzesek,
                               const beallitasok& beall) {
  for (const tabla* t : bejegyzesek)
    if (!pontos_szelessegu(*t)) return std::nullopt;
  szukites sz;
  sz.sorai.resize(bejegyzesek.size());
  const szerkezet sz_el = szerkezetet_keres(bejegyzesek);
  sz.fa = sz_el.fa;
  bool van_sor = true;
  for (const tabla* t : bejegyzesek) van_sor = van_sor && sorok_szama(t->sorok) > 0;
  if (van_sor)
    van_sor = sz.fa ? faban_szukit(sz, bejegyzesek, sz_el.elek, beall)
                    : korben_szukit(sz, bejegyzesek, sz_el.elek, beall);
  if (!van_sor) {
    sz.ures = true;
    for (auto& s : sz.sorai) s.emplace();
  }
  return sz;
}
