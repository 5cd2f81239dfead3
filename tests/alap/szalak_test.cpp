#include "alap/szalak.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

TEST(Parhuzamosan, CallsEveryPieceOnceWhateverTheThreadCount) {
  for (const std::size_t szalak : {1u, 2u, 7u}) {
    for (const std::size_t db : {0u, 1u, 5u, 1000u}) {
      std::vector<std::atomic<int>> hivasok(db);
      parhuzamosan(szalak, db, [&](std::size_t i) { hivasok[i].fetch_add(1); });
      for (std::size_t i = 0; i < db; ++i) EXPECT_EQ(hivasok[i].load(), 1) << szalak << " " << i;
    }
  }
}

TEST(Sorrendben, HandsOverThePiecesInOrderAndStopsWhenAsked) {
  for (const std::size_t szalak : {1u, 2u, 7u}) {
    std::vector<std::size_t> atvett;
    sorrendben<std::string>(
        szalak, 500, [](std::size_t i, std::string& d) { d = std::to_string(i * i); },
        [&](std::size_t i, std::string& d) {
          EXPECT_EQ(d, std::to_string(i * i));
          atvett.push_back(i);
          return true;
        });
    ASSERT_EQ(atvett.size(), 500u) << szalak;
    for (std::size_t i = 0; i < atvett.size(); ++i) EXPECT_EQ(atvett[i], i);

    std::atomic<std::size_t> keszult{0};
    std::size_t utolso = 0;
    sorrendben<int>(
        szalak, 100000, [&](std::size_t, int& d) { d = static_cast<int>(keszult.fetch_add(1)); },
        [&](std::size_t i, int&) {
          utolso = i;
          return i < 10;
        });
    EXPECT_EQ(utolso, 10u);
    // Only a few pieces are made ahead of the one taken.
    EXPECT_LE(keszult.load(), 11u + 4 * szalak) << szalak;
  }
}

}  // namespace
