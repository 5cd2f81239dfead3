/*
 * Runs szukit over short chains of small tables and checks which rows of each entry it keeps
 * against row numbers worked out by hand. The tables are written as plain string cells; szukitve
 * builds tabla objects from them and hands szukit pointers to those. From the result the tests
 * read the row lists, the flag for an emptied chain and the flag fa. Chains holding a row whose
 * length differs from its header must give no result at all.
 */
#include "join/szukites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "referencia.h"

namespace {

using sorszamok = std::optional<std::vector<std::uint32_t>>;

// An absent list in vart and an empty one differ: absent means the entry keeps its rows untouched,
// empty means that it keeps none. A table that had no rows to begin with is expected as empty, not
// absent.
struct szukites_eset {
  std::string nev;
  std::vector<egyszeru_tabla> bejegyzesek;  // one table per entry, in join order
  std::vector<sorszamok> vart;              // none: every row
  bool fa;
};

// The pointers are taken in a second loop, once tablak has its final size: a push_back after that
// could move the tables and leave the pointers dangling.
std::optional<szukites> szukitve(const std::vector<egyszeru_tabla>& bejegyzesek) {
  std::vector<tabla> tablak;
  for (const egyszeru_tabla& e : bejegyzesek) tablak.push_back(tablava("T", e));
  std::vector<const tabla*> b;
  for (const tabla& t : tablak) b.push_back(&t);
  return szukit(b, beallitasok{});
}

TEST(Szukites, DropsTheRowsThatNoResultRowUses) {
  using s = std::vector<std::uint32_t>;
  // In the first case the last entry holds only a=12, which selects row 2 of the first entry; that
  // row's g=2 then selects rows 1 and 2 of the second.
  const std::vector<szukites_eset> esetek = {
      {"a short list written last selects the rows of the first entry and of its fan-out",
       {{{"g", "a"}, {{"1", "10"}, {"1", "11"}, {"2", "12"}, {"3", "13"}}},
        {{"g", "b"}, {{"1", "x"}, {"2", "y"}, {"2", "z"}, {"4", "w"}}},
        {{"a", "s"}, {{"12", "p"}}}},
       {s{2}, s{1, 2}, std::nullopt},
       true},
      // The first entry is left to the first step, which drops its rows for the same cost.
      {"the few rows of the last entry reach back along a path",
       {{{"a", "b"}, {{"1", "1"}, {"2", "2"}, {"3", "3"}}},
        {{"b", "c"}, {{"1", "1"}, {"2", "2"}, {"3", "3"}}},
        {{"c", "d"}, {{"1", "1"}, {"2", "2"}, {"3", "3"}}},
        {{"d", "e"}, {{"2", "x"}}}},
       {std::nullopt, s{1}, s{1}, std::nullopt},
       true},
      {"each occurrence of a table is an operand of its own",
       {{{"k", "v"}, {{"1", "a"}, {"2", "b"}, {"1", "c"}}},
        {{"k", "v"}, {{"1", "a"}, {"2", "b"}, {"1", "c"}}},
        {{"k"}, {{"1"}}}},
       {s{0, 2}, s{0, 2}, std::nullopt},
       true},
      {"two columns paired with one column must agree",
       {{{"k"}, {{"1"}, {"2"}, {"3"}}},
        {{"x"}, {{"p"}}},
        {{"k", "k"}, {{"1", "1"}, {"2", "3"}, {"3", "3"}}}},
       {s{0, 2}, std::nullopt, s{0, 2}},
       true},
      {"an entry that loses every row leaves every entry empty",
       {{{"k"}, {{"1"}, {"2"}}}, {{"k", "j"}, {{"1", "7"}}}, {{"j"}, {{"8"}}}},
       {s{}, s{}, s{}},
       true},
      {"a table without rows",
       {{{"k"}, {{"1"}}}, {{"j"}, {{"2"}}}, {{"k"}, {}}},
       {s{}, s{}, s{}},
       true},
      {"nothing to drop",
       {{{"k"}, {{"1"}, {"2"}}}, {{"k"}, {{"2"}, {"1"}}}, {{"k"}, {{"1"}, {"2"}}}},
       {std::nullopt, std::nullopt, std::nullopt},
       true},
      {"a product that a later entry ties together",
       {{{"a"}, {{"1"}, {"2"}, {"3"}}},
        {{"b"}, {{"1"}, {"2"}, {"3"}}},
        {{"a", "b"}, {{"1", "3"}, {"9", "2"}}}},
       {s{0}, s{2}, s{0}},
       false},
      {"a cycle of three",
       {{{"a", "b"}, {{"1", "1"}, {"2", "2"}}},
        {{"b", "c"}, {{"1", "1"}, {"2", "2"}}},
        {{"c", "a"}, {{"1", "1"}, {"2", "1"}}}},
       {s{0}, s{0}, s{0}},
       false},
  };
  for (const szukites_eset& e : esetek) {
    const std::optional<szukites> sz = szukitve(e.bejegyzesek);
    ASSERT_TRUE(sz.has_value()) << e.nev;
    EXPECT_EQ(sz->sorai, e.vart) << e.nev;
    // Looking at the first entry is enough, since in these cases an emptied chain has an empty
    // list for each entry. The optional is tested before it is dereferenced.
    EXPECT_EQ(sz->ures, e.vart[0] && e.vart[0]->empty()) << e.nev;
    EXPECT_EQ(sz->fa, e.fa) << e.nev;
  }
}

// The odd row is shorter than its header, longer than it, or stands under a header without
// columns. Each is tried in second and in first place.
TEST(Szukites, LeavesChainsWithRowsOfAnotherLengthThanTheHeader) {
  const egyszeru_tabla jo{{"k"}, {{"1"}}};
  for (const egyszeru_tabla& eltero :
       {egyszeru_tabla{{"k", "v"}, {{"1"}}}, egyszeru_tabla{{"k"}, {{"1", "extra"}}},
        egyszeru_tabla{{}, {{"1"}}}}) {
    EXPECT_EQ(szukitve({jo, eltero, jo}), std::nullopt);
    EXPECT_EQ(szukitve({eltero, jo, jo}), std::nullopt);
  }
}

}  // namespace
