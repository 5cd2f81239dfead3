#pragma once
// The plain forms of the relational operations, kept as the reference that the fast ones are
// checked against: the nested scan over both row lists and the selection sort on every row.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/tabla.h"
#include "join/fajtak.h"
#include "join/muveletek.h"

/// A table with its rows as plain lists of texts.
struct egyszeru_tabla {
  std::vector<std::string> oszlopok;
  std::vector<std::vector<std::string>> sorok;
  bool operator==(const egyszeru_tabla&) const = default;
};

inline egyszeru_tabla egyszeruen(const tabla& t) {
  egyszeru_tabla e{t.oszlopok, {}};
  for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i) e.sorok.push_back(sor_cellai(t.sorok, i));
  return e;
}

inline tabla tablava(std::string nev, const egyszeru_tabla& e) {
  tabla t;
  t.nev = std::move(nev);
  t.oszlopok = e.oszlopok;
  for (const auto& sor : e.sorok) sor_hozzaad(t.sorok, {sor.begin(), sor.end()});
  return t;
}

struct referencia_eredmeny {
  egyszeru_tabla eredmeny;
  std::optional<rovid_sor> hiba;
};

/// The join as a nested scan: pairs in the right table's column order, the first left column
/// of a name, every left row against every right row, pairs tested until the first difference.
inline referencia_eredmeny referencia_join(const egyszeru_tabla& bal, const egyszeru_tabla& jobb) {
  referencia_eredmeny e;
  e.eredmeny.oszlopok = bal.oszlopok;
  std::vector<std::pair<std::size_t, std::size_t>> parok;
  for (std::size_t j = 0; j < jobb.oszlopok.size(); ++j) {
    bool talalt = false;
    for (std::size_t i = 0; i < bal.oszlopok.size() && !talalt; ++i) {
      if (bal.oszlopok[i] == jobb.oszlopok[j]) {
        parok.emplace_back(i, j);
        talalt = true;
      }
    }
    if (!talalt) e.eredmeny.oszlopok.push_back(jobb.oszlopok[j]);
  }
  for (std::size_t l = 0; l < bal.sorok.size(); ++l) {
    for (std::size_t r = 0; r < jobb.sorok.size(); ++r) {
      const auto& b = bal.sorok[l];
      const auto& j = jobb.sorok[r];
      bool egyezik = true;
      for (const auto& [bp, jp] : parok) {
        if (bp >= b.size()) {
          e.hiba = rovid_sor{true, l};
          return e;
        }
        if (jp >= j.size()) {
          e.hiba = rovid_sor{false, r};
          return e;
        }
        if (b[bp] != j[jp]) {
          egyezik = false;
          break;
        }
      }
      if (!egyezik) continue;
      std::vector<std::string> sor = b;
      for (std::size_t p = 0; p < j.size(); ++p) {
        bool parban = false;
        for (const auto& par : parok) parban = parban || par.second == p;
        if (!parban) sor.push_back(j[p]);
      }
      e.eredmeny.sorok.push_back(std::move(sor));
    }
  }
  return e;
}

/// The ordering as a selection sort moving the first greatest name to the back, exchanging the
/// cells of every row on every pass. Returns the first row too short for that.
template <class Tabla>
std::optional<std::size_t> referencia_rendez(Tabla& t) {
  const std::size_t n = t.oszlopok.size();
  if (n >= 2)
    for (std::size_t i = 0; i < t.sorok.size(); ++i)
      if (t.sorok[i].size() < n) return i;
  for (std::ptrdiff_t hatar = static_cast<std::ptrdiff_t>(n) - 1; hatar > 0; --hatar) {
    std::size_t legnagyobb = 0;
    for (std::size_t p = 0; p <= static_cast<std::size_t>(hatar); ++p)
      if (t.oszlopok[p] > t.oszlopok[legnagyobb]) legnagyobb = p;
    const auto h = static_cast<std::size_t>(hatar);
    std::swap(t.oszlopok[h], t.oszlopok[legnagyobb]);
    for (auto& sor : t.sorok) std::swap(sor[h], sor[legnagyobb]);
  }
  return std::nullopt;
}

/// A table whose cells may be missing (none), as the outer kinds of join fill them in; every
/// row holds its header's cells.
using hianyos_sor = std::vector<std::optional<std::string>>;
struct hianyos_tabla {
  std::vector<std::string> oszlopok;
  std::vector<hianyos_sor> sorok;
  bool operator==(const hianyos_tabla&) const = default;
};

inline hianyos_tabla hianyosan(const egyszeru_tabla& t) {
  hianyos_tabla h{t.oszlopok, {}};
  for (const auto& sor : t.sorok) h.sorok.emplace_back(sor.begin(), sor.end());
  return h;
}

