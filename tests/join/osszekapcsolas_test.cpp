#include "join/osszekapcsolas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "join/szukites.h"
#include "referencia.h"
#include "tablafajl/futtatas.h"
#include "tablafajl/iro.h"
#include "tablafajl/olvaso.h"

namespace {

using sorszamok = std::optional<std::vector<std::uint32_t>>;

struct kimenetel {
  hibauzenet uzenet;
  std::string bajtok;
};

kimenetel futtatva(const std::vector<std::string>& join_lista, const std::vector<tabla>& tablak,
                   bool szukitve, std::size_t mintaja = beallitasok{}.szukites_mintaja) {
  kimenetel k;
  kimenet_cel cel;
  cel.memoria = &k.bajtok;
  beallitasok b;
  b.szukitve = szukitve;
  b.szukites_mintaja = mintaja;
  k.uzenet = fajlba_ir(join_lista, tablak, cel, b);
  return k;
}

// A table with these columns and fewer than `sorok` random rows of exactly as many cells.
egyszeru_tabla oszlopokkal(std::mt19937& v, std::vector<std::string> oszlopok, unsigned sorok) {
  egyszeru_tabla t{std::move(oszlopok), {}};
  for (unsigned s = v() % sorok; s > 0; --s) {
    t.sorok.emplace_back();
    for (std::size_t c = 0; c < t.oszlopok.size(); ++c)
      t.sorok.back().push_back(std::to_string(v() % 3));
  }
  return t;
}

// Whether every step of the plain fold makes at most `korlat` rows: long random lists can ask
// for products far too large to run twice.
bool kicsi(const std::vector<std::string>& join_lista, const std::vector<tabla>& tablak,
           std::size_t korlat) {
  const auto keres = [&](const std::string& nev) -> const tabla* {
    for (const tabla& t : tablak)
      if (t.nev == nev) return &t;
    return nullptr;
  };
  if (join_lista.empty() || keres(join_lista[0]) == nullptr) return true;
  tabla eddig = *keres(join_lista[0]);
  for (std::size_t i = 1; i < join_lista.size(); ++i) {
    const tabla* jobb = keres(join_lista[i]);
    if (jobb == nullptr) return true;
    join_eredmeny e = join(eddig, *jobb);
    if (e.hiba) return true;
    if (sorok_szama(e.eredmeny.sorok) > korlat) return false;
    eddig = std::move(e.eredmeny);
  }
  return true;
}

// What the reduction does with a join list, so that the test knows it reached every kind.
std::string fajtaja(const std::vector<std::string>& join_lista, const std::vector<tabla>& tablak) {
  if (join_lista.size() < 3) return "rovid";
  std::vector<const tabla*> b;
  for (const std::string& nev : join_lista) {
    const tabla* t = nullptr;
    for (const tabla& x : tablak)
      if (x.nev == nev && t == nullptr) t = &x;
    if (t == nullptr) return "hianyzo tabla";
    b.push_back(t);
  }
  const std::optional<szukites> sz = szukit(b, beallitasok{});
  if (!sz) return "elteroen hosszu sor";
  bool szukult = false;
  for (const sorszamok& s : sz->sorai) szukult = szukult || s.has_value();
  return std::string(sz->fa ? "fa, " : "nem fa, ") + (sz->ures  ? "kiurult"
                                                      : szukult ? "szukult"
                                                                : "valtozatlan");
}

// The reduced run against the plain one over random join lists, long ones among them, with
// tables named twice, entries named again and again, entries whose table is missing, and rows
// shorter or longer than their header: the same message and the same bytes every time, also
// where passes are left out that a sample of the rows finds losing none. The tables are read
// from their text, so that messages name input lines.
TEST(Osszekapcsolas, ReducedRunGivesThePlainRunsMessageAndBytes) {
  std::mt19937 v(20261217);
  std::map<std::string, int> fajtak;
  for (int kor = 0; kor < 6000; ++kor) {
    const bool pontos = kor % 3 != 0;  // every row as long as its header
    const int tablaszam = 1 + static_cast<int>(v() % 5);
    std::vector<tabla> irt;
    for (int i = 0; i < tablaszam; ++i) {
      const std::string nev = "T" + std::to_string(v() % 8 == 0 ? 0 : i);
      irt.push_back(tablava(nev, veletlen_tabla(v, 4, 8, pontos ? 0 : 6, true)));
    }
    std::vector<std::string> irt_lista;
    if (kor % 4 == 1) {
      // A product of two entries that a third ties together, and a fourth on any columns.
      std::vector<std::string> nevek = {"a", "b", "A", "k"};
      std::shuffle(nevek.begin(), nevek.end(), v);
      irt = {tablava("P", oszlopokkal(v, {nevek[0]}, 8)),
             tablava("Q", oszlopokkal(v, {nevek[1]}, 8)),
             tablava("R", oszlopokkal(v, {nevek[1], nevek[v() % 3 == 0 ? 2 : 0]}, 8)),
             tablava("S", oszlopokkal(v, {nevek[v() % 4], nevek[v() % 4]}, 8))};
      irt_lista = {"P", "Q", "R", "S"};
      irt_lista.resize(3 + v() % 2);
    } else {
      const int hossz =
          kor % 4 == 0 ? 8 + static_cast<int>(v() % 9) : 1 + static_cast<int>(v() % 5);
      for (int i = 0; i < hossz; ++i)
        irt_lista.push_back(v() % 60 == 0 ? "X" : "T" + std::to_string(v() % tablaszam));
    }
    std::vector<std::string> join_lista;
    std::vector<tabla> tablak;
    ASSERT_EQ(
        szovegbol_beolvas(szovegbe_ir(irt_lista, irt, tabla{}), join_lista, tablak, beallitasok{}),
        std::nullopt);

    if (!kicsi(join_lista, tablak, 2000)) continue;
    const kimenetel kapott = futtatva(join_lista, tablak, true);
    const kimenetel vart = futtatva(join_lista, tablak, false);
    ASSERT_EQ(kapott.uzenet, vart.uzenet) << "round " << kor;
    ASSERT_EQ(kapott.bajtok, vart.bajtok) << "round " << kor;
    // Passes left out where a sample of a few rows loses none (every entry is sampled here).
    const kimenetel mintaval = futtatva(join_lista, tablak, true, 2);
    ASSERT_EQ(mintaval.uzenet, vart.uzenet) << "round " << kor;
    ASSERT_EQ(mintaval.bajtok, vart.bajtok) << "round " << kor;
    ++fajtak[fajtaja(join_lista, tablak) + (vart.uzenet ? ", hibas" : "")];
  }
  for (const std::string fajta :
       {"fa, szukult", "fa, valtozatlan", "fa, kiurult", "nem fa, szukult", "nem fa, kiurult",
        "elteroen hosszu sor", "elteroen hosszu sor, hibas", "hianyzo tabla, hibas", "rovid"})
    EXPECT_GT(fajtak[fajta], 50) << fajta;
}

// Small tables that a chain or the last step reads many times are cut into their cells once:
// over random chains of a long table and small ones (rows of exactly their header's cells,
// keys of few values), on one thread and on four, the bytes must be those of cutting each row
// as it is read.
TEST(Osszekapcsolas, SmallTablesCutOnceGiveTheBytesOfCuttingEachRow) {
  std::mt19937 v(20261218);
  int bontott = 0;
  for (int kor = 0; kor < 600; ++kor) {
    std::vector<std::string> nevek = {"a", "b", "k", "x", "y"};
    std::shuffle(nevek.begin(), nevek.end(), v);
    std::vector<tabla> tablak = {tablava("F", oszlopokkal(v, {nevek[0], nevek[1], nevek[2]}, 400))};
    std::vector<std::string> join_lista = {"F"};
    for (int i = 0, db = 1 + static_cast<int>(v() % 3); i < db; ++i) {
      const std::string nev = std::string(1, 'S').append(std::to_string(i));
      tablak.push_back(tablava(nev, oszlopokkal(v, {nevek[v() % 3], nevek[3 + v() % 2]}, 6)));
      join_lista.push_back(nev);
    }
    for (const std::size_t szalak : {1, 4}) {
      kimenetel bontva, soronkent;
      for (kimenetel* k : {&bontva, &soronkent}) {
        kimenet_cel cel;
        cel.memoria = &k->bajtok;
        beallitasok b;
        b.szalak = szalak;
        b.lanc_darab_sorai = 1 + v() % 64;
        b.kis_tablakat_bont = k == &bontva;
        k->uzenet = fajlba_ir(join_lista, tablak, cel, b);
      }
      ASSERT_EQ(bontva.uzenet, soronkent.uzenet) << "round " << kor;
      ASSERT_EQ(bontva.bajtok, soronkent.bajtok) << "round " << kor;
    }
    bontott += sorok_szama(tablak[0].sorok) >= 8 * 6 && !tablak[1].sorok.kezdet.empty();
  }
  EXPECT_GT(bontott, 300);
}

}  // namespace
