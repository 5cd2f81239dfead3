// Where the CSV reader cuts a text for its workers: at line breaks outside quotes, numbered by
// their lines, or nowhere once a quote stands inside an unquoted field.
#include "csv/tartomanyok.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "segito.h"

namespace {

// The records behind a header line: fields quoted or not, line breaks inside quotes too.
std::string veletlen_rekordok(std::mt19937& g) {
  const char* const mezok[] = {"x", "", "\"a\nb\"", "\"\"\"\"", "\"p,q\"", "\"\r\n\"", "yz"};
  std::string s = "k,l\n";
  for (std::size_t r = 1 + g() % 60; r > 0; --r) {
    s += mezok[g() % std::size(mezok)];
    s += ',';
    s += mezok[g() % std::size(mezok)];
    s += g() % 4 == 0 ? "\r\n" : "\n";
  }
  return s;
}

TEST(CsvTartomanyok, RangesEndAtLineBreaksOutsideQuotes) {
  std::mt19937 g(99);
  std::size_t tobb = 0;
  for (int proba = 0; proba < 200; ++proba) {
    const std::string s = veletlen_rekordok(g);
    // Where a record may start: behind a line break with an even number of quotes before it.
    std::vector<bool> kezdet(s.size() + 1, false);
    for (std::size_t p = 0, q = 0; p < s.size(); ++p) {
      q += s[p] == '"';
      if (s[p] == '\n' && q % 2 == 0) kezdet[p + 1] = true;
    }
    for (const std::size_t darab : {1, 3, 10, 100}) {
      for (const std::size_t szalak : {1, 4}) {
        const std::vector<csv_tartomany> tartomanyok =
            csv_tartomanyokra_vag(s.data(), s.size(), ',', 4, 2, segito::olvasas_darabokkal(szalak, darab));
        std::size_t p = 4;
        for (const csv_tartomany& t : tartomanyok) {
          ASSERT_EQ(t.eleje, p) << s;
          ASSERT_LT(t.eleje, t.vege) << s;
          EXPECT_TRUE(kezdet[t.eleje]) << s << ' ' << t.eleje;
          EXPECT_EQ(t.sora, 1 + static_cast<std::uint64_t>(
                                    std::count(s.begin(), s.begin() + t.eleje, '\n')))
              << s;
          p = t.vege;
        }
        EXPECT_EQ(p, s.size()) << s;
        tobb += tartomanyok.size() > 1;
      }
    }
  }
  // Small pieces must cut most texts.
  EXPECT_GT(tobb, 400u);
}

TEST(CsvTartomanyok, AQuoteInsideAnUnquotedFieldLeavesTheRestOneRange) {
  std::string s = "k,l\n";
  for (int i = 0; i < 20; ++i) s += "1,2\n";
  const std::size_t kobor = s.size();
  s += "5'10\",x\n";
  for (int i = 0; i < 20; ++i) s += "\"3\",4\n";
  const std::vector<csv_tartomany> tartomanyok =
      csv_tartomanyokra_vag(s.data(), s.size(), ',', 4, 2, segito::olvasas_darabokkal(4, 8));
  ASSERT_EQ(tartomanyok.size(), 1u);
  EXPECT_EQ(tartomanyok[0].eleje, 4u);
  EXPECT_EQ(tartomanyok[0].vege, s.size());
  EXPECT_EQ(tartomanyok[0].sora, 2u);
  // Without it, the same text is cut.
  s[kobor + 4] = 'x';
  EXPECT_GT(csv_tartomanyokra_vag(s.data(), s.size(), ',', 4, 2, segito::olvasas_darabokkal(4, 8)).size(), 1u);
}

TEST(CsvTartomanyok, AShortTextIsOneRangeAndAnEmptyOneNone) {
  const std::string s = "k\n1\n2\n3\n";
  const std::vector<csv_tartomany> tartomanyok =
      csv_tartomanyokra_vag(s.data(), s.size(), ',', 2, 2, segito::olvasas_darabokkal(4, 2));
  ASSERT_EQ(tartomanyok.size(), 1u);
  EXPECT_EQ(tartomanyok[0].eleje, 2u);
  EXPECT_EQ(tartomanyok[0].vege, s.size());
  EXPECT_TRUE(csv_tartomanyokra_vag(s.data(), s.size(), ',', s.size(), 5, segito::olvasas_darabokkal(4, 1)).empty());
}

}  // namespace