/// The table in the row store, a missing cell as the join's (hianyzo_cella).
inline tabla hianyos_tablava(std::string nev, const hianyos_tabla& h) {
  tabla t;
  t.nev = std::move(nev);
  t.oszlopok = h.oszlopok;
  for (const hianyos_sor& sor : h.sorok) {
    std::vector<std::string_view> cellak;
    for (const auto& c : sor) cellak.push_back(c ? std::string_view(*c) : hianyzo_cella);
    sor_hozzaad(t.sorok, cellak);
  }
  return t;
}

/// Cells of the row store, the join's missing cell as none.
inline hianyos_sor hianyos_sorkent(const std::vector<std::string_view>& cellak) {
  hianyos_sor sor;
  for (const std::string_view c : cellak)
    sor.push_back(c == hianyzo_cella ? std::nullopt : std::optional<std::string>(c));
  return sor;
}

/// A small random table of 1 to `oszlopok` columns named from a tiny set and fewer than `sorok`
/// rows of cells from a tiny set, empty ones among them; with `hianyzo`, one cell in four
/// missing.
inline hianyos_tabla veletlen_hianyos_tabla(std::mt19937& v, unsigned oszlopok, unsigned sorok,
                                            bool hianyzo) {
  static const char* const nevek[] = {"a", "b", "k"};
  static const char* const cellak[] = {"", "0", "1"};
  hianyos_tabla t;
  for (unsigned c = 1 + v() % oszlopok; c > 0; --c) t.oszlopok.push_back(nevek[v() % 3]);
  for (unsigned r = v() % sorok; r > 0; --r) {
    hianyos_sor sor;
    for (std::size_t c = 0; c < t.oszlopok.size(); ++c)
      sor.push_back(hianyzo && v() % 4 == 0 ? std::nullopt
                                            : std::optional<std::string>(cellak[v() % 3]));
    t.sorok.push_back(std::move(sor));
  }
  return t;
}

/// One step of a join of kind `fajta` on the pairs `parok` (left position, right position, no
/// position twice on a side), by the rules of each kind over every left row against every
/// right row: two rows are partners when they agree on every pair, a missing cell agreeing with
/// none. The right's other columns are added under `jobb_nevei`, their names in the right's
/// column order.
inline hianyos_tabla referencia_parokkal(const hianyos_tabla& bal, const hianyos_tabla& jobb,
                                         const std::vector<std::pair<std::size_t, std::size_t>>& parok,
                                         const std::vector<std::string>& jobb_nevei,
                                         join_fajta fajta) {
  std::vector<std::size_t> sajat;  // the right's columns that pair with none
  for (std::size_t j = 0; j < jobb.oszlopok.size(); ++j)
    if (std::none_of(parok.begin(), parok.end(), [&](const auto& p) { return p.second == j; }))
      sajat.push_back(j);
  const auto partnerek = [&](const hianyos_sor& b, const hianyos_sor& j) {
    for (const auto& [bp, jp] : parok)
      if (!b[bp] || !j[jp] || *b[bp] != *j[jp]) return false;
    return true;
  };
  const bool szuro = fajta == join_fajta::felig || fajta == join_fajta::anti;
  hianyos_tabla e{bal.oszlopok, {}};
  if (!szuro)
    for (std::size_t i = 0; i < sajat.size(); ++i) e.oszlopok.push_back(jobb_nevei[i]);
  const auto hozzafuz = [&](hianyos_sor sor, const hianyos_sor* j) {
    for (const std::size_t p : sajat) sor.push_back(j ? (*j)[p] : std::nullopt);
    e.sorok.push_back(std::move(sor));
  };
  std::vector<bool> jobb_parban(jobb.sorok.size(), false);
  for (const hianyos_sor& b : bal.sorok) {
    bool van = false;
    for (std::size_t r = 0; r < jobb.sorok.size(); ++r) {
      if (!partnerek(b, jobb.sorok[r])) continue;
      van = true;
      jobb_parban[r] = true;
      if (!szuro) hozzafuz(b, &jobb.sorok[r]);
    }
    if ((fajta == join_fajta::felig && van) || (fajta == join_fajta::anti && !van)) {
      e.sorok.push_back(b);
    } else if (!van && (fajta == join_fajta::bal || fajta == join_fajta::teljes)) {
      hozzafuz(b, nullptr);
    }
  }
  if (fajta != join_fajta::jobb && fajta != join_fajta::teljes) return e;
  for (std::size_t r = 0; r < jobb.sorok.size(); ++r) {
    if (jobb_parban[r]) continue;
    hianyos_sor b(bal.oszlopok.size());
    // The first right column of a name fills the left column that it pairs with.
    for (auto p = parok.rbegin(); p != parok.rend(); ++p) b[p->first] = jobb.sorok[r][p->second];
    hozzafuz(std::move(b), &jobb.sorok[r]);
  }
  return e;
}

