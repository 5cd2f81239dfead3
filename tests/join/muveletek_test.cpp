/*
 * Checks the join of two tables and the ordering of a table's columns, first on cases written out
 * by hand, then against slow reference versions on random tables. Tables are written as plain
 * lists of names and cells, turned into the program's own form by tablava, and turned back by
 * egyszeruen so that they compare by value. A join reports a short row, reports a table with too
 * many rows, or gives a joined table, so the tests look at the reports before the rows. rendez
 * works in place and returns the row it refuses, if there is one. The random tests use fixed
 * seeds, so a failing round comes back on the next run.
 */
#include "join/muveletek.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "join/lancolas.h"
#include "referencia.h"

namespace {

using lista = std::vector<std::string>;
using sorlista = std::vector<lista>;

// One join written out by hand. nev is printed when the case fails, and vart holds the expected
// columns and rows in their exact order, since the comparison is of whole lists.
struct join_eset {
  std::string nev;
  egyszeru_tabla bal, jobb, vart;
};

TEST(Muveletek, JoinPairsEquallyNamedColumnsInLeftMajorOrder) {
  // Pairing goes by name, and a right column whose name the left table has is not appended. With
  // left columns k, v and right columns k, k, the right row (2, 1) is dropped for left row (2, b):
  // its first k agrees, its second does not. With left columns k, k, the left row (2, 1) does not
  // match a right k of 1, because its first k is the one compared.
  const std::vector<join_eset> esetek = {
      {"example", {{"x", "k"}, {{"p", "1"}, {"q", "2"}}}, {{"k", "a"}, {{"1", "m"}, {"1", "n"}, {"3", "o"}}},
       {{"x", "k", "a"}, {{"p", "1", "m"}, {"p", "1", "n"}}}},
      {"no common column is the product", {{"a"}, {{"1"}, {"2"}}}, {{"b"}, {{"x"}, {{"y"}}}},
       {{"a", "b"}, {{"1", "x"}, {"1", "y"}, {"2", "x"}, {"2", "y"}}}},
      {"all columns common", {{"a", "b"}, {{"1", "2"}, {"3", "4"}}}, {{"a", "b"}, {{"3", "4"}, {"1", "2"}, {"3", "4"}}},
       {{"a", "b"}, {{"1", "2"}, {"3", "4"}, {"3", "4"}}}},
      {"empty left", {{"a"}, {}}, {{"a", "b"}, {{"1", "2"}}}, {{"a", "b"}, {}}},
      {"empty right", {{"a"}, {{"1"}}}, {{"b"}, {}}, {{"a", "b"}, {}}},
      {"two right columns of a left name must both agree", {{"k", "v"}, {{"1", "a"}, {"2", "b"}}},
       {{"k", "k"}, {{"1", "1"}, {"2", "1"}, {"2", "2"}}}, {{"k", "v"}, {{"1", "a"}, {"2", "b", }}}},
      {"the first of two left columns is paired", {{"k", "k"}, {{"1", "9"}, {"2", "1"}}},
       {{"k", "w"}, {{"1", "x"}}}, {{"k", "k", "w"}, {{"1", "9", "x"}}}},
      {"two right columns of a new name are both appended", {{"a"}, {{"1"}}}, {{"z", "z"}, {{"p", "q"}}},
       {{"a", "z", "z"}, {{"1", "p", "q"}}}},
      {"right table without columns", {{"a"}, {{"1"}, {"2"}}}, {{}, {{"x", "y"}}},
       {{"a"}, {{"1", "x", "y"}, {"2", "x", "y"}}}},
      {"left table without columns", {{}, {{"x"}}}, {{"a", "b"}, {{"1", "2"}}}, {{"a", "b"}, {{"x", "1", "2"}}}},
      {"names differ in case", {{"ID"}, {{"1"}}}, {{"id"}, {{"1"}}}, {{"ID", "id"}, {{"1", "1"}}}},
      {"cells compare exactly", {{"k"}, {{"1"}, {"01"}, {"1 "}}}, {{"k"}, {{"01"}}}, {{"k"}, {{"01"}}}},
      {"long rows carry their extra cells", {{"k"}, {{"1", "extra"}}}, {{"k", "a"}, {{"1", "m", "more"}}},
       {{"k", "a"}, {{"1", "extra", "m", "more"}}}},
      {"short rows pass when nothing reads them", {{"a", "b"}, {{"1"}}}, {{"c"}, {{"x"}}},
       {{"a", "b", "c"}, {{"1", "x"}}}},
      {"a short row is not read after an earlier pair differed", {{"a", "b"}, {{"1", "2"}}},
       {{"a", "b"}, {{"9"}, {"1", "2"}}}, {{"a", "b"}, {{"1", "2"}}}},
  };
  for (const auto& e : esetek) {
    const join_eredmeny kapott = join(tablava("L", e.bal), tablava("R", e.jobb));
    ASSERT_EQ(kapott.hiba, std::nullopt) << e.nev;
    // The operands are named L and R, but the joined table carries neither name.
    EXPECT_EQ(kapott.eredmeny.nev, "") << e.nev;
    EXPECT_EQ(egyszeruen(kapott.eredmeny), e.vart) << e.nev;
  }
}

TEST(Muveletek, JoinStopsAtTheFirstRowThatEndsBeforeAReadPosition) {
  // The expected rovid_sor holds true for a left row and false for a right one, then the row's
  // number from 0. Which short row is reported depends on the scan: left rows outside, right rows
  // inside, columns in order until a pair differs. In the nested scan case left row 0 differs from
  // right rows 0 and 1 at k, agrees with right row 2 there, and then needs its missing j. That
  // gives {false, 2}, although left row 1 is short too.
  const std::vector<std::tuple<std::string, egyszeru_tabla, egyszeru_tabla, rovid_sor>> esetek = {
      {"left row", {{"x", "k"}, {{"p", "1"}, {"q"}}}, {{"k"}, {{"1"}}}, {true, 1}},
      {"right row", {{"k"}, {{"1"}}}, {{"a", "k"}, {{"m", "1"}, {"n"}}}, {false, 1}},
      {"left checked before right", {{"x", "k"}, {{"p"}}}, {{"a", "k"}, {{"m"}}}, {true, 0}},
      {"nested scan order: left row 0 fails on right row 2", {{"k", "j"}, {{"1", "1"}, {"2"}}},
       {{"k", "j"}, {{"2", "2"}, {"3", "3"}, {"1"}}}, {false, 2}},
      {"an earlier right row reaches the left gap", {{"a", "b", "c"}, {{"1", "2"}}},
       {{"a", "b", "c"}, {{"1", "2", "9"}, {"1"}}}, {true, 0}},
      {"an earlier right row ends before the left gap", {{"a", "b", "c"}, {{"1", "2"}}},
       {{"a", "b", "c"}, {{"1"}, {"1", "2", "9"}}}, {false, 0}},
      {"only rows that agree before a gap reach it", {{"a", "b", "c"}, {{"1", "2"}, {"3"}}},
       {{"a", "b", "c"}, {{"7"}, {"1", "3"}, {"3", "4", "5"}, {"1", "2"}}}, {true, 0}},
      {"a left row that reaches no gap passes", {{"a", "b", "c"}, {{"1", "2"}, {"3"}}},
       {{"a", "b", "c"}, {{"7"}, {"1", "3"}, {"3", "4", "5"}}}, {true, 1}},
  };
  for (const auto& [nev, bal, jobb, vart] : esetek) {
    const join_eredmeny kapott = join(tablava("L", bal), tablava("R", jobb));
    EXPECT_EQ(kapott.hiba, vart) << nev;
  }
}

TEST(Muveletek, RendezReplaysTheSelectionSortSwaps) {
  // Equal names do not keep their order. The expected cells can be traced by exchanging the first
  // greatest name with the last of the unsorted part: b1 a2 b3 becomes b3 a2 b1, then a2 b3 b1, so
  // the row ends as 2, 3, 1. Names compare by bytes, which puts capitals before the underscore and
  // small letters after it. Cells beyond the columns stay at the end of their row.
  const std::vector<std::tuple<egyszeru_tabla, egyszeru_tabla>> esetek = {
      {{{}, {{"1"}}}, {{}, {{"1"}}}},
      {{{"z"}, {{"1", "2"}}}, {{"z"}, {{"1", "2"}}}},
      {{{"x", "k", "a"}, {{"p", "1", "m"}}}, {{"a", "k", "x"}, {{"m", "1", "p"}}}},
      {{{"a", "B"}, {{"1", "2"}}}, {{"B", "a"}, {{"2", "1"}}}},
      {{{"id2", "id"}, {{"1", "2"}}}, {{"id", "id2"}, {{"2", "1"}}}},
      {{{"alpha", "_id", "Zeta"}, {{"1", "2", "3"}}}, {{"Zeta", "_id", "alpha"}, {{"3", "2", "1"}}}},
      {{{"\xC3\xA9", "z"}, {{"1", "2"}}}, {{"z", "\xC3\xA9"}, {{"2", "1"}}}},
      {{{"k", "k"}, {{"1", "2"}}}, {{"k", "k"}, {{"2", "1"}}}},
      {{{"k", "k", "k"}, {{"1", "2", "3"}}}, {{"k", "k", "k"}, {{"2", "3", "1"}}}},
      {{{"b", "a", "b"}, {{"1", "2", "3"}}}, {{"a", "b", "b"}, {{"2", "3", "1"}}}},
      {{{"b", "a"}, {{"1", "2", "3"}, {"4", "5"}}}, {{"a", "b"}, {{"2", "1", "3"}, {"5", "4"}}}},
  };
  for (const auto& [be, vart] : esetek) {
    tabla t = tablava("T", be);
    ASSERT_EQ(rendez(t), std::nullopt);
    EXPECT_EQ(t.nev, "T");
    EXPECT_EQ(egyszeruen(t), vart);
  }
}

TEST(Muveletek, RendezRefusesARowShorterThanTheColumnsAndLeavesTheTable) {
  tabla t = tablava("T", {{"b", "a"}, {{"1", "2"}, {"3"}, {"4"}}});
  // Rows 1 and 2 are both too short, and the first of them is reported. Row 0 could have been
  // reordered, but the table must be left whole, so it keeps its order as well.
  EXPECT_EQ(rendez(t), std::optional<std::size_t>(1));
  EXPECT_EQ(egyszeruen(t), (egyszeru_tabla{{"b", "a"}, {{"1", "2"}, {"3"}, {"4"}}}));
  // A row longer than the columns is no reason to refuse.
  tabla egy = tablava("T", {{"a"}, {{"1"}, {"2", "3"}}});
  EXPECT_EQ(rendez(egy), std::nullopt);
}

TEST(Muveletek, RendezOfManyColumnsMatchesTheSelectionSort) {
  std::mt19937 veletlen(7);
  for (int kor = 0; kor < 20; ++kor) {
    egyszeru_tabla t;
    const int n = 1 + static_cast<int>(veletlen() % 300);
    // Names are one letter written once or twice, so there are at most six different ones, and a
    // wide table is full of equal names whose final order depends on the exchanges.
    for (int i = 0; i < n; ++i) t.oszlopok.push_back(std::string(1 + veletlen() % 2, "abc"[veletlen() % 3]));
    t.sorok.emplace_back();
    // Each cell holds its own starting position, so the sorted row shows where every column came
    // from. The two cells beyond the columns must not move.
    for (int i = 0; i < n + 2; ++i) t.sorok[0].push_back(std::to_string(i));
    tabla gyors = tablava("T", t);
    ASSERT_EQ(rendez(gyors), std::nullopt);
    // The reference sorts t in place, which makes t the expected table below.
    ASSERT_EQ(referencia_rendez(t), std::nullopt);
    EXPECT_EQ(egyszeruen(gyors), t);
  }
}

TEST(Muveletek, JoinAgreesWithTheNestedScanAndRendezWithTheSelectionSort) {
  std::mt19937 v(20261216);
  int egyezes = 0, hibak = 0;
  for (int kor = 0; kor < 30000; ++kor) {
    const egyszeru_tabla bal = veletlen_tabla(v, 7, 9, 6, false);
    const egyszeru_tabla jobb = veletlen_tabla(v, 7, 9, 6, false);
    referencia_eredmeny vart = referencia_join(bal, jobb);
    join_eredmeny kapott = join(tablava("L", bal), tablava("R", jobb));
    ASSERT_EQ(kapott.hiba, vart.hiba) << "round " << kor;
    if (vart.hiba) {
      ++hibak;
      continue;
    }
    // The joined rows must be compared before the sorting, since both versions then reorder their
    // tables in place.
    ASSERT_EQ(egyszeruen(kapott.eredmeny), vart.eredmeny) << "round " << kor;
    const std::optional<std::size_t> vart_rendez = referencia_rendez(vart.eredmeny);
    ASSERT_EQ(rendez(kapott.eredmeny), vart_rendez) << "round " << kor;
    // A joined row may still be too short to sort. Then the refused row's number is compared and
    // the cells are not.
    if (!vart_rendez) {
      ASSERT_EQ(egyszeruen(kapott.eredmeny), vart.eredmeny) << "round " << kor;
    }
    egyezes += !vart.eredmeny.sorok.empty();
  }
  // The generator must reach both outcomes for the comparison to mean something.
  EXPECT_GT(egyezes, 1000);
  EXPECT_GT(hibak, 100);
}

// The settings' kind: every kind of join of a left table with missing cells, as a step
// after an outer one has them, gives the rows of its plain rules.
TEST(Muveletek, JoinOfEachKindGivesTheRowsOfItsRules) {
  std::mt19937 v(3107);
  for (int kor = 0; kor < 3000; ++kor) {
    const hianyos_tabla bal = veletlen_hianyos_tabla(v, 3, 7, true);
    const hianyos_tabla jobb = veletlen_hianyos_tabla(v, 3, 7, false);
    beallitasok beall;
    // The remainder runs through the six kinds, 0 being the inner one, so each gets 500 of the
    // 3000 rounds.
    beall.fajta = static_cast<join_fajta>(kor % 6);
    const join_eredmeny kapott = join(hianyos_tablava("L", bal), hianyos_tablava("R", jobb), beall);
    ASSERT_EQ(kapott.hiba, std::nullopt);
    hianyos_tabla e{kapott.eredmeny.oszlopok, {}};
    std::vector<std::string_view> cellak;
    // Rows are rebuilt with cells that can be without a value, so a missing cell is compared as
    // missing.
    for (std::size_t i = 0; i < sorok_szama(kapott.eredmeny.sorok); ++i) {
      sort_bont(kapott.eredmeny.sorok, i, cellak);
      e.sorok.push_back(hianyos_sorkent(cellak));
    }
    ASSERT_EQ(e, referencia_fajtaval(bal, jobb, beall.fajta)) << "round " << kor;
  }
}

TEST(Muveletek, JoinRefusesATableWithMoreRowsThanARowNumberCanName) {
  beallitasok beall;
  // Lowered so that tables of three and four rows lie on either side of the limit; three rows are
  // still allowed.
  beall.sorszam_korlat = 3;
  const tabla harom = tablava("H", {{"k"}, {{"1"}, {"2"}, {"1"}}});
  const tabla negy = tablava("N", {{"k"}, {{"1"}, {"2"}, {"3"}, {"1"}}});
  const tabla rovid = tablava("R", {{"x", "k"}, {{"1"}}});
  const tabla ures = tablava("U", {{"k"}, {}});
  // The limit is on the operands and not on the result: keys 1, 2, 1 joined with themselves give 2
  // + 1 + 2 = 5 rows, more than 3, and that is accepted.
  const join_eredmeny egyezo = join(harom, harom, beall);
  EXPECT_EQ(egyezo.tul_sok_soros, nullptr);
  EXPECT_EQ(egyezo.hiba, std::nullopt);
  EXPECT_EQ(egyszeruen(egyezo.eredmeny),
            (egyszeru_tabla{{"k"}, {{"1"}, {"1"}, {"2"}, {"1"}, {"1"}}}));
  // Refused before anything else is looked at: an empty operand, a short row.
  const std::vector<std::tuple<const tabla*, const tabla*, const tabla*>> esetek = {
      {&harom, &negy, &negy}, {&negy, &harom, &negy}, {&negy, &negy, &negy},
      {&ures, &negy, &negy},  {&rovid, &negy, &negy}, {&negy, &rovid, &negy},
  };
  for (const auto& [bal, jobb, vart] : esetek) {
    const join_eredmeny e = join(*bal, *jobb, beall);
    // The refused table is named by its address, so the operands must be the very objects listed
    // in the case.
    EXPECT_EQ(e.tul_sok_soros, vart) << bal->nev << " " << jobb->nev;
    EXPECT_EQ(e.hiba, std::nullopt) << bal->nev << " " << jobb->nev;
  }
  // A chain's own rows may be more; turned into a table, it holds them as one table.
  join_terv terv;
  const lanc elso = lanc_tablabol(harom);
  // Preparing the step fills terv, which lancot_bovit then reads, so this call has to come first.
  ASSERT_FALSE(join_elokeszit(elso, harom, terv, beall));
  const lanc ket = lancot_bovit(elso, harom, terv, beall);
  ASSERT_EQ(ket.sorok, 5u);
  EXPECT_FALSE(join_elokeszit(ket, harom, terv, beall));
  lanc tablaval = ket;
  // lancot_tablava changes the chain it is given to stand on the new table, hence the copy. koztes
  // owns that table and has to live as long as the chain is used. Its 5 rows now count as one
  // table's, over the limit of 3.
  const std::unique_ptr<tabla> koztes = lancot_tablava(tablaval, nullptr);
  EXPECT_EQ(join_elokeszit(tablaval, harom, terv, beall).tul_sok_soros, koztes.get());
}

}  // namespace
