#include "join/kulcsszuro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "alap/szalak.h"
#include "referencia.h"

namespace {

TEST(Kulcsszuro, HoldsEveryKeyOfItsRowsAndFewOthers) {
  // A(k, v): keys 0k .. 4999k. B(v, k): those keys, as many others, and from row 10000 on the
  // first 2000 keys again with another v.
  egyszeru_tabla a{{"k", "v"}, {}}, b{{"v", "k"}, {}};
  for (int i = 0; i < 5000; ++i)
    a.sorok.push_back({std::to_string(i) + "k", std::to_string(i % 7)});
  for (int i = 0; i < 12000; ++i) {
    const int j = i % 10000;
    b.sorok.push_back({i < 10000 ? std::to_string(j % 7) : "x", std::to_string(j) + "k"});
  }
  const tabla ta = tablava("A", a), tb = tablava("B", b);
  const std::vector<std::size_t> a_k{0}, b_k{1}, a_kv{0, 1}, b_kv{1, 0};
  kulcsszuro k = kulcsszuro_keszit(5000), kv = kulcsszuro_keszit(5000);
  const beallitasok beall;
  EXPECT_EQ(kulcsszurokkel_valogat(ta, nullptr, {}, {{&k, &a_k}, {&kv, &a_kv}}, beall),
            std::nullopt);

  const std::optional<std::vector<std::uint32_t>> maradt =
      kulcsszurokkel_valogat(tb, nullptr, {{&k, &b_k}}, {}, beall);
  ASSERT_TRUE(maradt.has_value());
  std::vector<std::uint32_t> vart;
  for (std::uint32_t i = 0; i < 12000; ++i)
    if (i % 10000 < 5000) vart.push_back(i);
  EXPECT_TRUE(std::includes(maradt->begin(), maradt->end(), vart.begin(), vart.end()));
  EXPECT_LE(maradt->size(), vart.size() + 5) << "keys that no row had let through";

  // A key of two cells compares pair by pair: B's (k, v) against A's (k, v).
  const std::vector<std::uint32_t> sorai{0, 4999, 5000, 10001, 11999};
  EXPECT_EQ(kulcsszurokkel_valogat(tb, &sorai, {{&kv, &b_kv}}, {}, beall),
            (std::vector<std::uint32_t>{0, 4999}));
  const std::vector<std::uint32_t> mind{1, 2, 3};
  EXPECT_EQ(kulcsszurokkel_valogat(tb, &mind, {{&k, &b_k}, {&kv, &b_kv}}, {}, beall),
            std::nullopt);
}

// A pass is cut into pieces on the workers: whatever the pieces and threads (more than four
// fill the filters a part at a time), it must fill the filters slot for slot as one thread
// does, and leave the same rows.
TEST(Kulcsszuro, PiecesAndThreadsChangeNoSlotAndNoRowLeft) {
  std::mt19937 v(1712);
  egyszeru_tabla a{{"k", "v"}, {}}, b{{"v", "k"}, {}};
  // B's first 600 rows keep their keys, so that the first row to go lies past a piece or two.
  for (int i = 0; i < 3000; ++i) {
    a.sorok.push_back({std::to_string(v() % 4000), std::to_string(v() % 9)});
    b.sorok.push_back({std::to_string(v() % 9), std::to_string(v() % 4000)});
    if (i < 600) b.sorok[i] = {a.sorok[i][1], a.sorok[i][0]};
  }
  const tabla ta = tablava("A", a), tb = tablava("B", b);
  const std::vector<std::size_t> a_k{0}, b_k{1}, a_kv{0, 1}, b_kv{1, 0};
  std::vector<std::uint32_t> sorai;
  for (std::uint32_t i = 0; i < 3000; i += 1 + v() % 3) sorai.push_back(i);
  struct kimenet {
    std::optional<std::vector<std::uint32_t>> maradt;
    std::vector<std::uint16_t> k, kv, b;
  };
  const auto fut = [&](const beallitasok& beall) {
    kulcsszuro k = kulcsszuro_keszit(3000), kv = kulcsszuro_keszit(3000), bk = kulcsszuro_keszit(3000);
    kulcsszurokkel_valogat(ta, nullptr, {}, {{&k, &a_k}, {&kv, &a_kv}}, beall);
    kimenet ki;
    ki.maradt = kulcsszurokkel_valogat(tb, &sorai, {{&kv, &b_kv}}, {{&bk, &b_k}}, beall);
    ki.k = k.rekeszek;
    ki.kv = kv.rekeszek;
    ki.b = bk.rekeszek;
    return ki;
  };
  beallitasok egy_szal;
  egy_szal.szalak = 1;
  const kimenet vart = fut(egy_szal);
  ASSERT_TRUE(vart.maradt.has_value());
  EXPECT_LT(vart.maradt->size(), sorai.size());
  EXPECT_GT(vart.maradt->size(), 0u);
  for (const std::size_t szalak : {1, 2, 4, 8})
    for (const std::size_t darab : {1, 7, 500, 100000}) {
      beallitasok beall;
      beall.szalak = szalak;
      beall.szuro_darab_sorai = darab;
      const kimenet kapott = fut(beall);
      EXPECT_EQ(kapott.maradt, vart.maradt) << szalak << " threads, pieces of " << darab;
      EXPECT_EQ(kapott.k, vart.k) << szalak << " threads, pieces of " << darab;
      EXPECT_EQ(kapott.kv, vart.kv) << szalak << " threads, pieces of " << darab;
      EXPECT_EQ(kapott.b, vart.b) << szalak << " threads, pieces of " << darab;
    }
}

}  // namespace