/// One step of a join of kind `fajta` on the equally named columns: each right column pairs
/// with the first left column of its name.
inline hianyos_tabla referencia_fajtaval(const hianyos_tabla& bal, const hianyos_tabla& jobb,
                                         join_fajta fajta) {
  std::vector<std::pair<std::size_t, std::size_t>> parok;
  std::vector<std::string> nevei;
  for (std::size_t j = 0; j < jobb.oszlopok.size(); ++j) {
    const auto i = std::find(bal.oszlopok.begin(), bal.oszlopok.end(), jobb.oszlopok[j]);
    if (i == bal.oszlopok.end()) {
      nevei.push_back(jobb.oszlopok[j]);
    } else {
      parok.emplace_back(static_cast<std::size_t>(i - bal.oszlopok.begin()), j);
    }
  }
  return referencia_parokkal(bal, jobb, parok, nevei, fajta);
}

/// One step of a join of kind `fajta` on keys chosen as (chain column, right column) names:
/// each pair's first columns of its names paired; the right's other columns named as they
/// are, or NAME_N where the chain holds the name (N = `hely`, the right table's place from 1),
/// with _N again while taken by the chain, by the right table or by a name given before.
inline hianyos_tabla referencia_kulcsokkal(
    const hianyos_tabla& bal, const hianyos_tabla& jobb,
    const std::vector<std::pair<std::string, std::string>>& kulcsok, std::size_t hely,
    join_fajta fajta) {
  const auto helye = [](const std::vector<std::string>& nevek, const std::string& n) {
    return static_cast<std::size_t>(std::find(nevek.begin(), nevek.end(), n) - nevek.begin());
  };
  const auto benne = [](const std::vector<std::string>& nevek, const std::string& n) {
    return std::find(nevek.begin(), nevek.end(), n) != nevek.end();
  };
  std::vector<std::pair<std::size_t, std::size_t>> parok;
  for (const auto& [l, j] : kulcsok) parok.emplace_back(helye(bal.oszlopok, l), helye(jobb.oszlopok, j));
  std::vector<std::string> foglalt = bal.oszlopok, nevei;
  foglalt.insert(foglalt.end(), jobb.oszlopok.begin(), jobb.oszlopok.end());
  for (std::size_t j = 0; j < jobb.oszlopok.size(); ++j) {
    if (std::any_of(parok.begin(), parok.end(), [&](const auto& p) { return p.second == j; }))
      continue;
    std::string nev = jobb.oszlopok[j];
    if (benne(bal.oszlopok, nev)) {
      do {
        nev.append(1, '_').append(std::to_string(hely));
      } while (benne(foglalt, nev));
      foglalt.push_back(nev);
    }
    nevei.push_back(nev);
  }
  return referencia_parokkal(bal, jobb, parok, nevei, fajta);
}

/// A small random table whose columns come from a tiny set of names, so that shared, repeated
/// and case-different names all occur: fewer than `oszlopok` columns and `sorok` rows, one
/// row in `elteres` (none when 0) up to `szoras` cells shorter or longer than the header.
/// `fajlba`: no row is a single empty cell, which a file could not hold (it is an empty line).
inline egyszeru_tabla veletlen_tabla(std::mt19937& v, unsigned oszlopok, unsigned sorok,
                                     unsigned elteres, bool fajlba, unsigned szoras = 1) {
  static const char* const nevek[] = {"a", "b", "A", "k"};
  static const char* const cellak[] = {"", "0", "1", "01"};
  egyszeru_tabla t;
  const int oszlopszam = static_cast<int>(v() % oszlopok);
  for (int i = 0; i < oszlopszam; ++i) t.oszlopok.push_back(nevek[v() % 4]);
  const int sorszam = static_cast<int>(v() % sorok);
  for (int s = 0; s < sorszam; ++s) {
    int hossz = oszlopszam;
    if (elteres != 0 && v() % elteres == 0)
      hossz += static_cast<int>(v() % (2 * szoras + 1)) - static_cast<int>(szoras);
    std::vector<std::string> sor;
    for (int c = 0; c < std::max(hossz, 1); ++c) sor.push_back(cellak[v() % 4]);
    if (fajlba && sor.size() == 1 && sor[0].empty()) sor[0] = "0";
    t.sorok.push_back(sor);
  }
  return t;
}

/// A random join list for round `kor`: now and then one long enough for the chain to be turned
/// into a table on the way, else `rovid` to `rovid + 1` entries; every other round only rows
/// as long as their headers, so that the reduction runs. Tables T0, T1, ... in list order.
inline void veletlen_join_lista(std::mt19937& v, int kor, int rovid, unsigned pontos_sorai,
                                std::vector<tabla>& tablak, std::vector<std::string>& join_lista) {
  const int db = kor % 10 == 0 ? 8 + static_cast<int>(v() % 5) : rovid + static_cast<int>(v() % 2);
  const bool pontos = kor % 2 == 1;
  for (int i = 0; i < db; ++i) {
    join_lista.push_back(std::string("T").append(std::to_string(i)));
    tablak.push_back(tablava(join_lista.back(),
                             veletlen_tabla(v, 4, pontos ? pontos_sorai : 6, pontos ? 0 : 8, true)));
  }
}
