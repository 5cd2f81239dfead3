#include "join/lemezen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lemezen_segito.h"
#include "referencia.h"

namespace {

std::string ideiglenes_mappa() {
  const char* m = std::getenv("TMPDIR");
  return m != nullptr && *m != '\0' ? m : "/tmp";
}

using lemezen_segito::folyova;
using lemezen_segito::kimenetel;
using lemezen_segito::memoriaban;

kimenetel lemezen(const std::vector<folyo_tabla>& folyok, const beallitasok& b,
                  lemezen_meresek& m) {
  return lemezen_segito::lemezen(folyok, b, &m);
}

// Random tables whose rows hold exactly their headers' cells, at least one column each, a
// few cell values so that keys repeat, and now and then one value in most rows (skew).
std::vector<tabla> veletlen_tablak(std::mt19937& v) {
  const std::size_t db = 1 + v() % 4;
  std::vector<tabla> tablak;
  for (std::size_t i = 0; i < db; ++i) {
    egyszeru_tabla e;
    do e = veletlen_tabla(v, 4, v() % 3 == 0 ? 60 : 12, 0, true);
    while (e.oszlopok.empty());
    if (v() % 4 == 0)
      for (auto& sor : e.sorok)
        if (v() % 4 != 0) sor[0] = "s";
    tablak.push_back(tablava("T" + std::to_string(i), e));
  }
  return tablak;
}

// The spilling join against the join in memory on random chains of every kind: products,
// duplicates, skewed keys, empty tables; budgets so small that steps are cut into many parts
// and right parts joined in several blocks, with one and with four threads.
TEST(Lemezen, AgreesWithTheJoinInMemoryByteForByte) {
  std::mt19937 v(20261217);
  lemezen_meresek osszes;
  constexpr join_fajta fajtak[] = {join_fajta::belso,  join_fajta::bal,   join_fajta::jobb,
                                   join_fajta::teljes, join_fajta::felig, join_fajta::anti};
  for (int kor = 0; kor < 1200; ++kor) {
    const std::vector<tabla> tablak = veletlen_tablak(v);
    const join_fajta fajta = fajtak[kor % 6];
    const kimenetel vart = memoriaban(tablak, fajta);
    ASSERT_FALSE(vart.uzenet) << *vart.uzenet;
    std::vector<folyo_tabla> folyok;
    for (const tabla& t : tablak) {
      const std::uint64_t meret = t.sorok.tar->size();
      folyok.push_back(folyova(t, 1 + v() % 7, v() % 2 == 0 ? meret : meret * 1000));
    }
    beallitasok b;
    b.ideiglenes_mappa = ideiglenes_mappa();
    b.memoria_keret = std::uint64_t{1} << (10 + v() % 8);
    b.szalak = v() % 2 == 0 ? 1 : 4;
    b.lanc_darab_sorai = 1 + v() % 5;
    b.fajta = fajta;
    lemezen_meresek m;
    const kimenetel kapott = lemezen(folyok, b, m);
    ASSERT_FALSE(kapott.uzenet) << *kapott.uzenet;
    ASSERT_EQ(kapott.bajtok, vart.bajtok)
        << "round " << kor << ", kind " << kor % 6 << ", budget " << b.memoria_keret;
    osszes.reszek += m.reszek;
    osszes.blokkok += m.blokkok;
    osszes.memoriaban += m.memoriaban;
  }
  // Every way through was taken.
  EXPECT_GT(osszes.reszek, 0u);
  EXPECT_GT(osszes.blokkok, 0u);
  EXPECT_GT(osszes.memoriaban, 0u);
}

// One key in every row on both sides: the right part is far larger than a block, so every
// left row meets its matches across many blocks, which must still come in right-row order.
TEST(Lemezen, OneKeyEverywhereIsJoinedBlockByBlockInOrder) {
  egyszeru_tabla a{{"k", "x"}, {}}, c{{"k", "y"}, {}};
  for (int i = 0; i < 40; ++i) a.sorok.push_back({"s", std::to_string(i)});
  for (int i = 0; i < 300; ++i) c.sorok.push_back({"s", std::to_string(1000 + i)});
  const std::vector<tabla> tablak{tablava("A", a), tablava("C", c)};
  for (const std::size_t szalak : {1u, 4u}) {
    beallitasok b;
    b.ideiglenes_mappa = ideiglenes_mappa();
    b.memoria_keret = 4096;
    b.szalak = szalak;
    b.lanc_darab_sorai = 3;
    lemezen_meresek m;
    const std::vector<folyo_tabla> folyok{folyova(tablak[0], 5, 1 << 20),
                                          folyova(tablak[1], 5, 1 << 20)};
    const kimenetel kapott = lemezen(folyok, b, m);
    ASSERT_FALSE(kapott.uzenet);
    EXPECT_EQ(kapott.bajtok, memoriaban(tablak).bajtok);
    EXPECT_GT(m.blokkok, 0u);
  }
}

// Rows each larger than the whole budget: a piece, a part and a block still take one row,
// and the run ends with the bytes of the join in memory.
TEST(Lemezen, RowsLargerThanTheBudgetAreJoinedAllTheSame) {
  egyszeru_tabla a{{"k", "x"}, {}}, c{{"k", "y"}, {}};
  for (int i = 0; i < 12; ++i) {
    a.sorok.push_back({std::to_string(i % 3), std::string(5000 + i, 'a')});
    c.sorok.push_back({std::to_string(i % 4), std::string(7000 + i, 'c')});
  }
  const std::vector<tabla> tablak{tablava("A", a), tablava("C", c)};
  for (const join_fajta fajta : {join_fajta::belso, join_fajta::teljes}) {
    beallitasok b;
    b.ideiglenes_mappa = ideiglenes_mappa();
    b.memoria_keret = 1024;
    b.fajta = fajta;
    lemezen_meresek m;
    const kimenetel kapott =
        lemezen({folyova(tablak[0], 2, 1 << 20), folyova(tablak[1], 3, 1 << 20)}, b, m);
    ASSERT_FALSE(kapott.uzenet);
    EXPECT_EQ(kapott.bajtok, memoriaban(tablak, fajta).bajtok);
    EXPECT_GT(m.reszek, 0u);
  }
}

TEST(Lemezen, AMissingTemporaryFolderIsNamed) {
  egyszeru_tabla a{{"k"}, {{"1"}, {"2"}}};
  const std::vector<tabla> tablak{tablava("A", a), tablava("B", a)};
  beallitasok b;
  b.ideiglenes_mappa = ideiglenes_mappa() + "/nincs-ilyen-mappa-sehol";
  b.memoria_keret = 4096;
  lemezen_meresek m;
  const kimenetel kapott =
      lemezen({folyova(tablak[0], 1, 1 << 30), folyova(tablak[1], 1, 1 << 30)}, b, m);
  ASSERT_TRUE(kapott.uzenet);
  EXPECT_EQ(*kapott.uzenet, "Nincs \"" + b.ideiglenes_mappa + "\" ideiglenes mappa!");
  EXPECT_EQ(kapott.bajtok, "");
}

}  // namespace
