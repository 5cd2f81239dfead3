#include "join/lanc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "join/lancolas.h"
#include "referencia.h"

namespace {

using nevek = std::vector<std::string>;

// A chain's names are a prefix of a list that the chains grown from it share: each must see
// only its own names and find every name at its first position, however the list was grown
// from it since, and a chain grown from one that another has grown already must not move the
// other's names.
TEST(Lanc, NamesAreFoundFirstAmongTheChainsOwnNamesOnly) {
  const oszlopnevek alap(nevek{"a", "b", "a"});
  oszlopnevek hosszabb = alap;
  hosszabb.push_back("c");
  hosszabb.push_back("a");
  oszlopnevek masik = alap;
  masik.push_back("d");
  oszlopnevek sok = hosszabb;
  nevek sok_vart = hosszabb;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::string("n").append(std::to_string(i % 700));
    sok.push_back(n);
    sok_vart.push_back(n);
    if (i == 10) {
      EXPECT_EQ(sok.elso_helye("n3"), 8u) << "asked while it grows";
    }
  }
  const struct {
    const char* nev;
    const oszlopnevek& o;
    nevek vart;
  } esetek[] = {{"the first", alap, {"a", "b", "a"}},
                {"grown from it", hosszabb, {"a", "b", "a", "c", "a"}},
                {"grown from it after the other", masik, {"a", "b", "a", "d"}},
                {"grown past its slots", sok, sok_vart}};
  for (const auto& e : esetek) {
    EXPECT_EQ(static_cast<nevek>(e.o), e.vart) << e.nev;
    ASSERT_EQ(e.o.size(), e.vart.size()) << e.nev;
    for (const char* n : {"a", "b", "c", "d", "n0", "n699", "n700", ""}) {
      std::optional<std::size_t> vart;
      for (std::size_t i = 0; i < e.vart.size() && !vart; ++i)
        if (e.vart[i] == n) vart = i;
      EXPECT_EQ(e.o.elso_helye(n), vart) << e.nev << ": " << n;
    }
  }
  EXPECT_EQ(oszlopnevek().elso_helye("a"), std::nullopt);
  EXPECT_EQ(static_cast<nevek>(oszlopnevek()), nevek{});
}

// Random chains of up to five tables, rows of other widths among them, each row numbered by
// its input line. The cells up to a key must begin every row's cells, and the table a chain
// is turned into must hold every row's cells and the line its source names, take over the
// names of a table it was turned into before and keep the map of first positions.
TEST(Lanc, CellsUpToAKeyAndAChainTurnedIntoATableKeepTheRowsCellsAndLines) {
  std::mt19937 v(1812);
  const beallitasok beall;
  int lancok = 0, rovid_sorai = 0;
  for (int kor = 0; kor < 3000; ++kor) {
    std::vector<tabla> tablak;
    const int db = 2 + static_cast<int>(v() % 4);
    for (int i = 0; i < db; ++i) {
      tablak.push_back(tablava("T", veletlen_tabla(v, 4, 12, 2, false)));
      tablak.back().sorok.elso_sor = 100 * static_cast<std::uint64_t>(i + 1);
    }
    // Half the chains start from some rows of their first table, held by their numbers.
    const auto elso_sorai = static_cast<std::uint32_t>(sorok_szama(tablak[0].sorok));
    lanc l = v() % 2 == 0 && elso_sorai > 1 ? lanc_soraibol(tablak[0], {0, elso_sorai - 1})
                                            : lanc_tablabol(tablak[0]);
    join_terv terv;
    bool jo = true;
    for (int i = 1; i < db && jo; ++i) {
      jo = !join_elokeszit(l, tablak[static_cast<std::size_t>(i)], terv, beall);
      if (jo) l = lancot_bovit(l, tablak[static_cast<std::size_t>(i)], terv, beall);
    }
    if (!jo) continue;
    std::vector<std::vector<std::string>> sorai;
    std::vector<std::uint64_t> helyei;
    std::vector<std::string_view> cellak, eleje;
    for (std::size_t s = 0; s < l.sorok; ++s) {
      lanc_cellai(l, s, cellak);
      sorai.emplace_back(cellak.begin(), cellak.end());
      helyei.push_back(lanc_sor_forrasa(l, s).sor);
      for (std::size_t n = 0; n <= cellak.size() + 1; ++n) {
        lanc_cellai_elejen(l, s, n, eleje);
        ASSERT_GE(eleje.size(), std::min(n, cellak.size())) << "round " << kor;
        ASSERT_TRUE(std::equal(eleje.begin(), eleje.end(), cellak.begin())) << "round " << kor;
      }
    }
    const std::vector<std::string> nevek = l.oszlopok;
    std::unique_ptr<tabla> koztes = lancot_tablava(l, nullptr);
    ++lancok;
    ASSERT_EQ(l.tablak, std::vector<const tabla*>{koztes.get()});
    EXPECT_FALSE(l.bemeneti);
    EXPECT_EQ(koztes->oszlopok, nevek) << "round " << kor;
    EXPECT_EQ(static_cast<std::vector<std::string>>(l.oszlopok), nevek) << "round " << kor;
    ASSERT_EQ(l.sorok, sorai.size());
    const bool helyekkel = std::any_of(sorai.begin(), sorai.end(),
                                       [&](const auto& s) { return s.size() < nevek.size(); });
    rovid_sorai += helyekkel;
    for (std::size_t s = 0; s < l.sorok; ++s) {
      EXPECT_EQ(sor_cellai(koztes->sorok, s), sorai[s]) << "round " << kor;
      // Lines are kept only where a row is short and a message may name one.
      if (helyekkel) {
        EXPECT_EQ(sor_helye(koztes->sorok, s), helyei[s]) << "round " << kor;
      }
    }
    // Grown by one more table and turned again, the names of the one before are taken over.
    join_terv tovabb;
    if (join_elokeszit(l, tablak[0], tovabb, beall)) continue;
    l = lancot_bovit(l, tablak[0], tovabb, beall);
    const std::vector<std::string> hosszabb = l.oszlopok;
    const tabla* elozo = koztes.get();
    koztes = lancot_tablava(l, std::move(koztes));
    EXPECT_NE(koztes.get(), elozo);
    EXPECT_EQ(koztes->oszlopok, hosszabb) << "round " << kor;
    for (std::size_t p = 0; p < hosszabb.size(); ++p)
      EXPECT_LE(l.oszlopok.elso_helye(hosszabb[p]), p) << "round " << kor;
  }
  EXPECT_GT(lancok, 500);
  EXPECT_GT(rovid_sorai, 100);
}

}  // namespace
