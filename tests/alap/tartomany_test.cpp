// Cutting a text into ranges, the line break added behind a last line, and the count of the
// bytes a word's mask flags.
#include "alap/tartomany.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "alap/tabla.h"

namespace {

using hatarok = std::vector<std::pair<std::size_t, std::size_t>>;

hatarok parokkent(const std::vector<szelet>& szeletek) {
  hatarok h;
  for (const szelet& sz : szeletek) h.emplace_back(sz.eleje, sz.vege);
  return h;
}

TEST(Tartomany, FixedRangesCoverTheTextAndAreOneWhereFourWouldNotFit) {
  const std::vector<std::tuple<std::size_t, std::size_t, std::size_t, hatarok>> esetek = {
      {0, 0, 5, {}},
      {4, 4, 5, {}},
      {0, 19, 5, {{0, 19}}},
      {0, 20, 5, {{0, 5}, {5, 10}, {10, 15}, {15, 20}}},
      {0, 22, 5, {{0, 5}, {5, 10}, {10, 15}, {15, 20}, {20, 22}}},
      {3, 23, 5, {{3, 8}, {8, 13}, {13, 18}, {18, 23}}},
      // A piece of no bytes is taken as one.
      {0, 3, 0, {{0, 3}}},
      {0, 4, 0, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
  };
  for (const auto& [eleje, n, darab, vart] : esetek)
    EXPECT_EQ(parokkent(szeletekre_vag(eleje, n, darab)), vart)
        << eleje << ' ' << n << ' ' << darab;
}

TEST(Tartomany, RangesAtLineStartsRunOnToTheEndOfTheirLine) {
  EXPECT_EQ(parokkent(sorkezdeteken_vag("ab\ncd\nef\ngh\n", 2)),
            (hatarok{{0, 3}, {3, 6}, {6, 9}, {9, 12}}));
  // A piece's last byte may be its line break; a text without one further on is one range.
  EXPECT_EQ(parokkent(sorkezdeteken_vag("a\nb\nc\nd\n", 2)),
            (hatarok{{0, 2}, {2, 4}, {4, 6}, {6, 8}}));
  EXPECT_EQ(parokkent(sorkezdeteken_vag("a\nbcdefgh", 2)), (hatarok{{0, 2}, {2, 9}}));
  EXPECT_EQ(parokkent(sorkezdeteken_vag("", 2)), hatarok{});

  std::mt19937 g(41);
  for (int proba = 0; proba < 300; ++proba) {
    std::string s;
    for (std::size_t i = g() % 200; i > 0; --i) s += g() % 5 == 0 ? '\n' : 'x';
    const std::size_t darab = 1 + g() % 20;
    const std::vector<szelet> szeletek = sorkezdeteken_vag(s, darab);
    const std::size_t hossz = tartomany_hossza(s.size(), darab);
    std::size_t p = 0;
    for (std::size_t i = 0; i < szeletek.size(); ++i) {
      ASSERT_EQ(szeletek[i].eleje, p) << s;
      ASSERT_GT(szeletek[i].vege, p) << s;
      if (p > 0) {
        EXPECT_EQ(s[p - 1], '\n') << s;
      }
      // Each ends at the first line break from its length on, or at the text's end.
      const std::size_t lf = s.find('\n', p + hossz - 1);
      EXPECT_EQ(szeletek[i].vege, lf == std::string::npos ? s.size() : std::min(s.size(), lf + 1))
          << s << ' ' << darab;
      p = szeletek[i].vege;
    }
    EXPECT_EQ(p, s.size()) << s;
  }
}

TEST(Tartomany, ALineBreakIsAddedOnlyWhereTheTextLacksOne) {
  const std::vector<std::tuple<std::string, std::size_t, std::string, std::size_t>> esetek = {
      {"", 0, "", std::string::npos},
      {"a", 0, "a\n", 1},
      {"a\n", 0, "a\n", std::string::npos},
      {"a\r", 0, "a\r\n", 2},
      {"a\nb", 0, "a\nb\n", 3},
      // Nothing behind `eleje` (a byte-order mark) is no last line.
      {"\xef\xbb\xbf", 3, "\xef\xbb\xbf", std::string::npos},
      {"\xef\xbb\xbfx", 3, "\xef\xbb\xbfx\n", 4},
  };
  for (const auto& [szoveg, eleje, vart, vedett] : esetek) {
    std::string s = szoveg;
    EXPECT_EQ(sortorest_zar(s, eleje), vedett) << szoveg;
    EXPECT_EQ(s, vart) << szoveg;
  }
}

TEST(Tartomany, ACrBeforeTheAddedLineBreakIsData) {
  std::string s = "a\r\nb\r";
  const std::size_t vedett = sortorest_zar(s, 0);
  ASSERT_EQ(s, "a\r\nb\r\n");
  const char* const b = s.data();
  EXPECT_TRUE(sortores_e(b + 1, b + vedett));
  EXPECT_FALSE(sortores_e(b + 4, b + vedett));
  EXPECT_TRUE(sortores_e(b + 5, b + vedett));
  EXPECT_TRUE(sortores_e(b + 4, nullptr));
  EXPECT_FALSE(sortores_e(b + 3, b + vedett));
  EXPECT_EQ(tartalom_vege(b, 0, 2, vedett), 1u);
  EXPECT_EQ(tartalom_vege(b, 3, 5, vedett), 5u);
  EXPECT_EQ(tartalom_vege(b, 3, 5, std::string::npos), 4u);
  // A line of nothing but its line break.
  EXPECT_EQ(tartalom_vege(b, 2, 2, vedett), 2u);
}

TEST(Tartomany, TheFlaggedBytesOfAWordAreCounted) {
  std::mt19937_64 g(7);
  for (int proba = 0; proba < 10000; ++proba) {
    // Words of few distinct bytes, so that every count from 0 to 8 comes up.
    std::uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w = w << 8 | "\n\n,a"[g() % 4];
    for (const char c : {'\n', ','}) {
      const std::uint64_t maszk = nulla_bajtok(w ^ mind(c));
      EXPECT_EQ(jelzett_bajtok(maszk), static_cast<std::size_t>(std::popcount(maszk))) << w;
    }
  }
  EXPECT_EQ(jelzett_bajtok(0), 0u);
  EXPECT_EQ(jelzett_bajtok(0x8080808080808080), 8u);
}

}  // namespace
