// The table file's ranges: the lines, the empty lines and the 0x1A that the workers find,
// the same however the text is cut and on however many threads; and the rows rewritten in
// place, their cells stripped of spaces.
#include "tablafajl/tartomanyok.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "segito.h"

namespace {

// What the ranges found, as numbers of the whole text: the text as it was left, where the
// added line break stands, the line after the last, the line of a 0x1A that hid text, and
// every empty line's place and line.
struct felmeres_kepe {
  std::string szoveg;
  std::size_t vedett;
  std::uint64_t sorok, elvagva;
  std::vector<std::pair<std::size_t, std::uint64_t>> uresek;
  bool operator==(const felmeres_kepe&) const = default;
};

felmeres_kepe felmerve(std::string s, const beallitasok& b) {
  felmeres_kepe k;
  const std::vector<tartomany> tartomanyok =
      tartomanyokat_felmer(s, b, k.vedett, k.sorok, k.elvagva);
  std::size_t p = 0;
  for (const tartomany& t : tartomanyok) {
    // Each starts at a line start where the one before ended, numbered by the lines before it.
    EXPECT_EQ(t.eleje, p);
    EXPECT_TRUE(p == 0 || s[p - 1] == '\n');
    EXPECT_EQ(t.sora, 1 + static_cast<std::uint64_t>(std::count(s.begin(), s.begin() + p, '\n')));
    for (const ures_hely& u : t.uresek) k.uresek.emplace_back(u.poz, t.sora + u.elotte);
    p = t.vege;
  }
  EXPECT_EQ(p, s.size());
  k.szoveg = std::move(s);
  return k;
}

TEST(TablafajlTartomanyok, TheTextEndsAtItsFirst1AAndInALineBreak) {
  const std::size_t nincs = std::string::npos;
  const std::vector<std::tuple<std::string, felmeres_kepe>> esetek = {
      {"", {"", nincs, 1, 0, {}}},
      {"a\nb", {"a\nb\n", 3, 3, 0, {}}},
      {"a\r\nb\r", {"a\r\nb\r\n", 5, 3, 0, {}}},
      {"x\n\n\r\ny\n", {"x\n\n\r\ny\n", nincs, 5, 0, {{2, 2}, {3, 3}}}},
      {"\n\nx\n", {"\n\nx\n", nincs, 4, 0, {{0, 1}, {1, 2}}}},
      // A 0x1A followed by nothing but line breaks and 0x1A bytes hides nothing.
      {"a\n\x1a\n\r\n\x1a", {"a\n", nincs, 2, 0, {}}},
      {"a\nb\x1a"
       "c\n",
       {"a\nb\n", 3, 3, 2, {}}},
      {"\x1a"
       "a",
       {"", nincs, 1, 1, {}}},
  };
  for (const auto& [bemenet, vart] : esetek) {
    for (const std::size_t darab : {1, 1000}) {
      EXPECT_EQ(felmerve(bemenet, segito::olvasas_darabokkal(2, darab)), vart) << bemenet << ' ' << darab;
    }
  }
}

TEST(TablafajlTartomanyok, EveryPieceSizeAndThreadCountFindsTheSame) {
  std::mt19937 g(2027);
  const char* const darabkak[] = {"a", "bc", " ", "\n", "\n", "\r\n", "\r", "\x1a", "\n\n"};
  for (int proba = 0; proba < 300; ++proba) {
    std::string s;
    for (std::size_t i = g() % 300; i > 0; --i) {
      const std::size_t j = g() % std::size(darabkak);
      // A 0x1A now and then only, so that most texts are scanned to their end.
      if (j == 7 && g() % 20 != 0) continue;
      s += darabkak[j];
    }
    const felmeres_kepe vart = felmerve(s, segito::olvasas_darabokkal(1, std::size_t{1} << 30));
    for (const std::size_t darab : {1, 2, 5, 16, 64}) {
      for (const std::size_t szalak : {1, 3}) {
        ASSERT_EQ(felmerve(s, segito::olvasas_darabokkal(szalak, darab)), vart)
            << s << ' ' << darab << ' ' << szalak;
      }
    }
  }
}

TEST(TablafajlTartomanyok, RowsAreRewrittenInPlaceWithTheirCellsStripped) {
  for (const std::size_t szalak : {1, 3}) {
    const auto tar = std::make_shared<std::string>(" a , b \nc\r\n,  ,\n  \nx,y,z\r");
    std::string& s = *tar;
    std::size_t vedett;
    std::uint64_t sorok, elvagva;
    tartomanyokat_felmer(s, segito::olvasas_darabokkal(1, 1000), vedett, sorok, elvagva);
    std::vector<tabla> tablak(1);
    tablak[0].sorok.tar = tar;
    // The rows cut into two pieces of one table, as the reader cuts them at its ranges.
    const std::size_t kozep = s.find("c\r\n") + 3;
    std::vector<darab> darabok = {{0, 0, kozep, 0, 1}, {0, kozep, s.size(), 2, 3}};
    sorokat_tomorit(s.data(), vedett, szalak, tablak, darabok, {5});
    const sortar& t = tablak[0].sorok;
    std::vector<std::string> sorai;
    for (std::size_t i = 0; i < sorok_szama(t); ++i) sorai.emplace_back(sor_szovege(t, i));
    // A cell of spaces stays as it is; the CR of the last line, before the added LF, is data.
    EXPECT_EQ(sorai, (std::vector<std::string>{"a,b", "c", ",  ,", "  ", "x,y,z\r"})) << szalak;
    EXPECT_EQ(t.legrovidebb, 1u);
    EXPECT_EQ(t.leghosszabb, 3u);
  }
}

}  // namespace
