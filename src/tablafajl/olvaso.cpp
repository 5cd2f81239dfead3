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
#include "tablafajl/tartomanyok.h"

namespace {

std::string hiba_a_sorban(const char* mi, std::uint64_t sor, const char* mi_hianyzik) {
  return std::string("Hibas ") + mi + " a(z) " + std::to_string(sor) + ". sorban: nincs \"" +
         mi_hianyzik + "\"!";
}

std::vector<std::string> tisztitott_darabok(std::string_view szoveg) {
  std::vector<std::string_view> darabok = darabol(szoveg, ",", 0);
  tisztit(darabok);
  return {darabok.begin(), darabok.end()};
}

// A block: whole lines [eleje, vege), each closed by '\n'.
struct blokk {
  std::size_t eleje;
  std::size_t vege;
  std::uint64_t sora;    // the line at `eleje`
  std::uint64_t vegsor;  // the line at `vege`
};

// Blocks lie between the empty lines that the ranges found.
std::vector<blokk> blokkokra_bont(const char* b, std::size_t n,
                                  const std::vector<tartomany>& tartomanyok, std::uint64_t sorok) {
  std::vector<blokk> blokkok;
  std::size_t eleje = 0;
  std::uint64_t sora = 1;
  const auto lezar = [&](std::size_t vege, std::uint64_t vegsor) {
    if (vege > eleje) blokkok.push_back({eleje, vege, sora, vegsor});
  };
  for (const tartomany& t : tartomanyok) {
    for (const ures_hely& u : t.uresek) {
      lezar(u.poz, t.sora + u.elotte);
      eleje = u.poz + (b[u.poz] == '\n' ? 1 : 2);
      sora = t.sora + u.elotte + 1;
    }
  }
  lezar(n, sorok);
  return blokkok;
}

// Where the line starting at p ends: its '\n', which the block ending at `vege` holds.
std::size_t sor_vege(const char* b, std::size_t p, std::size_t vege) {
  return static_cast<std::size_t>(static_cast<const char*>(std::memchr(b + p, '\n', vege - p)) - b);
}

// The join list: the text of the block up to the first ')' behind its first '(', its lines
// joined by '\n'.
hibauzenet join_listat_olvas(const char* b, const blokk& j, std::size_t vedett,
                             std::vector<std::string>& lista) {
  std::string szoveg;
  std::size_t nyito = std::string::npos;
  std::size_t zaro = std::string::npos;
  for (std::size_t p = j.eleje; p < j.vege && zaro == std::string::npos;) {
    const std::size_t lf = sor_vege(b, p, j.vege);
    const std::size_t eddig = szoveg.size();
    if (p > j.eleje) szoveg += '\n';
    szoveg.append(b + p, tartalom_vege(b, p, lf, vedett) - p);
    if (nyito == std::string::npos) nyito = szoveg.find('(', eddig);
    if (nyito != std::string::npos) zaro = szoveg.find(')', std::max(eddig, nyito + 1));
    p = lf + 1;
  }
  if (nyito == std::string::npos) return hiba_a_sorban("join lista", j.sora, "(");
  const std::string_view nevek(szoveg);
  lista = tisztitott_darabok(zaro == std::string::npos ? nevek.substr(nyito + 1)
                                                       : nevek.substr(nyito + 1, zaro - nyito - 1));
  return {};
}

// A table's header, which runs to the first ')' that ends a line: its name and columns go
// into t; `p` and `sora` are moved to the block's first row.
hibauzenet tablafejet_olvas(const char* b, const blokk& bl, std::size_t vedett, tabla& t,
                            std::size_t& p, std::uint64_t& sora) {
  std::string fej;
  p = bl.eleje;
  sora = bl.sora;
  for (;;) {
    const std::size_t lf = sor_vege(b, p, bl.vege);
    const std::size_t vege = tartalom_vege(b, p, lf, vedett);
    ++sora;
    if (b[vege - 1] == ')') {
      fej.append(b + p, vege - 1 - p);
      p = lf + 1;
      break;
    }
    if (lf + 1 == bl.vege) return hiba_a_sorban("tablafej", bl.sora, ")");
    fej.append(b + p, vege - p);
    fej += '\n';
    p = lf + 1;
  }
  const std::size_t fej_nyito = fej.find('(');
  if (fej_nyito == std::string::npos) return hiba_a_sorban("tablafej", bl.sora, "(");
  t.nev = fej.substr(0, fej_nyito);
  t.oszlopok = tisztitott_darabok(std::string_view(fej).substr(fej_nyito + 1));
  return {};
}

// What a header did that its writer may not have meant: lines past the first (a line break
// in a column's name), spaces or a byte-order mark at the edge of the name (which counts in
// full), a name that an earlier table already has.
void fejet_figyel(const tabla& t, std::uint64_t sora, std::uint64_t sorai,
                  std::unordered_set<std::string>& nevek, figyelmeztetesek& figy) {
  std::string nev = "\"";
  nev += kiirhato(t.nev);
  nev += '"';
  const std::string hol = std::to_string(sora);
  if (sorai > 1)
    figy.push_back("Figyelem: a(z) " + nev + " tabla fejlece tobb sorra tort (" + hol +
                   ". sor), az oszlopnevben sortores van!");
  if (t.nev != tisztitott(t.nev) || t.nev.starts_with("\xef\xbb\xbf"))
    figy.push_back("Figyelem: a(z) " + nev + " tabla nevenek szelen (" + hol +
                   ". sor) szokoz vagy BOM all, ez is a nev resze!");
  if (!nevek.insert(t.nev).second)
    figy.push_back("Figyelem: a(z) " + nev + " nevu tabla ismet szerepel (" + hol +
                   ". sor), a join lista csak az elsot eri el!");
}

// Rows that are only spaces or CRs: lines that look empty but separate no blocks, so that
// the tables around them run together.
void sorokat_figyel(const std::vector<tabla>& tablak, figyelmeztetesek& figy) {
  for (const tabla& t : tablak) {
    for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i) {
      const std::string_view sor = sor_szovege(t.sorok, i);
      if (sor.find_first_not_of(" \r") != std::string_view::npos) continue;
      figy.push_back("Figyelem: a(z) " + std::to_string(sor_helye(t.sorok, i)) +
                     ". sor csak szokozokbol vagy CR bajtokbol all, nem valaszt el tablakat!");
    }
  }
}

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
  if (figy != nullptr) sorokat_figyel(uj_tablak, *figy);

  join_lista = std::move(uj_join_lista);
  tablak.insert(tablak.end(), std::make_move_iterator(uj_tablak.begin()),
                std::make_move_iterator(uj_tablak.end()));
  return {};
}

hibauzenet fajlt_beolvas(const std::string& utvonal, std::vector<std::string>& join_lista,
                         std::vector<tabla>& tablak, const beallitasok& beall,
                         figyelmeztetesek* figy) {
  std::string szoveg;
  // The table file is a run's one input: its messages need not name it.
  if (const bemenet_hiba h = fajlt_memoriaba(utvonal, szoveg); h != bemenet_hiba::nincs)
    return bemenet_hibaja(h);
  profil_pont("feldolgozas");
  return szovegbol_beolvas(std::move(szoveg), join_lista, tablak, beall, figy);
}
