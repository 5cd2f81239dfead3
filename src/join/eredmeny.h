#pragma once
// The last step of a run: the rows of its last join, or of a one-entry join list's table,
// walked in order and handed to the form's writer in the result's column order, on the
// workers a piece of them at a time, kept in order. Which rows there are is the index's, the
// chain's and the kind's; what their bytes are, the writer's; where they go, the sink's.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/haladas.h"
#include "alap/kimenet.h"
#include "alap/szalak.h"
#include "alap/tabla.h"
#include "join/fajtak.h"
#include "join/kereses.h"
#include "join/lanc.h"
#include "join/oszloprend.h"

/// A writer of the result in one form, which the run is given: what stands before the result
/// (`kezd`), its header (`fejet_ir`, false when the form writes no rows behind it), and each
/// row, cella(i) its i-th cell of db in written order (`sort_ir`). Rows may be written into
/// sinks of their own on the workers, so a writer keeps no state of its own between calls.
template <class I>
concept eredmeny_iro = requires(const I& iro, kimenet& k, const std::vector<std::string>& nevek,
                                std::string_view (*cella)(std::size_t)) {
  iro.kezd(k);
  { iro.fejet_ir(k, nevek) } -> std::same_as<bool>;
  iro.sort_ir(k, std::size_t{}, cella);
};

/// Where the last step of the run takes its rows from: one table alone (a one-entry join
/// list, or the chain of a semi or anti join) or the join of the run so far with the last
/// table, of an inner or an outer kind.
struct utolso_lepes {
  lanc bal;
  const tabla* jobb = nullptr;  // null: the rows of bal alone
  join_terv terv;
  std::vector<std::string> oszlopok;
  join_fajta fajta = join_fajta::belso;
  std::vector<std::uint32_t> parnelkul;  // a right or full join's right rows without a partner
};

/// The last step as a step of its kind; only where it has a right table.
inline lepes lepese(const utolso_lepes& u) {
  return {u.bal, *u.jobb, u.terv, u.fajta, u.parnelkul};
}

/// The places of the last step's rows (see lepes_helyei).
inline std::size_t utolso_helyei(const utolso_lepes& u) {
  return u.jobb == nullptr ? u.bal.sorok : lepes_helyei(lepese(u));
}

/// The ordering of the result's columns needs a cell for every column in every row of two or
/// more columns; a short row can only come from an operand row shorter than its header. The
/// first such row's source (for a one-entry list, its table's own row), or none.
std::optional<sor_forrasa> rovid_eredmeny_sort_keres(const utolso_lepes& u);

/// Where written column c of a result row comes from, when the left row holds exactly the
/// left operand's columns and the right row the right one's: a left cell or a right one.
struct cella_forrasa {
  bool jobb;
  std::size_t poz;
};

/// The source of each written column, in the order `sorrend` (see rendez_sorrend).
std::vector<cella_forrasa> iras_terve(const utolso_lepes& u,
                                      const std::vector<std::size_t>& sorrend);

