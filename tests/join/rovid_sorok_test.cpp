#include "join/rovid_sorok.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "join/lancolas.h"
#include "join/muveletek.h"
#include "referencia.h"

namespace {

// Rows shorter than their headers by up to three cells, in many rounds: the fast search for
// the first failing row must name the same row, on the same side, as the nested scan, with
// duplicate column names, self-joins and a chain as the left operand among them.
TEST(RovidSorok, ShortRowsFailWhereTheNestedScanFails) {
  std::mt19937 v(20261611);
  int bal_hibak = 0, jobb_hibak = 0, kesobbi_hibak = 0, eredmenyek = 0, lancok = 0;
  for (int kor = 0; kor < 20000; ++kor) {
    const tabla a = tablava("A", veletlen_tabla(v, 7, 12, 2, false, 3));
    const tabla b = tablava("B", veletlen_tabla(v, 7, 12, 2, false, 3));
    std::optional<rovid_sor> kapott, vart;
    if (kor % 3 == 2) {
      // The chain A, B on the left, C on the right; its rows are those of join(A, B).
      const tabla c = tablava("C", veletlen_tabla(v, 7, 12, 2, false, 3));
      const join_eredmeny ab = join(a, b);
      if (ab.hiba) continue;
      join_terv terv;
      const lanc elso = lanc_tablabol(a);
      ASSERT_FALSE(join_elokeszit(elso, b, terv, beallitasok{}));
      const lanc ket = lancot_bovit(elso, b, terv, beallitasok{});
      kapott = join_elokeszit(ket, c, terv, beallitasok{}).rovid;
      vart = referencia_join(egyszeruen(ab.eredmeny), egyszeruen(c)).hiba;
      ++lancok;
    } else {
      const tabla& jobb = kor % 3 == 1 ? a : b;
      const referencia_eredmeny ref = referencia_join(egyszeruen(a), egyszeruen(jobb));
      const join_eredmeny e = join(a, jobb);
      kapott = e.hiba;
      vart = ref.hiba;
      if (!vart) {
        ASSERT_EQ(egyszeruen(e.eredmeny), ref.eredmeny) << "round " << kor;
        eredmenyek += !ref.eredmeny.sorok.empty();
      }
    }
    ASSERT_EQ(kapott, vart) << "round " << kor;
    if (vart) {
      ++(vart->bal ? bal_hibak : jobb_hibak);
      kesobbi_hibak += vart->sor > 0;
    }
  }
  // Both sides, failures past the first row, and joins that pass must all be reached.
  EXPECT_GT(bal_hibak, 1000);
  EXPECT_GT(jobb_hibak, 1000);
  EXPECT_GT(kesobbi_hibak, 1000);
  EXPECT_GT(eredmenyek, 1000);
  EXPECT_GT(lancok, 1000);
}

}  // namespace
