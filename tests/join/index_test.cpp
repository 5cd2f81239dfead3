#include "join/index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "join/kereses.h"
#include "join/kulcsok.h"
#include "join/muveletek.h"
#include "referencia.h"

namespace {

// With every key's fingerprint the same, each key is compared with every group along its
// slots: unequal keys that share a prefix ("0" and "01", "0,1" and "01,"), on both sides of
// the index and with a group's key held for its later rows, must still never match.
TEST(Join, KeysWhoseFingerprintsCollideMatchOnlyWhenEqual) {
  std::mt19937 v(20261217);
  beallitasok egyforma;
  egyforma.ujjlenyomat_bitjei = 0;
  int eredmenyek = 0;
  for (int kor = 0; kor < 3000; ++kor) {
    const egyszeru_tabla bal = veletlen_tabla(v, 5, 40, 0, false);
    const egyszeru_tabla jobb = veletlen_tabla(v, 5, 40, 0, false);
    const referencia_eredmeny vart = referencia_join(bal, jobb);
    const join_eredmeny kapott = join(tablava("L", bal), tablava("R", jobb), egyforma);
    ASSERT_EQ(kapott.hiba, vart.hiba) << "round " << kor;
    if (!vart.hiba) {
      ASSERT_EQ(egyszeruen(kapott.eredmeny), vart.eredmeny) << "round " << kor;
      eredmenyek += !vart.eredmeny.sorok.empty();
    }
  }
  EXPECT_GT(eredmenyek, 1000);
}

// Slots that take more steps than the limit are filled again under a fresh key, up to the
// last key, which keeps going; whichever key the slots end under, the lookups must use it.
TEST(Join, SlotsFilledAgainUnderAFreshKeyMatchAsBefore) {
  const beallitasok alap;
  const struct {
    const char* nev;
    std::size_t korlat;
    std::uint64_t bitjei;
  } esetek[] = {{"a limit of no step", 0, alap.ujjlenyomat_bitjei},
                {"and every fingerprint the same", 0, 0},
                {"every fingerprint the same under the usual limit", alap.index_kitero_korlat, 0}};
  for (const auto& e : esetek) {
    beallitasok beall;
    beall.index_kitero_korlat = e.korlat;
    beall.ujjlenyomat_bitjei = e.bitjei;
    std::mt19937 v(20261219);
    int ujratoltve = 0;
    for (int kor = 0; kor < 1000; ++kor) {
      const egyszeru_tabla bal = veletlen_tabla(v, 4, 60, 0, false);
      const egyszeru_tabla jobb = veletlen_tabla(v, 4, 60, 0, false);
      const tabla l = tablava("L", bal), r = tablava("R", jobb);
      join_terv terv;
      join_parokat_keres(lanc_tablabol(l), r, terv);
      join_indexel(r, terv, nullptr, beall);
      ASSERT_LT(terv.kulcscserek, beall.index_kulcsai) << e.nev;
      ujratoltve += terv.kulcscserek > 0;
      const referencia_eredmeny vart = referencia_join(bal, jobb);
      const join_eredmeny kapott = join(l, r, beall);
      ASSERT_EQ(kapott.hiba, vart.hiba) << e.nev << ", round " << kor;
      if (!vart.hiba) {
        ASSERT_EQ(egyszeruen(kapott.eredmeny), vart.eredmeny) << e.nev << ", round " << kor;
      }
    }
    if (e.korlat == 0) {
      EXPECT_GT(ujratoltve, 300) << e.nev;
    } else {
      EXPECT_EQ(ujratoltve, 0) << e.nev;
    }
  }
}

// Keys kept as words (where every key of the right table is at most 8 bytes) must give the
// lookups exactly the matches that comparing the rows' text gives: keys on both sides of the
// 8-byte edge, of one cell and of several, with every fingerprint the same so that each key
// meets many groups, and a right table with one long key among short ones.
TEST(Join, KeysKeptAsWordsMatchAsTheRowsTextDoes) {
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
  const auto talalatai = [](const lanc& l, const tabla& r, const join_terv& terv) {
    std::vector<std::vector<std::uint32_t>> ki;
    join_bejar(l, r, terv, [&](std::size_t sor, std::span<const std::uint32_t> jobbak,
                               const std::vector<std::string_view>&) {
      ki.emplace_back(1, static_cast<std::uint32_t>(sor));
      ki.back().insert(ki.back().end(), jobbak.begin(), jobbak.end());
      return true;
    });
    return ki;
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
