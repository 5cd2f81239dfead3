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

#include "alap/tabla.h"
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
inline std::optional<std::size_t> referencia_rendez(egyszeru_tabla& t) {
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
