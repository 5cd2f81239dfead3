#include "join/index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "join/kulcsok.h"
#include "join/muveletek.h"
#include "referencia.h"

namespace {

// With every key's fingerprint the same, each key is compared with every group along its
// slots: unequal keys that share a prefix ("0" and "01", "0,1" and "01,"), on both sides of
// the index and with a group's key held for its later rows, must still never match.
TEST(Index, KeysWhoseFingerprintsCollideMatchOnlyWhenEqual) {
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
TEST(Index, SlotsFilledAgainUnderAFreshKeyMatchAsBefore) {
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

}  // namespace
