// The reader: the format's structure read from the ranges that the workers scanned: the
// blocks, the join list and the tables' headers on this thread, then the rows handed back to
// the workers a piece of a table each.
#include "tablafajl/olvaso.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_set>

#include "alap/bemenet.h"
#include "alap/profil.h"
#include "alap/tartomany.h"
#include "alap/uzenet.h"
#include "tablafajl/szerkezet.h"
#include "tablafajl/tartomanyok.h"

namespace {

// The tables of the blocks after the join list, their rows not yet rewritten: each table's
// rows become pieces of work, cut where the ranges are cut, and `sorszamok` gets each
// table's number of rows.
hibauzenet tablakat_olvas(const std::shared_ptr<std::string>& tar,
                          const std::vector<blokk>& blokkok,
                          const std::vector<tartomany>& tartomanyok, std::size_t vedett,
                          std::vector<tabla>& tablak, std::vector<darab>& darabok,
                          std::vector<std::size_t>& sorszamok, figyelmeztetesek* figy) {
  const char* const b = tar->data();
  std::size_t r = 0;
  std::unordered_set<std::string> nevek;  // of the tables so far, for the warnings only
  for (std::size_t bi = 1; bi < blokkok.size(); ++bi) {
    const blokk& bl = blokkok[bi];
    tabla t;
    std::size_t p;
    std::uint64_t sora;
    if (hibauzenet h = tablafejet_olvas(b, bl, vedett, t, p, sora)) return h;
    if (figy != nullptr) fejet_figyel(t, bl.sora, sora - bl.sora, nevek, *figy);
    t.sorok.tar = tar;
    // A block that is only a header line is a table without rows: how one is written.
    std::size_t sorok = 0;
    if (p < bl.vege) {
      t.sorok.elso_sor = sora;
      sorok = static_cast<std::size_t>(bl.vegsor - sora);
      while (tartomanyok[r].vege <= p) ++r;
      for (;;) {
        const tartomany& tr = tartomanyok[r];
        const std::size_t eleje = std::max(p, tr.eleje);
        const std::uint64_t eleje_sora = eleje == p ? sora : tr.sora;
        darabok.push_back({tablak.size(), eleje, std::min(bl.vege, tr.vege),
                           static_cast<std::size_t>(eleje_sora - sora), eleje_sora});
        if (tr.vege >= bl.vege) break;
        ++r;
      }
    }
    sorszamok.push_back(sorok);
    tablak.push_back(std::move(t));
  }
  return {};
}

}  // namespace

hibauzenet szovegbol_beolvas(std::string szoveg, std::vector<std::string>& join_lista,
                             std::vector<tabla>& tablak, const beallitasok& beall,
                             figyelmeztetesek* figy) {
  auto tar = std::make_shared<std::string>(std::move(szoveg));
  std::string& s = *tar;
  std::size_t vedett = std::string::npos;
  std::uint64_t sorok = 0, elvagva = 0;
  const std::vector<tartomany> tartomanyok = tartomanyokat_felmer(s, beall, vedett, sorok, elvagva);
  if (figy != nullptr && elvagva != 0)
    figy->push_back("Figyelem: a(z) " + std::to_string(elvagva) +
                    ". sorban 0x1A bajt van, a fajl tobbi resze kimarad!");
  const std::vector<blokk> blokkok = blokkokra_bont(s.data(), s.size(), tartomanyok, sorok);
  if (blokkok.empty()) return "Ures a bemeneti fajl!";

  std::vector<std::string> uj_join_lista;
  if (hibauzenet h = join_listat_olvas(s.data(), blokkok[0], vedett, uj_join_lista)) return h;
  std::vector<tabla> uj_tablak;
  std::vector<darab> darabok;
  std::vector<std::size_t> sorszamok;  // rows of each table
  if (hibauzenet h =
          tablakat_olvas(tar, blokkok, tartomanyok, vedett, uj_tablak, darabok, sorszamok, figy))
    return h;
  sorokat_tomorit(s.data(), vedett, tartomanyok_szalai(beall.szalak, tartomanyok.size()), uj_tablak,
                  darabok, sorszamok);
  if (figy != nullptr)
    for (const tabla& t : uj_tablak) ures_sorokat_figyel(t, *figy);

  join_lista = std::move(uj_join_lista);
  tablak.insert(tablak.end(), std::make_move_iterator(uj_tablak.begin()),
                std::make_move_iterator(uj_tablak.end()));
  return {};
}

hibauzenet fajlt_beolvas(const std::string& utvonal, std::vector<std::string>& join_lista,
                         std::vector<tabla>& tablak, const beallitasok& beall,
                         figyelmeztetesek* figy) {
  std::string szoveg;
  if (const bemenet_hiba h = fajlt_memoriaba(utvonal, szoveg, beall.szalak); h != bemenet_hiba::nincs)
    return bemenet_hibaja(h, utvonal, false);
  profil_pont("feldolgozas");
  return szovegbol_beolvas(std::move(szoveg), join_lista, tablak, beall, figy);
}
