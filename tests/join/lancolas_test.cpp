#include "join/lancolas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "referencia.h"

namespace {

// A step of a chain may look up each row of the table that holds its key once instead of each
// chain row: both ways must give the same chain, row for row, also when split into pieces.
TEST(Lanc, LookingUpTheKeysTableGivesTheChainThatLookingUpEachRowGives) {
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

}  // namespace
