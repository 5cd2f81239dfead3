/*
 * Checks on small fixed inputs how text is cut into pieces, how spaces are stripped in place, and
 * how the row store keeps its rows, widths and places. Cutting and stripping give views, which
 * szovegek copies into strings before they are compared. The row store's checks depend on their
 * order, since the later ones count rows added by the earlier ones.
 */
#include "tabla.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lista = std::vector<std::string>;

lista szovegek(const std::vector<std::string_view>& v) { return {v.begin(), v.end()}; }

struct darabol_eset {
  std::string szoveg, hatarolo;
  int korlat;
  lista vart;
};

TEST(Darabol, CutsAsTheFileFormatNeeds) {
  // A limit of 0 cuts at every delimiter, a positive one caps the number of pieces, and a negative
  // one leaves the text whole, as 1 does. Matches do not overlap: in "aaa" the "aa" at 0 is cut
  // out and "a" remains, giving {"", "a"}.
  const std::vector<darabol_eset> esetek = {
      {"a,b,,c,", ",", 0, {"a", "b", "", "c", ""}},
      {"T(a, b)", "(", 2, {"T", "a, b)"}},
      {"x(y(z", "(", 2, {"x", "y(z"}},
      {"abc", ",", 0, {"abc"}},
      {"", ",", 0, {}},
      {"(", "(", 2, {"", ""}},
      {",a", ",", 0, {"", "a"}},
      {"A(x)\n1\nB(y) \n2", ")\n", 2, {"A(x", "1\nB(y) \n2"}},
      {"A(x) \n1", ")\n", 2, {"A(x) \n1"}},
      {"a,b,c", ",", 1, {"a,b,c"}},
      {"a,b,c", ",", -3, {"a,b,c"}},
      {"a,b,c", ",", 3, {"a", "b", "c"}},
      {"a,b,c", ",", 7, {"a", "b", "c"}},
      {"aaa", "aa", 0, {"", "a"}},
  };
  for (const auto& e : esetek) {
    EXPECT_EQ(szovegek(darabol(e.szoveg, e.hatarolo, e.korlat)), e.vart)
        << "'" << e.szoveg << "' at '" << e.hatarolo << "' limit " << e.korlat;
  }
}

TEST(Tisztit, StripsOnlySpacesAndKeepsEveryElement) {
  std::vector<std::string_view> v = {"  id ", "id", "\tx ", "\t a ", "", "   ", " New  York ", "a\n "};
  tisztit(v);
  EXPECT_EQ(szovegek(v), (lista{"id", "id", "\tx", "\t a", "", "   ", "New  York", "a\n"}));
}

TEST(Sortar, KeepsRowsCellsAndLines) {
  sortar s;
  sor_hozzaad(s, {"1", "", "x y"});
  sor_hozzaad(s, {""});
  ASSERT_EQ(sorok_szama(s), 2u);
  EXPECT_EQ(sor_szovege(s, 0), "1,,x y");
  EXPECT_EQ(sor_cellai(s, 0), (lista{"1", "", "x y"}));
  EXPECT_EQ(sor_cellai(s, 1), (lista{""}));
  EXPECT_EQ(s.legrovidebb, 1u);
  EXPECT_EQ(s.leghosszabb, 3u);
  EXPECT_EQ(sor_helye(s, 1), 0u);

  // A copy shares the text; rows added to it later do not show in the original.
  sortar masolat = s;
  sor_hozzaad(masolat, {"z"}, 9);
  EXPECT_EQ(sorok_szama(s), 2u);
  EXPECT_EQ(sor_cellai(masolat, 2), (lista{"z"}));
  EXPECT_EQ(sor_helye(masolat, 2), 9u);
  EXPECT_EQ(sor_helye(masolat, 0), 0u);

  // Rows added without a place count on from elso_sor: 5, then 5 + 1 = 6.
  sortar beolvasott;
  beolvasott.elso_sor = 5;
  sor_hozzaad(beolvasott, {"a"});
  sor_hozzaad(beolvasott, {"b"});
  EXPECT_EQ(sor_helye(beolvasott, 1), 6u);
}

}  // namespace
