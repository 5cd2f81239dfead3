#include "join/lancolas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "join/fajtak.h"
#include "referencia.h"

namespace {

// A step of a chain may look up each row of the table that holds its key once instead of each
// chain row: both ways must give the same chain, row for row, also when split into pieces.
TEST(Lancolas, LookingUpTheKeysTableGivesTheChainThatLookingUpEachRowGives) {
  std::mt19937 v(1612);
  int lepesek = 0;
  for (int kor = 0; kor < 3000; ++kor) {
    const int db = 2 + static_cast<int>(v() % 4);
    std::vector<tabla> tablak;
    for (int i = 0; i < db; ++i)
      tablak.push_back(tablava("T", veletlen_tabla(v, 5, 14, kor % 4 == 0 ? 5 : 0, false)));
    beallitasok beall;
    if (kor % 2 == 0) beall.lanc_darab_sorai = 1 + v() % 5;
    beallitasok soronkent_beall = beall;
    soronkent_beall.forrasbol_bovit = false;
    lanc l = lanc_tablabol(tablak[0]);
    for (std::size_t i = 1; i + 1 < tablak.size(); ++i) {
      join_terv terv;
      if (join_elokeszit(l, tablak[i], terv, beall)) break;
      const lanc soronkent = lancot_bovit(l, tablak[i], terv, soronkent_beall);
      lanc uj = lancot_bovit(l, tablak[i], terv, beall);
      ASSERT_EQ(uj.sorok, soronkent.sorok) << "round " << kor << ", step " << i;
      ASSERT_EQ(uj.sorszamok, soronkent.sorszamok) << "round " << kor << ", step " << i;
      lepesek += l.tablak.size() >= 2 && uj.sorok > 0;
      l = std::move(uj);
    }
  }
  EXPECT_GT(lepesek, 1000);
}

// A chain of thousands of tables, turned into a table every eight as the run does, with one
// plan for every step: each step pairs either the first table's key (held in the table the
// chain was turned into) or the column the step before added, and drops a row that matches
// nothing. The chain must end with every name once, in order, and exactly the two rows that
// run through every table.
TEST(Lancolas, AChainOfThousandsOfTablesKeepsEveryNameAndRow) {
  constexpr int db = 3000;
  std::vector<tabla> tablak;
  tablak.reserve(db);
  tablak.push_back(tablava("T0", {{"k", "c0"}, {{"p", "p0"}, {"q", "q0"}}}));
  for (int i = 1; i < db; ++i) {
    const std::string n = std::to_string(i), elozo = std::to_string(i - 1);
    const bool kulcsra = i % 2 == 0;
    tablak.push_back(tablava("T" + n, {{kulcsra ? "k" : "c" + elozo, "c" + n},
                                      {{kulcsra ? "p" : "p" + elozo, "p" + n},
                                       {"x", "x" + n},
                                       {kulcsra ? "q" : "q" + elozo, "q" + n}}}));
  }
  const beallitasok beall;
  lanc l = lanc_tablabol(tablak[0]);
  std::unique_ptr<tabla> koztes;
  join_terv terv;
  int tablava_alakitva = 0;
  for (int i = 1; i < db; ++i) {
    ASSERT_FALSE(join_elokeszit(l, tablak[static_cast<std::size_t>(i)], terv, beall)) << i;
    l = lancot_bovit(l, tablak[static_cast<std::size_t>(i)], terv, beall);
    if (l.tablak.size() >= 8) {
      koztes = lancot_tablava(l, std::move(koztes));
      ++tablava_alakitva;
      ASSERT_EQ(l.tablak[0], koztes.get());
      ASSERT_FALSE(l.bemeneti);
      ASSERT_EQ(koztes->oszlopok.size(), l.oszlopok.size());
    }
  }
  EXPECT_EQ(tablava_alakitva, (db - 1) / 7);
  std::vector<std::string> nevek{"k"}, p{"p"}, q{"q"};
  for (int i = 0; i < db; ++i) {
    nevek.push_back("c" + std::to_string(i));
    p.push_back("p" + std::to_string(i));
    q.push_back("q" + std::to_string(i));
  }
  EXPECT_EQ(static_cast<std::vector<std::string>>(l.oszlopok), nevek);
  EXPECT_EQ(koztes->oszlopok, std::vector<std::string>(nevek.begin(), nevek.begin() +
                                                   static_cast<std::ptrdiff_t>(koztes->oszlopok.size())));
  EXPECT_EQ(l.oszlopok.elso_helye("c2999"), 3000u);
  EXPECT_EQ(l.oszlopok.elso_helye("k"), 0u);
  ASSERT_EQ(l.sorok, 2u);
  std::vector<std::string_view> cellak;
  lanc_cellai(l, 0, cellak);
  EXPECT_EQ(std::vector<std::string>(cellak.begin(), cellak.end()), p);
  lanc_cellai(l, 1, cellak);
  EXPECT_EQ(std::vector<std::string>(cellak.begin(), cellak.end()), q);
}

// The chain's rows after each step of a kind other than the inner, made on one thread or four
// in pieces of a row, against the plain rules: the outer kinds' missing cells, as a later
// step meets them in its keys, and the semi and anti kinds' left rows alone.
TEST(Lancolas, EveryStepOfAKindGivesTheChainOfItsRules) {
  std::mt19937 v(7219);
  int hianyzo_kulcsok = 0;
  for (int kor = 0; kor < 1500; ++kor) {
    const join_fajta fajta = static_cast<join_fajta>(1 + kor % 5);
    std::vector<hianyos_tabla> hianyos;
    std::vector<tabla> tablak;
    for (int i = 2 + static_cast<int>(v() % 3); i > 0; --i) {
      hianyos.push_back(veletlen_hianyos_tabla(v, 3, 6, false));
      tablak.push_back(hianyos_tablava("T", hianyos.back()));
    }
    beallitasok beall;
    beall.szalak = kor % 2 == 0 ? 1 : 4;
    beall.lanc_darab_sorai = 1 + v() % 2;
    beall.index_darab_sorai = 1;
    lanc l = lanc_tablabol(tablak[0]);
    std::unique_ptr<tabla> koztes;
    hianyos_tabla vart = hianyos[0];
    join_terv terv;
    for (std::size_t i = 1; i < tablak.size(); ++i) {
      ASSERT_FALSE(join_elokeszit(l, tablak[i], terv, beall));
      for (const std::size_t p : terv.bal_poz)
        for (const hianyos_sor& sor : vart.sorok) hianyzo_kulcsok += !sor[p].has_value();
      if (szuro(fajta)) {
        l = lancot_szur(l, tablak[i], terv, fajta == join_fajta::felig, beall);
      } else {
        const std::vector<std::uint32_t> parnelkul =
            jobbat_megtart(fajta) ? parnelkuli_jobb_sorok(l, tablak[i], terv, beall)
                                  : std::vector<std::uint32_t>{};
        koztes = lancot_kiegeszit(l, tablak[i], terv, fajta, parnelkul, beall, std::move(koztes));
        ASSERT_EQ(l.tablak, std::vector<const tabla*>{koztes.get()});
        ASSERT_EQ(koztes->oszlopok, std::vector<std::string>(terv.oszlopok));
      }
      vart = referencia_fajtaval(vart, hianyos[i], fajta);
      ASSERT_EQ(std::vector<std::string>(l.oszlopok), vart.oszlopok) << "round " << kor;
      std::vector<hianyos_sor> sorok;
      std::vector<std::string_view> cellak;
      for (std::size_t r = 0; r < l.sorok; ++r) {
        lanc_cellai(l, r, cellak);
        sorok.push_back(hianyos_sorkent(cellak));
      }
      ASSERT_EQ(sorok, vart.sorok)
          << "round " << kor << ", step " << i << ", kind " << static_cast<int>(fajta);
    }
  }
  // Later steps met missing cells in their keys.
  EXPECT_GT(hianyzo_kulcsok, 300);
}

}  // namespace
