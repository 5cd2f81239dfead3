// The join run up to its last step: the entries found, the reduction asked for, the chain
// grown step by step and the last step prepared; and the messages and warnings that name
// what failed or surprised.
#include "join/osszekapcsolas.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "alap/haladas.h"
#include "alap/profil.h"
#include "alap/uzenet.h"
#include "join/fajtak.h"
#include "join/lancolas.h"
#include "join/oszloprend.h"
#include "join/par_nelkul.h"
#include "join/szukites.h"

namespace {

// A table of the join list that the file does not hold; where one differs from it only by
// spaces or a byte-order mark, that is the likely slip, and the message names it.
std::string hianyzo_tabla(std::string_view nev, const std::vector<tabla>& tablak) {
  for (const tabla& t : tablak)
    if (nev_magja(t.nev) == nev_magja(nev))
      return "Nincs \"" + kiirhato(nev) + "\" nevu tabla, csak \"" + kiirhato(t.nev) +
             "\" (a szokozok es a BOM is a nev reszei)!";
  return "Nincs \"" + kiirhato(nev) + "\" nevu tabla!";
}

// Rows of another width than their table's header, which the format takes silently: cells
// beyond the header land under the next table's columns, and a missing cell drops the row
// from a chain that never reads it.
void szelesseget_figyel(const std::vector<const tabla*>& b, figyelmeztetesek& figy) {
  std::unordered_set<const tabla*> latott;  // a table named by several entries is told once
  for (const tabla* t : b) {
    if (pontos_szelessegu(*t) || !latott.insert(t).second) continue;
    const std::size_t oszlopok = t->oszlopok.size();
    bool tobb = t->sorok.leghosszabb > oszlopok, kevesebb = t->sorok.legrovidebb < oszlopok;
    for (std::size_t i = 0; i < sorok_szama(t->sorok) && (tobb || kevesebb); ++i) {
      const std::string_view sor = sor_szovege(t->sorok, i);
      const std::size_t cellak =
          1 + static_cast<std::size_t>(std::count(sor.begin(), sor.end(), ','));
      const std::string nev = kiirhato(t->nev), hol = std::to_string(sor_helye(t->sorok, i));
      if (cellak > oszlopok && tobb) {
        tobb = false;
        figy.push_back("Figyelem: a(z) \"" + nev + "\" tabla " + hol +
                       ". soraban tobb cella van, mint oszlop!");
      } else if (cellak < oszlopok && kevesebb) {
        kevesebb = false;
        figy.push_back("Figyelem: a(z) \"" + nev + "\" tabla " + hol +
                       ". soraban kevesebb cella van, mint oszlop!");
      }
    }
  }
}

// A row too short for a position that must be read: a row of an input table, known by its
// line, or one of a join result, known by the input line and table it was built from.
std::string rovid_sor_uzenet(const tabla* bemeneti, std::uint64_t hely) {
  const std::string nev = kiirhato(bemeneti->nev);
  if (hely == 0) return "Tul rovid sor a(z) \"" + nev + "\" tablaban!";
  return "Tul rovid sor a bemeneti fajl " + std::to_string(hely) + ". soraban (\"" + nev +
         "\" tabla)!";
}

std::string rovid_eredmenysor_uzenet(const sor_forrasa& f) {
  if (f.sor == 0) return "Tul rovid sor a join eredmenyeben!";
  const std::string sor = std::to_string(f.sor);
  if (f.tablaja == nullptr)
    return "Tul rovid sor a join eredmenyeben (a bemeneti fajl " + sor + ". sorabol)!";
  return "Tul rovid sor a join eredmenyeben (a bemeneti fajl " + sor + ". sorabol, \"" +
         kiirhato(f.tablaja->nev) + "\" tabla)!";
}

// The right operand is always an input table; the left one is after the first join a chain,
// whose first table after a long chain is a join result.
std::string join_hiba(const join_akadaly& a, const lanc& bal, const tabla& jobb) {
  if (a.tul_sok_soros != nullptr) {
    if (a.tul_sok_soros == bal.tablak[0] && !bal.bemeneti)
      return "Tul sok sor a join eredmenyeben!";
    return "Tul sok sor a(z) \"" + kiirhato(a.tul_sok_soros->nev) + "\" tablaban!";
  }
  const rovid_sor& h = *a.rovid;
  if (!h.bal) return rovid_sor_uzenet(&jobb, sor_helye(jobb.sorok, h.sor));
  if (bal.tablak.size() == 1 && bal.bemeneti)
    return rovid_sor_uzenet(bal.tablak[0], lanc_sor_forrasa(bal, h.sor).sor);
  return rovid_eredmenysor_uzenet(lanc_sor_forrasa(bal, h.sor));
}

// The steps that pair no column, known from the headers alone, told before any step runs, as
// the spilling join tells them before its first row.
void szorzatokat_figyel(const std::vector<const tabla*>& bejegyzesek, join_fajta fajta,
                        figyelmeztetesek* figy) {
  if (figy == nullptr || bejegyzesek.empty()) return;
  tabla fej;
  fej.oszlopok = bejegyzesek[0]->oszlopok;
  for (std::size_t i = 1; i < bejegyzesek.size(); ++i) {
    tabla jobb;
    jobb.nev = bejegyzesek[i]->nev;
    jobb.oszlopok = bejegyzesek[i]->oszlopok;
    const lanc bal = lanc_tablabol(fej);
    join_terv terv;
    join_parokat_keres(bal, jobb, terv);
    szorzatot_figyel(bal, jobb, terv, figy);
    if (!szuro(fajta)) fej.oszlopok = terv.oszlopok;
  }
}

// The entries' tables up to the first that is missing; that one is named when the run gets to
// it.
std::vector<const tabla*> bejegyzesek_tablai(const std::vector<std::string>& join_lista,
                                             const std::vector<tabla>& tablak) {
  std::unordered_map<std::string_view, const tabla*, szoveg_hash> elso_ilyen;
  elso_ilyen.reserve(tablak.size());
  for (const tabla& t : tablak) elso_ilyen.try_emplace(t.nev, &t);
  std::vector<const tabla*> b;
  for (const std::string& nev : join_lista) {
    const auto talalt = elso_ilyen.find(nev);
    if (talalt == elso_ilyen.end()) break;
    b.push_back(talalt->second);
  }
  return b;
}

// The run's state from step to step: the entries' tables, the reduction if there is one, and
// the chain so far.
struct futas {
  std::size_t hossz;               // the join list's entries
  const std::string& hianyzo;      // the message of the first entry not found, if any
  const beallitasok& b;
  figyelmeztetesek* figy;
  std::vector<const tabla*> bejegyzesek;
  std::optional<szukites> sz;
  osszekapcsolt& ki;
  bool par_nelkul_keresve = false;  // the step that pairs nothing is told, or none will be
};

// A step prepared that pairs nothing is told. Among the rows that the reduction left a step
// may pair nothing for a later step's sake: the chain is then looked over without it, once.
// A run that will not get to its end tells none.
void par_nelkulit_keres(futas& f, const tabla& jobb, const join_terv& terv) {
  if (f.figy == nullptr || !f.hianyzo.empty() || f.par_nelkul_keresve ||
      !par_nelkuli_lepes(f.ki.u.bal, jobb, terv, f.b))
    return;
  if (!f.sz) return par_nelkulit_figyel(f.ki.u.bal, jobb, terv, *f.figy);
  f.par_nelkul_keresve = true;
  szukitve_par_nelkulit_figyel(f.bejegyzesek, f.b, *f.figy);
}

// A join of two needs no reduction: it makes no rows that a later step could drop. Row
// numbers of a table too large to number are refused by the step that reaches it. Only the
// inner join is reduced: an outer one keeps rows for having no partner, and the steps of a
// semi or anti join only drop left rows by their keys, as the reduction would.
void szukitest_dont(futas& f) {
  const std::size_t korlat = f.b.sorszam_korlat;
  const bool szamozhato =
      std::all_of(f.bejegyzesek.begin(), f.bejegyzesek.end(),
                  [&](const tabla* t) { return sorok_szama(t->sorok) <= korlat; });
  if (f.b.szukitve && f.b.fajta == join_fajta::belso && szamozhato &&
      f.bejegyzesek.size() == f.hossz && f.bejegyzesek.size() >= 3) {
    profil_pont("szukites");
    f.sz = szukit(f.bejegyzesek, f.b);
    if (f.sz && f.sz->ures && f.figy != nullptr) {
      szukitve_par_nelkulit_figyel(f.bejegyzesek, f.b, *f.figy);
      f.par_nelkul_keresve = true;
    }
  }
}

// Prepares step i, the join of the chain with entry i. An inner step of the chain and a
// semi or anti step read the right rows' text only to compare keys; the last inner step and
// an outer step read it anyway to make their rows: only the former keep short keys as words.
join_akadaly lepest_elokeszit(futas& f, std::size_t i, join_terv& terv) {
  const join_fajta fajta = f.b.fajta;
  const bool szavakkal =
      szuro(fajta) || (fajta == join_fajta::belso && i + 1 < f.hossz);
  const szukitett_sorok sorai =
      f.sz ? szukitett_sorok{true, sorai_ha_kevesebb(*f.sz, i)} : szukitett_sorok{};
  return join_elokeszit(f.ki.u.bal, *f.bejegyzesek[i], terv, f.b, szavakkal, sorai);
}

// The chain grown by step i of the run's kind.
void lancot_lepteti(futas& f, std::size_t i, const join_terv& terv) {
  lanc& bal = f.ki.u.bal;
  const tabla& jobb = *f.bejegyzesek[i];
  const join_fajta fajta = f.b.fajta;
  if (fajta == join_fajta::belso) {
    bal = lancot_bovit(bal, jobb, terv, f.b);
    // Each row of a chain is assembled from all its tables; a long chain becomes a table.
    if (bal.tablak.size() >= 8) f.ki.koztes = lancot_tablava(bal, std::move(f.ki.koztes));
  } else if (szuro(fajta)) {
    bal = lancot_szur(bal, jobb, terv, fajta == join_fajta::felig, f.b);
  } else {
    const std::vector<std::uint32_t> parnelkul = jobbat_megtart(fajta)
                                                     ? parnelkuli_jobb_sorok(bal, jobb, terv, f.b)
                                                     : std::vector<std::uint32_t>{};
    f.ki.koztes = lancot_kiegeszit(bal, jobb, terv, fajta, parnelkul, f.b, std::move(f.ki.koztes));
  }
}

// The chain grown by every entry but the last (by every entry, for a semi or anti join, whose
// last step is a step of the chain too), one plan for every step, so that each index reuses
// the memory of the one before; the plan is left for the last step.
hibauzenet lancot_novel(futas& f, join_terv& terv) {
  const std::size_t lepesek = f.hossz - (szuro(f.b.fajta) ? 0 : 1);
  for (std::size_t i = 1; i < lepesek; ++i) {
    if (i >= f.bejegyzesek.size()) return f.hianyzo;
    profil_pont("index", i);
    if (const join_akadaly h = lepest_elokeszit(f, i, terv))
      return join_hiba(h, f.ki.u.bal, *f.bejegyzesek[i]);
    par_nelkulit_keres(f, *f.bejegyzesek[i], terv);
    profil_pont("lanc lepese", i);
    lancot_lepteti(f, i, terv);
  }
  return {};
}

// The last step prepared: the join of the chain with the last entry, or the chain alone (one
// entry, or a semi or anti join's chain); and the ordering of the columns checked against
// short rows.
hibauzenet utolso_lepest_keszit(futas& f, join_terv terv) {
  utolso_lepes& u = f.ki.u;
  if (f.hossz == 1 || szuro(f.b.fajta)) {
    u.oszlopok = u.bal.oszlopok;
  } else {
    if (f.bejegyzesek.size() < f.hossz) return f.hianyzo;
    u.jobb = f.bejegyzesek.back();
    u.terv = std::move(terv);
    profil_pont("index", f.bejegyzesek.size() - 1);
    if (const join_akadaly h = lepest_elokeszit(f, f.bejegyzesek.size() - 1, u.terv))
      return join_hiba(h, u.bal, *u.jobb);
    par_nelkulit_keres(f, *u.jobb, u.terv);
    u.oszlopok = u.terv.oszlopok;
    u.fajta = f.b.fajta;
    if (jobbat_megtart(u.fajta)) u.parnelkul = parnelkuli_jobb_sorok(u.bal, *u.jobb, u.terv, f.b);
  }
  if (const std::optional<sor_forrasa> r = rovid_eredmeny_sort_keres(u))
    return u.jobb == nullptr ? rovid_sor_uzenet(u.bal.tablak[0], r->sor)
                             : rovid_eredmenysor_uzenet(*r);
  // From here on the right rows are only read.
  if (u.jobb != nullptr) {
    // A small right table read many times is cut once; else where its rows are read several
    // times each, they are copied in group order.
    if (f.b.kis_tablakat_bont && pontos_szelessegu(*u.jobb) &&
        bontasra_ero(u.terv.sorrend.size(), u.bal.sorok))
      u.terv.jobb_cellai = sorokat_bont(*u.jobb, {}, f.b.szalak, &u.terv.sorrend);
    sorrend_helyekre(*u.jobb, u.terv, f.b,
                     u.terv.jobb_cellai == nullptr && jobb_sorai_ismetlodnek(u.bal.sorok, u.terv));
  }
  return {};
}

}  // namespace

