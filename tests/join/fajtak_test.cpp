// The kinds of join: the right rows that no left row reaches, and a step's rows, walked whole
// or from any place on, against the plain rules of each kind.
#include "join/fajtak.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "join/lancolas.h"
#include "referencia.h"

namespace {

using sorszamok = std::vector<std::uint32_t>;

beallitasok szalakkal(std::size_t szalak) {
  beallitasok b;
  b.szalak = szalak;
  b.lanc_darab_sorai = 1;
  b.index_darab_sorai = 1;
  return b;
}

TEST(Fajtak, RightRowsWithoutAPartnerAreThoseNoLeftRowReaches) {
  const std::optional<std::string> nincs;
  struct eset {
    const char* mi;
    hianyos_tabla bal, jobb;
    sorszamok vart;
  };
  const std::vector<eset> esetek = {
      {"a key met twice, one never, an empty one only by a missing cell",
       {{"k", "x"}, {{"1", "p"}, {nincs, "q"}, {"2", "r"}}},
       {{"y", "k"}, {{"a", "1"}, {"b", "3"}, {"c", "1"}, {"d", ""}}},
       {1, 3}},
      {"every right row reached", {{"k"}, {{"1"}, {""}}}, {{"k"}, {{""}, {"1"}, {""}}}, {}},
      {"two pairs, one cell of them differing",
       {{"k", "a"}, {{"1", "0"}}},
       {{"a", "k"}, {{"0", "1"}, {"1", "1"}, {"0", "0"}}},
       {1, 2}},
      {"no common column: every right row once a left row is there",
       {{"x"}, {{"p"}}},
       {{"y"}, {{"1"}, {"2"}}},
       {}},
      {"no common column and no left row", {{"x"}, {}}, {{"y"}, {{"1"}, {"2"}}}, {0, 1}},
      {"no right row", {{"k"}, {{"1"}}}, {{"k"}, {}}, {}},
  };
  for (const eset& e : esetek) {
    for (const std::size_t szalak : {1, 4}) {
      const tabla bal = hianyos_tablava("L", e.bal), jobb = hianyos_tablava("R", e.jobb);
      const beallitasok b = szalakkal(szalak);
      const lanc l = lanc_tablabol(bal);
      join_terv terv;
      ASSERT_FALSE(join_elokeszit(l, jobb, terv, b)) << e.mi;
      EXPECT_EQ(parnelkuli_jobb_sorok(l, jobb, terv, b), e.vart) << e.mi << ", " << szalak;
    }
  }
}

// A row that the walk hands out: its place and its cells as the result has them.
struct kiadott {
  std::size_t hely;
  hianyos_sor sor;
  bool operator==(const kiadott&) const = default;
};

std::vector<kiadott> bejarva(const lepes& s, std::size_t eleje, std::size_t vege,
                             std::size_t kihagy) {
  std::vector<kiadott> ki;
  std::vector<std::string_view> cellak;
  lepes_sorait_bejar(
      s,
      [&](const std::vector<std::string_view>& b, const std::vector<std::string_view>* j,
          std::size_t hely, std::size_t) {
        join_sort_epit(b, *j, s.terv, cellak);
        ki.push_back({hely, hianyos_sorkent(cellak)});
        return true;
      },
      eleje, vege, kihagy);
  return ki;
}

// Left tables with missing cells, as a step after an outer one has them, against right tables
// of the same few names and cells: every row of each kind, in order, and the walk cut at any
// place, or resumed within one past the rows already handed out, gives the rest of it.
TEST(Fajtak, AStepGivesTheRowsOfItsKindInOrderFromAnyPlaceOn) {
  std::mt19937 v(5501);
  for (int kor = 0; kor < 400; ++kor) {
    const hianyos_tabla hb = veletlen_hianyos_tabla(v, 3, 6, true);
    const hianyos_tabla hj = veletlen_hianyos_tabla(v, 3, 6, false);
    const tabla bal = hianyos_tablava("L", hb), jobb = hianyos_tablava("R", hj);
    for (const join_fajta fajta :
         {join_fajta::belso, join_fajta::bal, join_fajta::jobb, join_fajta::teljes}) {
      const beallitasok b = szalakkal(kor % 2 == 0 ? 1 : 4);
      const lanc l = lanc_tablabol(bal);
      join_terv terv;
      ASSERT_FALSE(join_elokeszit(l, jobb, terv, b));
      const sorszamok parnelkul =
          jobbat_megtart(fajta) ? parnelkuli_jobb_sorok(l, jobb, terv, b) : sorszamok{};
      const lepes s{l, jobb, terv, fajta, parnelkul};
      const std::vector<kiadott> egesz = bejarva(s, 0, lepes_helyei(s), 0);
      const hianyos_tabla vart = referencia_fajtaval(hb, hj, fajta);
      EXPECT_EQ(std::vector<std::string>(terv.oszlopok), vart.oszlopok);
      std::vector<hianyos_sor> sorok;
      for (const kiadott& k : egesz) sorok.push_back(k.sor);
      ASSERT_EQ(sorok, vart.sorok) << "round " << kor << ", kind " << static_cast<int>(fajta);
      for (std::size_t i = 0, kihagy = 0; i < egesz.size(); ++i) {
        kihagy = i > 0 && egesz[i - 1].hely == egesz[i].hely ? kihagy + 1 : 0;
        const std::vector<kiadott> tovabb = bejarva(s, egesz[i].hely, lepes_helyei(s), kihagy);
        ASSERT_EQ(tovabb,
                  std::vector<kiadott>(egesz.begin() + static_cast<std::ptrdiff_t>(i), egesz.end()))
            << "round " << kor << ", from row " << i;
      }
      for (std::size_t hatar = 0; hatar <= lepes_helyei(s); ++hatar) {
        std::vector<kiadott> ketten = bejarva(s, 0, hatar, 0);
        for (const kiadott& k : bejarva(s, hatar, lepes_helyei(s), 0)) ketten.push_back(k);
        ASSERT_EQ(ketten, egesz) << "round " << kor << ", cut at " << hatar;
      }
    }
  }
}

}  // namespace
