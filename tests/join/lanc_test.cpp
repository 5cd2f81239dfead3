#include "join/lanc.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using nevek = std::vector<std::string>;

// A chain's names are a prefix of a list that the chains grown from it share: each must see
// only its own names and find every name at its first position, however the list was grown
// from it since, and a chain grown from one that another has grown already must not move the
// other's names.
TEST(Oszlopnevek, FindEachNameFirstAmongTheirOwnNamesOnly) {
  const oszlopnevek alap(nevek{"a", "b", "a"});
  oszlopnevek hosszabb = alap;
  hosszabb.push_back("c");
  hosszabb.push_back("a");
  oszlopnevek masik = alap;
  masik.push_back("d");
  oszlopnevek sok = hosszabb;
  nevek sok_vart = hosszabb;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::string("n").append(std::to_string(i % 700));
    sok.push_back(n);
    sok_vart.push_back(n);
    if (i == 10) {
      EXPECT_EQ(sok.elso_helye("n3"), 8u) << "asked while it grows";
    }
  }
  const struct {
    const char* nev;
    const oszlopnevek& o;
    nevek vart;
  } esetek[] = {{"the first", alap, {"a", "b", "a"}},
                {"grown from it", hosszabb, {"a", "b", "a", "c", "a"}},
                {"grown from it after the other", masik, {"a", "b", "a", "d"}},
                {"grown past its slots", sok, sok_vart}};
  for (const auto& e : esetek) {
    EXPECT_EQ(static_cast<nevek>(e.o), e.vart) << e.nev;
    ASSERT_EQ(e.o.size(), e.vart.size()) << e.nev;
    for (const char* n : {"a", "b", "c", "d", "n0", "n699", "n700", ""}) {
      std::optional<std::size_t> vart;
      for (std::size_t i = 0; i < e.vart.size() && !vart; ++i)
        if (e.vart[i] == n) vart = i;
      EXPECT_EQ(e.o.elso_helye(n), vart) << e.nev << ": " << n;
    }
  }
  EXPECT_EQ(oszlopnevek().elso_helye("a"), std::nullopt);
  EXPECT_EQ(static_cast<nevek>(oszlopnevek()), nevek{});
}

}  // namespace