namespace eredmeny_reszletei {

// Calls sor(left cells, right cells or null, place, right row) for each row of the last step
// that comes from the places [eleje, vege) (see lepes_sorait_bejar), in order, until it
// returns false; the first `kihagy` rows of place eleje are passed over.
template <class F>
void sorokat_bejar(const utolso_lepes& u, F&& sor, std::size_t eleje, std::size_t vege,
                   std::size_t kihagy) {
  if (u.jobb == nullptr) {
    vege = std::min(vege, u.bal.sorok);
    std::vector<std::string_view> b;
    for (std::size_t i = eleje + (kihagy > 0 ? 1 : 0); i < vege; ++i) {
      lanc_cellai(u.bal, i, b);
      if (!sor(b, nullptr, i, 0)) return;
    }
    return;
  }
  lepes_sorait_bejar(lepese(u), sor, eleje, vege, kihagy);
}

// Where writing the rows of some places stopped: the place and how many of its rows were
// written, or {vege, 0} when it got to the end.
struct megallas {
  std::size_t sor, kihagy;
};

// The result rows of places [eleje, vege) handed to the writer, from row `kihagy` of the
// first; stops once `korlat` bytes have passed through k.
template <class Iro>
megallas sorait_irja(kimenet& k, const Iro& iro, const utolso_lepes& u,
                     const std::vector<std::size_t>& sorrend, std::size_t eleje, std::size_t vege,
                     std::size_t kihagy, std::uint64_t& sorok, std::uint64_t korlat) {
  std::vector<std::string_view> sor, ki;
  const std::vector<cella_forrasa> terv = iras_terve(u, sorrend);
  std::vector<std::string_view> cellai(terv.size());
  const std::size_t bal_db = u.bal.oszlopok.size();
  const std::size_t jobb_db = u.jobb != nullptr ? u.jobb->oszlopok.size() : 0;
  megallas m{vege, 0};
  std::size_t elozo = eleje, irt = kihagy;
  sorokat_bejar(
      u,
      [&](const std::vector<std::string_view>& b, const std::vector<std::string_view>* j,
          std::size_t l, std::size_t) {
        if (l != elozo) {
          elozo = l;
          irt = 0;
        }
        if (k.kiirt + k.hossz >= korlat) {
          m = {l, irt};
          return false;
        }
        if (b.size() == bal_db && (j == nullptr || j->size() == jobb_db)) {
          // The row's cells in written order, gathered once: the writer reads each twice.
          const std::string_view* const forras[2] = {b.data(), j != nullptr ? j->data() : nullptr};
          for (std::size_t i = 0; i < terv.size(); ++i)
            cellai[i] = forras[terv[i].jobb][terv[i].poz];
          iro.sort_ir(k, terv.size(), [&](std::size_t i) { return cellai[i]; });
        } else {
          // Rows of other widths move cells; they take the general path.
          if (j != nullptr) join_sort_epit(b, *j, u.terv, sor);
          rendezett_sor(j != nullptr ? sor : b, sorrend, ki);
          iro.sort_ir(k, ki.size(), [&](std::size_t i) { return ki[i]; });
        }
        ++irt;
        ++sorok;
        return !k.hibas;
      },
      eleje, vege, kihagy);
  return m;
}

struct darab {
  kimenet k;  // into bajtok
  std::string bajtok;
  std::uint64_t sorok = 0;
  megallas hol{};
};

}  // namespace eredmeny_reszletei

/// Hands every row of the last step to `iro`, written into `k`, its cells in the order
/// `sorrend` (see rendez_sorrend). On the workers each piece of places is written into
/// memory of its own, up to a bound, and the writing thread writes the rest of a piece that
/// outgrows it, so that a left row with very many matches cannot make memory grow with the
/// result.
template <eredmeny_iro Iro>
void eredmenyt_ir(kimenet& k, const Iro& iro, const utolso_lepes& u,
                  const std::vector<std::size_t>& sorrend, const beallitasok& b) {
  using namespace eredmeny_reszletei;
  constexpr std::uint64_t korlatlan = std::numeric_limits<std::uint64_t>::max();
  const std::size_t n = utolso_helyei(u), darab_sorai = b.eredmeny_darab_sorai;
  const std::size_t darabok = (n + darab_sorai - 1) / darab_sorai;
  if (szalak_szama(b.szalak) <= 1 || darabok < 2) {
    sorait_irja(k, iro, u, sorrend, 0, n, 0, haladas_eredmeny_sorai, korlatlan);
    return;
  }
  sorrendben<darab>(
      b.szalak, darabok,
      [&](std::size_t i, darab& d) {
        d.bajtok.clear();
        d.sorok = 0;
        memoriaba_nyit(d.k, d.bajtok);
        const std::size_t eleje = i * darab_sorai;
        d.hol = sorait_irja(d.k, iro, u, sorrend, eleje, std::min(n, eleje + darab_sorai), 0,
                            d.sorok, b.eredmeny_darab_korlat);
        kimenet_zar(d.k);
      },
      [&](std::size_t i, darab& d) {
        kimenet_tovabb(k, d.bajtok);
        haladas_eredmeny_sorai += d.sorok;
        const std::size_t vege = std::min(n, (i + 1) * darab_sorai);
        if (d.hol.sor < vege) {
          sorait_irja(k, iro, u, sorrend, d.hol.sor, vege, d.hol.kihagy, haladas_eredmeny_sorai,
                      korlatlan);
        }
        return !k.hibas;
      });
}
