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
  const std::size_t darab_sorai = lanc_darab_sorai;
  int lepesek = 0;
  for (int kor = 0; kor < 3000; ++kor) {
    const int db = 2 + static_cast<int>(v() % 4);
    std::vector<tabla> tablak;
    for (int i = 0; i < db; ++i)
      tablak.push_back(tablava("T", veletlen_tabla(v, 5, 14, kor % 4 == 0 ? 5 : 0, false)));
    lanc_darab_sorai = kor % 2 == 0 ? 1 + v() % 5 : darab_sorai;
    lanc l = lanc_tablabol(tablak[0]);
    for (std::size_t i = 1; i + 1 < tablak.size(); ++i) {
      join_terv terv;
      if (join_elokeszit(l, tablak[i], terv)) break;
      forrasbol_bovit = false;
      const lanc soronkent = lancot_bovit(l, tablak[i], terv);
      forrasbol_bovit = true;
      lanc uj = lancot_bovit(l, tablak[i], terv);
      ASSERT_EQ(uj.sorok, soronkent.sorok) << "round " << kor << ", step " << i;
      ASSERT_EQ(uj.sorszamok, soronkent.sorszamok) << "round " << kor << ", step " << i;
      lepesek += l.tablak.size() >= 2 && uj.sorok > 0;
      l = std::move(uj);
    }
  }
  lanc_darab_sorai = darab_sorai;
  EXPECT_GT(lepesek, 1000);
}

}  // namespace