// A step that pairs no column joins every row with every row: often a misspelt column.
void szorzatot_figyel(const lanc& bal, const tabla& jobb, const join_terv& terv,
                      figyelmeztetesek* figy) {
  if (figy == nullptr || !terv.bal_poz.empty() || bal.oszlopok.empty() || jobb.oszlopok.empty())
    return;
  figy->push_back("Figyelem: a(z) \"" + kiirhato(jobb.nev) +
                  "\" tablanak nincs kozos oszlopa az elotte levokkel, az eredmeny szorzat!");
}

namespace {

// The run over the entries found, the first `hossz` of the join list; `hianyzo` names the
// entry after them when there are fewer.
hibauzenet bejegyzesekkel_tervez(std::vector<const tabla*> bejegyzesek, std::size_t hossz,
                                 const std::string& hianyzo, const beallitasok& b,
                                 figyelmeztetesek* figy, osszekapcsolt& ki) {
  haladas_szakasz(szakasz::osszekapcsolas);
  futas f{hossz, hianyzo, b, figy, std::move(bejegyzesek), {}, ki};
  if (figy != nullptr) szelesseget_figyel(f.bejegyzesek, *figy);
  szorzatokat_figyel(f.bejegyzesek, b.fajta, figy);
  if (hossz != 0) {
    szukitest_dont(f);
    if (f.bejegyzesek.empty()) return hianyzo;
    const tabla& elso = *f.bejegyzesek[0];
    ki.u.bal = f.sz && f.sz->sorai[0] ? lanc_soraibol(elso, std::move(*f.sz->sorai[0]))
                                      : lanc_tablabol(elso);
    join_terv terv;
    if (hibauzenet h = lancot_novel(f, terv)) return h;
    if (hibauzenet h = utolso_lepest_keszit(f, std::move(terv))) return h;
  }
  ki.sorrend = iras_sorrendje(ki.u.oszlopok, b.oszlopok_nev_szerint);
  ki.oszlopok.resize(ki.sorrend.size());
  for (std::size_t j = 0; j < ki.sorrend.size(); ++j) ki.oszlopok[j] = ki.u.oszlopok[ki.sorrend[j]];
  return {};
}

}  // namespace

hibauzenet osszekapcsolast_tervez(const std::vector<std::string>& join_lista,
                                  const std::vector<tabla>& tablak, const beallitasok& b,
                                  figyelmeztetesek* figy, osszekapcsolt& ki) {
  std::vector<const tabla*> bejegyzesek = bejegyzesek_tablai(join_lista, tablak);
  const std::string hianyzo = bejegyzesek.size() < join_lista.size()
                                  ? hianyzo_tabla(join_lista[bejegyzesek.size()], tablak)
                                  : std::string();
  return bejegyzesekkel_tervez(std::move(bejegyzesek), join_lista.size(), hianyzo, b, figy, ki);
}

hibauzenet osszekapcsolast_tervez(const std::vector<const tabla*>& bejegyzesek,
                                  const beallitasok& b, figyelmeztetesek* figy,
                                  osszekapcsolt& ki) {
  return bejegyzesekkel_tervez(bejegyzesek, bejegyzesek.size(), {}, b, figy, ki);
}
