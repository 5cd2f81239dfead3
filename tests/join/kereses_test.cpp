#include "join/kereses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "join/lancolas.h"
#include "referencia.h"

namespace {

// What the lookups handed out: per left row with matches, its number, then its right rows.
using talalatok = std::vector<std::vector<std::uint32_t>>;

talalatok talalatai(const lanc& l, const tabla& r, const join_terv& terv, std::size_t eleje = 0,
                    std::size_t vege = std::numeric_limits<std::size_t>::max(),
                    bal_cellai cellai = bal_cellai::mind) {
  talalatok ki;
  join_bejar(
      l, r, terv,
      [&](std::size_t sor, std::span<const std::uint32_t> jobbak,
          const std::vector<std::string_view>&) {
        ki.emplace_back(1, static_cast<std::uint32_t>(sor));
        ki.back().insert(ki.back().end(), jobbak.begin(), jobbak.end());
        return true;
      },
      eleje, vege, cellai);
  return ki;
}

// The matches by a nested scan over the rows' cells: right row r matches left row l where
// both hold every paired position and agree at each.
talalatok beagyazva(const lanc& l, const tabla& r, const join_terv& terv) {
  talalatok ki;
  std::vector<std::string_view> b, j;
  for (std::size_t s = 0; s < l.sorok; ++s) {
    lanc_cellai(l, s, b);
    if (b.size() < terv.bal_kell) continue;
    std::vector<std::uint32_t> sor{static_cast<std::uint32_t>(s)};
    for (std::size_t q = 0; q < sorok_szama(r.sorok); ++q) {
      sort_bont(r.sorok, q, j);
      bool egyezik = j.size() >= terv.jobb_kell;
      for (std::size_t k = 0; k < terv.bal_poz.size() && egyezik; ++k)
        egyezik = b[terv.bal_poz[k]] == j[terv.jobb_poz[k]];
      if (egyezik) sor.push_back(static_cast<std::uint32_t>(q));
    }
    if (sor.size() > 1) ki.push_back(std::move(sor));
  }
  return ki;
}

// A left operand of one table or of the chain of two, and a right table, with few values so
// that keys repeat, rows of other widths among them, and now and then no common column.
struct eset {
  std::vector<tabla> tablak;
  lanc bal;
  join_terv terv;
};

bool esetet_keszit(std::mt19937& v, const beallitasok& beall, eset& e) {
  const bool lanccal = v() % 2 == 0;
  e.tablak.clear();
  e.tablak.reserve(3);
  for (int i = 0; i < (lanccal ? 3 : 2); ++i)
    e.tablak.push_back(tablava("T", veletlen_tabla(v, 4, 40, 6, false)));
  e.bal = lanc_tablabol(e.tablak[0]);
  if (lanccal) {
    if (join_elokeszit(e.bal, e.tablak[1], e.terv, beall)) return false;
    e.bal = lancot_bovit(e.bal, e.tablak[1], e.terv, beall);
  }
  join_parokat_keres(e.bal, e.tablak.back(), e.terv);
  join_indexel(e.tablak.back(), e.terv, nullptr, beall);
  return true;
}

// Every left row's matches, in left-row order with the right rows in right-row order, as the
// nested scan finds them; the same for any pieces of left rows, also across the lookups'
// batches, and with only the cells up to the key cut, which begin the row's cells.
TEST(Kereses, MatchesAreTheNestedScansInOrderForAnyPiecesAndCells) {
  std::mt19937 v(1912);
  const beallitasok beall;
  int talalt = 0;
  for (int kor = 0; kor < 3000; ++kor) {
    eset e;
    if (!esetet_keszit(v, beall, e)) continue;
    const tabla& r = e.tablak.back();
    const talalatok vart = beagyazva(e.bal, r, e.terv);
    ASSERT_EQ(talalatai(e.bal, r, e.terv), vart) << "round " << kor;
    talalt += !vart.empty();
    const std::size_t darab = 1 + v() % 20;
    talalatok darabonkent;
    for (std::size_t eleje = 0; eleje < e.bal.sorok; eleje += darab) {
      const talalatok t = talalatai(e.bal, r, e.terv, eleje, eleje + darab);
      darabonkent.insert(darabonkent.end(), t.begin(), t.end());
    }
    ASSERT_EQ(darabonkent, vart) << "round " << kor << ", pieces of " << darab;
    ASSERT_EQ(talalatai(e.bal, r, e.terv, 0, e.bal.sorok, bal_cellai::kulcsig), vart)
        << "round " << kor;
    std::vector<std::string_view> mind;
    join_bejar(
        e.bal, r, e.terv,
        [&](std::size_t sor, std::span<const std::uint32_t>,
            const std::vector<std::string_view>& cellak) {
          lanc_cellai(e.bal, sor, mind);
          EXPECT_GE(cellak.size(), e.terv.bal_kell);
          EXPECT_TRUE(std::equal(cellak.begin(), cellak.end(), mind.begin())) << "round " << kor;
          return true;
        },
        0, e.bal.sorok, bal_cellai::kulcsig);
  }
  EXPECT_GT(talalt, 1000);
}

// A lookup that returns false is the last: no left row after it is handed out.
TEST(Kereses, ARowThatStopsTheLookupsIsTheLast) {
  std::mt19937 v(1913);
  const beallitasok beall;
  int megallt = 0;
  for (int kor = 0; kor < 1000; ++kor) {
    eset e;
    if (!esetet_keszit(v, beall, e)) continue;
    const talalatok vart = talalatai(e.bal, e.tablak.back(), e.terv);
    if (vart.size() < 2) continue;
    const std::size_t utolso = v() % vart.size();
    talalatok kapott;
    join_bejar(e.bal, e.tablak.back(), e.terv,
               [&](std::size_t sor, std::span<const std::uint32_t> jobbak,
                   const std::vector<std::string_view>&) {
                 kapott.emplace_back(1, static_cast<std::uint32_t>(sor));
                 kapott.back().insert(kapott.back().end(), jobbak.begin(), jobbak.end());
                 return kapott.size() <= utolso;
               });
    ASSERT_EQ(kapott, talalatok(vart.begin(), vart.begin() + static_cast<std::ptrdiff_t>(utolso + 1)))
        << "round " << kor;
    ++megallt;
  }
  EXPECT_GT(megallt, 300);
}

// Once the right rows are turned into their starts, whether on one thread or in small pieces
// on several, in the table's text or copied in group order, the lookups hand out the same
// rows, now by the starts that lead to their text; the numbers are no longer in the plan,
// and turning them again changes nothing. A copy lays each group's rows side by side.
TEST(Kereses, RowsTurnedIntoStartsLeadToTheSameRowsText) {
  std::mt19937 v(1914);
  const beallitasok beall;
  beallitasok darabokban;
  darabokban.index_darab_sorai = 3;
  darabokban.szalak = 4;
  const auto szovege = [](const tabla& r, const join_terv& terv, std::uint32_t ertek) {
    const char* const p = jobb_sor_eleje(r, terv, ertek);
    return std::string(p, static_cast<const char*>(std::memchr(
                              p, '\n', static_cast<std::size_t>(jobb_szoveg_vege(r, terv) - p))));
  };
  int fordult = 0;
  for (int kor = 0; kor < 2000; ++kor) {
    eset e;
    if (!esetet_keszit(v, beall, e)) continue;
    const tabla& r = e.tablak.back();
    const auto szovegei = [&](const talalatok& t) {
      std::vector<std::vector<std::string>> ki;
      for (const auto& sor : t) {
        ki.push_back({std::to_string(sor[0])});
        for (std::size_t i = 1; i < sor.size(); ++i) ki.back().push_back(szovege(r, e.terv, sor[i]));
      }
      return ki;
    };
    const auto vart = szovegei(talalatai(e.bal, r, e.terv));
    const std::size_t sorai = e.terv.sorrend.size();
    const bool masolva = kor % 4 >= 2;
    sorrend_helyekre(r, e.terv, kor % 2 == 0 ? beall : darabokban, masolva);
    ASSERT_TRUE(e.terv.sorrend.empty()) << "round " << kor;
    ASSERT_EQ(e.terv.sorrend_helyei.size(), sorai) << "round " << kor;
    ASSERT_EQ(e.terv.csoportok_szovege.empty(), !masolva || sorai == 0) << "round " << kor;
    ASSERT_EQ(szovegei(talalatai(e.bal, r, e.terv)), vart) << "round " << kor;
    if (masolva) {
      // Each group's rows follow each other in the copy.
      for (std::size_t g = 0; g + 1 < e.terv.csoport_eleje.size(); ++g)
        for (std::uint32_t i = e.terv.csoport_eleje[g] + 1; i < e.terv.csoport_eleje[g + 1]; ++i)
          ASSERT_EQ(e.terv.sorrend_helyei[i],
                    e.terv.sorrend_helyei[i - 1] + szovege(r, e.terv, e.terv.sorrend_helyei[i - 1]).size() + 1)
              << "round " << kor;
    }
    const std::vector<std::uint32_t> helyei = e.terv.sorrend_helyei;
    sorrend_helyekre(r, e.terv, beall);
    ASSERT_EQ(e.terv.sorrend_helyei, helyei) << "round " << kor;
    fordult += !vart.empty();
  }
  EXPECT_GT(fordult, 500);
}

// Keys kept as words (where every key of the right table is at most 8 bytes) must give the
// lookups exactly the matches that comparing the rows' text gives: keys on both sides of the
// 8-byte edge, of one cell and of several, with every fingerprint the same so that each key
// meets many groups, and a right table with one long key among short ones.
TEST(Kereses, KeysKeptAsWordsMatchAsTheRowsTextDoes) {
  static const char* const nevek[] = {"a", "b", "k"};
  static const std::string ertekek[] = {"",         "1",         std::string(1, '\0'), "12",
                                       "1234567",  "12345678",  "123456789"};
  const auto veletlen = [](std::mt19937& v, std::size_t ertekei) {
    egyszeru_tabla t;
    for (int i = 0, db = 1 + static_cast<int>(v() % 3); i < db; ++i)
      t.oszlopok.push_back(nevek[v() % 3]);
    for (int s = 0, db = static_cast<int>(v() % 30); s < db; ++s) {
      std::vector<std::string> sor;
      for (std::size_t c = 0; c < t.oszlopok.size(); ++c) sor.push_back(ertekek[v() % ertekei]);
      t.sorok.push_back(sor);
    }
    return t;
  };
  std::mt19937 v(20261217);
  int szavakkal = 0, szoveggel = 0;
  for (int kor = 0; kor < 4000; ++kor) {
    beallitasok beall;
    if (kor % 2 == 0) beall.ujjlenyomat_bitjei = 0;
    // Half the rounds draw only values that keep every key of one or two cells short.
    const std::size_t ertekei = kor % 4 < 2 ? 5 : 7;
    const tabla l = tablava("L", veletlen(v, ertekei)), r = tablava("R", veletlen(v, ertekei));
    const lanc bal = lanc_tablabol(l);
    join_terv szoveges, szavas;
    join_parokat_keres(bal, r, szoveges);
    if (szoveges.bal_poz.empty()) continue;
    join_indexel(r, szoveges, nullptr, beall);
    join_parokat_keres(bal, r, szavas);
    join_indexel(r, szavas, nullptr, beall, true);
    ASSERT_TRUE(szoveges.kulcs_szavak.empty());
    (szavas.kulcs_szavak.empty() ? szoveggel : szavakkal) += sorok_szama(r.sorok) > 0;
    ASSERT_EQ(szavas.sorrend, szoveges.sorrend) << "round " << kor;
    ASSERT_EQ(talalatai(bal, r, szavas), talalatai(bal, r, szoveges)) << "round " << kor;
  }
  EXPECT_GT(szavakkal, 1000);
  EXPECT_GT(szoveggel, 500);
}

}  // namespace
