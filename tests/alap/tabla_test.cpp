/*
 * Checks how text is cut into cells and how rows are kept in a sortar. The cutting functions work
 * with views, so the tests copy their results into strings before comparing them with plain lists.
 * The sortar tests add rows, then read them back as lines, cells and places, first by hand-made
 * examples and then against a simple split of random rows.
 */
#include "alap/tabla.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using lista = std::vector<std::string>;

lista szovegek(const std::vector<std::string_view>& v) { return {v.begin(), v.end()}; }

// A `korlat` of 0 sets no limit, and a positive one is the largest number of pieces, the last
// keeping the rest uncut. A negative one leaves the text whole, as 1 does.
struct darabol_eset {
  std::string szoveg, hatarolo;
  int korlat;
  lista vart;
};

// An empty text gives no piece, yet a text that is only a delimiter gives two empty ones. Matches
// are taken from the left without overlap, so "aaa" at "aa" is "" and "a".
TEST(Tabla, DarabolCutsAsTheFileFormatNeeds) {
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

// A tab or line break stops the stripping, and an element of nothing but spaces is left as it is.
TEST(Tabla, TisztitStripsOnlySpacesAndKeepsEveryElement) {
  std::vector<std::string_view> v = {"  id ", "id", "\tx ", "\t a ", "", "   ", " New  York ", "a\n "};
  tisztit(v);
  EXPECT_EQ(szovegek(v), (lista{"id", "id", "\tx", "\t a", "", "   ", "New  York", "a\n"}));
}

TEST(Tabla, SortarKeepsRowsCellsAndLines) {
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
  // The 9 is the row's own place; without one, places count on from elso_sor, so row 1 of a table
  // starting at 5 is at 6.
  sor_hozzaad(masolat, {"z"}, 9);
  EXPECT_EQ(sorok_szama(s), 2u);
  EXPECT_EQ(sor_cellai(masolat, 2), (lista{"z"}));
  EXPECT_EQ(sor_helye(masolat, 2), 9u);
  EXPECT_EQ(sor_helye(masolat, 0), 0u);

  sortar beolvasott;
  beolvasott.elso_sor = 5;
  sor_hozzaad(beolvasott, {"a"});
  sor_hozzaad(beolvasott, {"b"});
  EXPECT_EQ(sor_helye(beolvasott, 1), 6u);
}

// Rows are cut eight bytes at a time: cells and row ends on every offset within a word, rows
// that end in the text's last bytes, and bytes that differ from ',' and '\n' by one bit.
TEST(Tabla, SortarCutsEveryRowAsASplitAtEachCommaDoes) {
  std::mt19937 veletlen(7);
  // Three of the ten letters are commas, so empty cells are frequent; '-' and '.' are one bit from
  // ',' and \x0b is one bit from '\n'.
  const std::string betuk = ",,,a-.\x0b\r\x8c ";
  for (int kor = 0; kor < 2000; ++kor) {
    sortar s;
    std::vector<std::vector<std::string>> sorok;
    const int db = 1 + static_cast<int>(veletlen() % 4);
    for (int r = 0; r < db; ++r) {
      std::string sor;
      for (std::size_t n = veletlen() % 30; n > 0; --n) sor += betuk[veletlen() % betuk.size()];
      std::vector<std::string> cellak;
      for (std::size_t eleje = 0;;) {
        const std::size_t v = sor.find(',', eleje);
        // For the last cell v is npos, and substr cuts the oversized length at the row's end.
        cellak.push_back(sor.substr(eleje, v - eleje));
        if (v == std::string::npos) break;
        eleje = v + 1;
      }
      sor_hozzaad(s, {cellak.begin(), cellak.end()});
      sorok.push_back(cellak);
    }
    // Bytes after the last row's '\n' belong to no row.
    for (std::size_t n = veletlen() % 3; n > 0; --n) s.tar->push_back(',');
    std::vector<std::string_view> cellak;
    for (std::size_t r = 0; r < sorok.size(); ++r) {
      // `cellak` is reused, so sort_bont must drop the previous row's cells.
      sort_bont(s, r, cellak);
      EXPECT_EQ(szovegek(cellak), sorok[r]) << "round " << kor << ", row " << r;
      std::string egyben;
      for (std::size_t c = 0; c < sorok[r].size(); ++c) egyben += (c ? "," : "") + sorok[r][c];
      EXPECT_EQ(sor_szovege(s, r), egyben);
    }
  }
}

}  // namespace
