// `join` built on the chain's steps and the index, of the settings' kind, and `rendez` by the
// column order of the run's last step.
#include "join/muveletek.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "join/fajtak.h"
#include "join/lancolas.h"
#include "join/oszloprend.h"

// Joins two whole tables by preparing one plan, then branching on the kind of join, and separately
// reorders a table's columns by name. The left table is wrapped as a chain of one table, and
// join_elokeszit must fill the plan before any branch reads it; if it fails, the result holds only
// the failure. Semi and anti joins filter the chain, outer joins extend it into a table, and the
// inner join builds its rows here pair by pair. The reordering shares no state with the join and
// works in place.
join_eredmeny join(const tabla& bal_tabla, const tabla& jobb, const beallitasok& beall) {
  const lanc bal = lanc_tablabol(bal_tabla);
  join_eredmeny e;
  join_terv terv;
  if (join_akadaly a = join_elokeszit(bal, jobb, terv, beall)) {
    e.hiba = a.rovid;
    e.tul_sok_soros = a.tul_sok_soros;
    return e;
  }
  if (szuro(beall.fajta)) {
    const lanc l = lancot_szur(bal, jobb, terv, beall.fajta == join_fajta::felig, beall);
    e.eredmeny.oszlopok = l.oszlopok;
    std::vector<std::string_view> cellak;
    for (std::size_t i = 0; i < l.sorok; ++i) {
      lanc_cellai(l, i, cellak);
      // The filtered chain still has one table, so its row numbers index bal_tabla directly and
      // lead back to the input line.
      sor_hozzaad(e.eredmeny.sorok, cellak, sor_helye(bal_tabla.sorok, l.sorszamok[i]));
    }
    return e;
  }
  if (kulso(beall.fajta)) {
    lanc l = bal;
    // Right rows without a partner are looked up just for kinds that keep them; otherwise the list
    // stays empty and none are appended.
    const std::vector<std::uint32_t> parnelkul = jobbat_megtart(beall.fajta)
                                                     ? parnelkuli_jobb_sorok(bal, jobb, terv, beall)
                                                     : std::vector<std::uint32_t>{};
    e.eredmeny = std::move(*lancot_kiegeszit(l, jobb, terv, beall.fajta, parnelkul, beall, {}));
    return e;
  }
  e.eredmeny.oszlopok = terv.oszlopok;
  // A row's input line only serves the message about a short row. When no operand row is
  // shorter than its header, no result row is either, and the lines are not kept.
  const bool helyek_kellenek =
      bal.legrovidebb < bal.oszlopok.size() || jobb.sorok.legrovidebb < jobb.oszlopok.size();
  std::vector<std::string_view> j, sor;
  join_bejar(bal, jobb, terv,
             [&](std::size_t l, std::span<const std::uint32_t> jobbak,
                 const std::vector<std::string_view>& b) {
               // The plan has not gone through sorrend_helyekre, so these are still row numbers of
               // jobb. The left cells in b serve every partner of the row.
               for (std::uint32_t r : jobbak) {
                 sort_bont(jobb.sorok, r, j);
                 join_sort_epit(b, j, terv, sor);
                 sor_hozzaad(e.eredmeny.sorok, sor,
                             helyek_kellenek
                                 ? join_sor_forrasa(bal, l, b.size(), jobb, r, j.size()).sor
                                 : 0);
               }
               return true;
             });
  return e;
}

// All checks come before the first move out of t, which is what leaves it unchanged when a short
// row is returned. Fewer than two columns need no reordering, so widths are not checked then.
std::optional<std::size_t> rendez(tabla& t) {
  const std::size_t n = t.oszlopok.size();
  if (n < 2) return std::nullopt;
  const std::size_t db = sorok_szama(t.sorok);
  std::vector<std::string_view> cellak, ki;
  // The stored minimum width spares the scan when no row is short.
  if (t.sorok.legrovidebb < n) {
    for (std::size_t i = 0; i < db; ++i) {
      sort_bont(t.sorok, i, cellak);
      if (cellak.size() < n) return i;
    }
  }
  const std::vector<std::size_t> sorrend = rendez_sorrend(t.oszlopok);
  std::vector<std::string> oszlopok(n);
  // Entry j of the order is the old position of new column j: for headers b,a,c it is 1,0,2, so
  // new column 0 takes old column 1. Each name is moved from once because no position repeats.
  for (std::size_t j = 0; j < n; ++j) oszlopok[j] = std::move(t.oszlopok[sorrend[j]]);
  t.oszlopok = std::move(oszlopok);
  sortar uj;
  uj.elso_sor = t.sorok.elso_sor;
  for (std::size_t i = 0; i < db; ++i) {
    sort_bont(t.sorok, i, cellak);
    rendezett_sor(cellak, sorrend, ki);
    sor_hozzaad(uj, ki);
  }
  // Rows were re-added in their old order, so the old line records still match them by index and
  // can be moved over whole.
  uj.helyek = std::move(t.sorok.helyek);
  t.sorok = std::move(uj);
  return std::nullopt;
}
