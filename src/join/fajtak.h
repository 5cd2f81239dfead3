#pragma once
// The kinds of join: what one step of each kind makes of its rows. The pairs, as the inner
// join has them; the left rows without a partner and the right rows that paired with none,
// filled in with the missing cell, which equals no cell. A step's rows are walked here in
// order; which steps a run takes, and what becomes of their rows, is the join run's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/tabla.h"
#include "join/index.h"
#include "join/kereses.h"
#include "join/lanc.h"

/// The cell that an outer step fills in where its row has no partner; a form writes it as an
/// empty field. A form whose stored cells never hold these bytes (its reader keeps the byte
/// 0x1f only as a mark before another letter) may join by the other kinds: there the missing
/// cell equals no cell of a right table, and a row whose key holds it finds no partner in a
/// later step. A form whose cells could hold them joins by the inner kind alone.
inline constexpr char hianyzo_cella_bajtjai[] = {'\x1f', '0'};
inline constexpr std::string_view hianyzo_cella{hianyzo_cella_bajtjai, 2};

/// Whether a left, right or full join, which keeps rows without a partner.
constexpr bool kulso(join_fajta f) {
  return f == join_fajta::bal || f == join_fajta::jobb || f == join_fajta::teljes;
}

/// Whether a semi or an anti join, whose steps only keep or drop left rows.
constexpr bool szuro(join_fajta f) {
  return f == join_fajta::felig || f == join_fajta::anti;
}

/// Whether the right rows that paired with none are kept.
constexpr bool jobbat_megtart(join_fajta f) {
  return f == join_fajta::jobb || f == join_fajta::teljes;
}

/// The right rows of join(bal, jobb), prepared as `terv` (its rows still numbers, not turned
/// into starts by sorrend_helyekre), that pair with no left row, ascending. The left rows are
/// looked up in pieces of beall.lanc_darab_sorai on the workers.
std::vector<std::uint32_t> parnelkuli_jobb_sorok(const lanc& bal, const tabla& jobb,
                                                 const join_terv& terv, const beallitasok& beall);

/// One step of a join of an inner or outer kind: its operands, their plan, the kind, and for
/// a right or full join the right rows that paired with none (parnelkuli_jobb_sorok).
struct lepes {
  const lanc& bal;
  const tabla& jobb;
  const join_terv& terv;
  join_fajta fajta;
  std::span<const std::uint32_t> parnelkul;
};

/// A step's rows are numbered by where they come from: left row l, with all its rows, as l;
/// the k-th right row that paired with none as bal.sorok + k. Their count:
inline std::size_t lepes_helyei(const lepes& s) {
  return s.bal.sorok + s.parnelkul.size();
}

/// The left cells of the k-th right row without a partner, whose cells are `j`: missing but at
/// the paired positions, which take the right's cells (the first right column of a pair
/// where two pair with one left column).
void parnelkuli_bal_cellai(const lepes& s, const std::vector<std::string_view>& j,
                           std::vector<std::string_view>& b);

/// Calls sor(left cells, right cells, place, right row: its number, or its start once
/// sorrend_helyekre has run; a number for a right row without a partner) for each row of
/// step s from the places [eleje, vege) in order, until it returns false; the first `kihagy`
/// rows of place eleje are passed over. A row without a partner has the missing cell at each
/// position of the other side that no pair fills.
template <class F>
void lepes_sorait_bejar(const lepes& s, F&& sor, std::size_t eleje, std::size_t vege,
                        std::size_t kihagy) {
  const std::size_t n = s.bal.sorok;
  vege = std::min(vege, lepes_helyei(s));
  std::vector<std::string_view> j, b;
  bool tovabb = true;
  // The matches of left rows [eleje, ig), in order.
  const auto parokat = [&](std::size_t ig, auto&& elotte) {
    join_bejar(
        s.bal, s.jobb, s.terv,
        [&](std::size_t l, std::span<const std::uint32_t> jobbak,
            const std::vector<std::string_view>& bal) {
          if (!elotte(l)) return tovabb = false;
          if (l == eleje) jobbak = jobbak.subspan(std::min(kihagy, jobbak.size()));
          if (const bontott_sorok* const c = s.terv.jobb_cellai.get()) {
            // The rows' cells cut once, by their places in the groups.
            auto cella = c->cellak.begin() +
                         (jobbak.data() - kiadott_sorok(s.terv).data()) *
                             static_cast<std::ptrdiff_t>(c->db);
            for (const std::uint32_t r : jobbak) {
              j.assign(cella, cella + static_cast<std::ptrdiff_t>(c->db));
              cella += static_cast<std::ptrdiff_t>(c->db);
              if (!sor(bal, &j, l, r)) return tovabb = false;
            }
            return true;
          }
          for (const std::uint32_t r : jobbak) {
            sort_bont(jobb_sor_eleje(s.jobb, s.terv, r), jobb_szoveg_vege(s.jobb, s.terv), j);
            if (!sor(bal, &j, l, r)) return tovabb = false;
          }
          return true;
        },
        eleje, ig);
  };
  if (eleje < n && (s.fajta == join_fajta::bal || s.fajta == join_fajta::teljes)) {
    // Each left row without a partner once, in its place among the others.
    const std::vector<std::string_view> nincs(s.jobb.oszlopok.size(), hianyzo_cella);
    std::size_t kovetkezo = eleje;  // the first left row not yet handed out
    const auto par_nelkul = [&](std::size_t ig) {
      for (; kovetkezo < ig; ++kovetkezo) {
        if (kovetkezo == eleje && kihagy > 0) continue;
        lanc_cellai(s.bal, kovetkezo, b);
        if (!sor(b, &nincs, kovetkezo, std::uint32_t{0})) return false;
      }
      return true;
    };
    const std::size_t ig = std::min(vege, n);
    parokat(ig, [&](std::size_t l) {
      if (!par_nelkul(l)) return false;
      kovetkezo = l + 1;
      return true;
    });
    if (tovabb) tovabb = par_nelkul(ig);
  } else if (eleje < n) {
    parokat(std::min(vege, n), [](std::size_t) { return true; });
  }
  if (!tovabb) return;
  for (std::size_t i = std::max(eleje, n); i < vege; ++i) {
    if (i == eleje && kihagy > 0) continue;
    const std::uint32_t r = s.parnelkul[i - n];
    sort_bont(s.jobb.sorok, r, j);
    parnelkuli_bal_cellai(s, j, b);
    if (!sor(b, &j, i, r)) return;
  }
}
