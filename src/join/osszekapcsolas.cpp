// The join run: the entries found, the reduction asked for, the chain grown step by step, the
// input tables written and the last step handed the output; and the messages and warnings
// that name what failed or surprised.
#include "join/osszekapcsolas.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "csv/iro.h"
#include "join/eredmeny.h"
#include "alap/haladas.h"
#include "alap/kimenet.h"
#include "join/lancolas.h"
#include "join/oszloprend.h"
#include "alap/profil.h"
#include "join/szukites.h"
#include "tablafajl/iro.h"
#include "alap/uzenet.h"

namespace {

// A name as it may have been meant: without spaces at its edges and a byte-order mark before it.
std::string_view nev_magja(std::string_view nev) {
  nev = tisztitott(nev);
  if (nev.starts_with("\xef\xbb\xbf")) nev = tisztitott(nev.substr(3));
  return nev;
}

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
      const std::size_t cellak = 1 + static_cast<std::size_t>(std::count(sor.begin(), sor.end(), ','));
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

// A step that pairs no column joins every row with every row: often a misspelt column.
void szorzatot_figyel(const lanc& bal, const tabla& jobb, const join_terv& terv,
                      figyelmeztetesek* figy) {
  if (figy == nullptr || !terv.bal_poz.empty() || bal.oszlopok.empty() || jobb.oszlopok.empty())
    return;
  figy->push_back("Figyelem: a(z) \"" + kiirhato(jobb.nev) +
                  "\" tablanak nincs kozos oszlopa az elotte levokkel, az eredmeny szorzat!");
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

}  // namespace

hibauzenet osszekapcsol(const std::vector<std::string>& join_lista,
                        const std::vector<tabla>& tablak, const kimenet_cel& cel, bool szukitve,
                        figyelmeztetesek* figy, const beallitasok& beall) {
  haladas_szakasz(szakasz::osszekapcsolas);
  std::unordered_map<std::string_view, const tabla*, szoveg_hash> elso_ilyen;
  elso_ilyen.reserve(tablak.size());
  for (const tabla& t : tablak) elso_ilyen.try_emplace(t.nev, &t);
  // The entries' tables up to the first that is missing; that one is named when the run gets to it.
  std::vector<const tabla*> b;
  for (const std::string& nev : join_lista) {
    const auto talalt = elso_ilyen.find(nev);
    if (talalt == elso_ilyen.end()) break;
    b.push_back(talalt->second);
  }
  if (figy != nullptr) szelesseget_figyel(b, *figy);

  utolso_lepes u;
  std::unique_ptr<tabla> koztes;  // a long chain turned into a table, which u.bal starts from
  if (!join_lista.empty()) {
    // A join of two needs no reduction: it makes no rows that a later step could drop.
    std::optional<szukites> sz;
    // Row numbers of a table too large to number are refused by the step that reaches it.
    const bool szamozhato = std::all_of(
        b.begin(), b.end(), [&](const tabla* t) { return sorok_szama(t->sorok) <= beall.sorszam_korlat; });
    if (szukitve && szamozhato && b.size() == join_lista.size() && b.size() >= 3) {
      profil_pont("szukites");
      sz = szukit(b, beall);
    }
    // After the reduction no row is short, so a step only pairs and indexes what is left.
    // A step of the chain reads the right rows' text only to compare keys, the last step
    // reads it anyway to write the rows: only the former keeps short keys as words.
    const auto elokeszit = [&](std::size_t i, join_terv& terv) -> join_akadaly {
      const bool szavakkal = i + 1 < join_lista.size();
      if (!sz) return join_elokeszit(u.bal, *b[i], terv, beall, szavakkal);
      if (const tabla* t = tul_sok_soros_tabla(u.bal, *b[i], beall.sorszam_korlat))
        return {std::nullopt, t};
      join_parokat_keres(u.bal, *b[i], terv);
      join_indexel(*b[i], terv, sorai_ha_kevesebb(*sz, i), beall, szavakkal);
      return {};
    };
    if (b.empty()) return hianyzo_tabla(join_lista[0], tablak);
    u.bal =
        sz && sz->sorai[0] ? lanc_soraibol(*b[0], std::move(*sz->sorai[0])) : lanc_tablabol(*b[0]);
    // One plan for every step, so that each index reuses the memory of the one before.
    join_terv terv;
    for (std::size_t i = 1; i + 1 < join_lista.size(); ++i) {
      if (i >= b.size()) return hianyzo_tabla(join_lista[i], tablak);
      profil_pont("index", i);
      if (const join_akadaly h = elokeszit(i, terv)) return join_hiba(h, u.bal, *b[i]);
      szorzatot_figyel(u.bal, *b[i], terv, figy);
      profil_pont("lanc lepese", i);
      u.bal = lancot_bovit(u.bal, *b[i], terv, beall);
      // Each row of a chain is assembled from all its tables; a long chain becomes a table.
      if (u.bal.tablak.size() >= 8) koztes = lancot_tablava(u.bal, std::move(koztes));
    }
    if (join_lista.size() == 1) {
      u.oszlopok = u.bal.oszlopok;
    } else {
      if (b.size() < join_lista.size()) return hianyzo_tabla(join_lista.back(), tablak);
      u.jobb = b.back();
      u.terv = std::move(terv);
      profil_pont("index", b.size() - 1);
      if (const join_akadaly h = elokeszit(b.size() - 1, u.terv))
        return join_hiba(h, u.bal, *u.jobb);
      szorzatot_figyel(u.bal, *u.jobb, u.terv, figy);
      u.oszlopok = u.terv.oszlopok;
    }
    if (const std::optional<sor_forrasa> f = rovid_eredmeny_sort_keres(u))
      return u.jobb == nullptr ? rovid_sor_uzenet(u.bal.tablak[0], f->sor)
                               : rovid_eredmenysor_uzenet(*f);
    // From here on the right rows are only read.
    if (u.jobb != nullptr) sorrend_helyekre(*u.jobb, u.terv, beall);
  }

  const std::vector<std::size_t> sorrend = rendez_sorrend(u.oszlopok);
  std::vector<std::string> rendezett(u.oszlopok.size());
  for (std::size_t j = 0; j < sorrend.size(); ++j) rendezett[j] = u.oszlopok[sorrend[j]];

  kimenet k;
  if (cel.memoria != nullptr) {
    memoriaba_nyit(k, *cel.memoria);
  } else if (hibauzenet h = kimenet_nyit(k, cel.utvonal)) {
    return h;
  }
  haladas_szakasz(szakasz::iras);
  if (cel.csv != 0) {
    csv_fejet_ir(k, cel.csv, rendezett);
    profil_pont("utolso lepes es iras");
    eredmenyt_ir(k, u, sorrend, cel.csv);
    return kimenet_zar(k);
  }
  profil_pont("bemeneti tablak irasa");
  join_listat_ir(k, join_lista);
  for (const tabla& t : tablak) tablat_ir(k, t);
  if (!rendezett.empty()) {
    tablafejet_ir(k, "result", rendezett);
    profil_pont("utolso lepes es iras");
    eredmenyt_ir(k, u, sorrend, 0);
  }
  return kimenet_zar(k);
}
