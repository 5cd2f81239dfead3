// The fill of an index's slots in parts, against the fill on one thread.
#include "join/reszindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "join/kereses.h"
#include "referencia.h"

namespace {

// The slots filled in parts, each on a worker, must group the rows as one thread does: the
// same rows together, each group's rows in right-row order, and every group found by a
// lookup of its key; for any number of parts and workers, with keys kept as words or not,
// with colliding fingerprints, under the limit that fills the slots again, and on a part of
// the rows.
TEST(Reszindex, SlotsFilledInPartsGroupTheRowsAsOneThreadDoes) {
  const auto talalatai = [](const lanc& l, const tabla& r, const join_terv& terv) {
    std::vector<std::vector<std::uint32_t>> ki;
    join_bejar(l, r, terv,
               [&](std::size_t sor, std::span<const std::uint32_t> jobbak,
                   const std::vector<std::string_view>&) {
                 ki.emplace_back(1, static_cast<std::uint32_t>(sor));
                 ki.back().insert(ki.back().end(), jobbak.begin(), jobbak.end());
                 return true;
               });
    return ki;
  };
  const auto csoportjai = [](const join_terv& terv) {
    std::vector<std::vector<std::uint32_t>> ki;
    for (std::size_t g = 0; g + 1 < terv.csoport_eleje.size(); ++g)
      ki.emplace_back(terv.sorrend.begin() + terv.csoport_eleje[g],
                      terv.sorrend.begin() + terv.csoport_eleje[g + 1]);
    std::sort(ki.begin(), ki.end());
    return ki;
  };
  const struct {
    const char* nev;
    std::size_t korlat;
    std::uint64_t bitjei;
    bool szavakkal;
  } esetek[] = {{"as usual", 4, ~std::uint64_t{0xffffffff}, false},
                {"keys as words", 4, ~std::uint64_t{0xffffffff}, true},
                {"every fingerprint the same", 4, 0, true},
                {"a limit of no step", 0, 0, false}};
  std::mt19937 v(20261218);
  for (const auto& e : esetek) {
    int csoportos = 0;
    for (int kor = 0; kor < 400; ++kor) {
      const egyszeru_tabla bal = veletlen_tabla(v, 4, 60, 0, false);
      const egyszeru_tabla jobb = veletlen_tabla(v, 4, 200, 0, false, 1 + v() % 3);
      const tabla l = tablava("L", bal), r = tablava("R", jobb);
      std::vector<std::uint32_t> resze;
      for (std::uint32_t i = 0; i < sorok_szama(r.sorok); ++i)
        if (v() % 3 != 0) resze.push_back(i);
      const std::vector<std::uint32_t>* sorai = kor % 2 == 0 ? nullptr : &resze;
      beallitasok egy;
      egy.index_kitero_korlat = e.korlat;
      egy.ujjlenyomat_bitjei = e.bitjei;
      egy.index_reszei = 1;
      join_terv vart;
      join_parokat_keres(lanc_tablabol(l), r, vart);
      join_indexel(r, vart, sorai, egy, e.szavakkal);
      for (const std::size_t reszek : {2, 4, 16}) {
        beallitasok beall = egy;
        beall.index_reszei = reszek;
        beall.szalak = 1 + v() % 4;
        beall.index_darab_sorai = 1 + v() % 40;
        join_terv terv;
        join_parokat_keres(lanc_tablabol(l), r, terv);
        join_indexel(r, terv, sorai, beall, e.szavakkal);
        ASSERT_EQ(csoportjai(terv), csoportjai(vart)) << e.nev << ", round " << kor;
        ASSERT_EQ(terv.kulcs_szavak.empty(), vart.kulcs_szavak.empty()) << e.nev;
        ASSERT_EQ(talalatai(lanc_tablabol(l), r, terv), talalatai(lanc_tablabol(l), r, vart))
            << e.nev << ", " << reszek << " parts, round " << kor;
      }
      csoportos += vart.csoport_eleje.size() > 2 && vart.sorrend.size() > vart.csoport_eleje.size();
    }
    EXPECT_GT(csoportos, 100) << e.nev;
  }
}

}  // namespace
