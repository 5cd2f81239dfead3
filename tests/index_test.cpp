#include "index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kulcsok.h"
#include "muveletek.h"
#include "referencia.h"

namespace {

// With every key's fingerprint the same, each key is compared with every group along its
// slots: unequal keys that share a prefix ("0" and "01", "0,1" and "01,"), on both sides of
// the index and with a group's key held for its later rows, must still never match.
TEST(Join, KeysWhoseFingerprintsCollideMatchOnlyWhenEqual) {
  std::mt19937 v(20261217);
  const std::uint64_t bitjei = ujjlenyomat_bitjei;
  ujjlenyomat_bitjei = 0;
  int eredmenyek = 0;
  for (int kor = 0; kor < 3000; ++kor) {
    const egyszeru_tabla bal = veletlen_tabla(v, 5, 40, 0, false);
    const egyszeru_tabla jobb = veletlen_tabla(v, 5, 40, 0, false);
    const referencia_eredmeny vart = referencia_join(bal, jobb);
    const join_eredmeny kapott = join(tablava("L", bal), tablava("R", jobb));
    ASSERT_EQ(kapott.hiba, vart.hiba) << "round " << kor;
    if (!vart.hiba) {
      ASSERT_EQ(egyszeruen(kapott.eredmeny), vart.eredmeny) << "round " << kor;
      eredmenyek += !vart.eredmeny.sorok.empty();
    }
  }
  ujjlenyomat_bitjei = bitjei;
  EXPECT_GT(eredmenyek, 1000);
}

}  // namespace
