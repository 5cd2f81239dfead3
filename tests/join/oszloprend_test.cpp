#include "join/oszloprend.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using nevek = std::vector<std::string>;
using helyek = std::vector<std::size_t>;

// Names compare as unsigned bytes, a name before the longer ones it begins; equal names end
// where the selection sort's exchanges leave them, which is not their order before.
TEST(Oszloprend, PositionsAreThoseTheSelectionSortLeaves) {
  const struct {
    nevek oszlopok;
    helyek vart;
  } esetek[] = {
      {{}, {}},
      {{"z"}, {0}},
      {{"x", "k", "a"}, {2, 1, 0}},
      {{"a", "B"}, {1, 0}},
      {{"id2", "id"}, {1, 0}},
      {{"\xC3\xA9", "z"}, {1, 0}},
      {{"k", "k"}, {1, 0}},
      {{"k", "k", "k"}, {1, 2, 0}},
      {{"b", "a", "b"}, {1, 2, 0}},
      {{"a", "b", "c"}, {0, 1, 2}},
  };
  for (const auto& e : esetek) EXPECT_EQ(rendez_sorrend(e.oszlopok), e.vart) << e.oszlopok.size();
}

TEST(Oszloprend, ARowTakesTheOrderAndKeepsItsCellsBeyondTheColumns) {
  const std::vector<std::string_view> sor{"p", "1", "m", "extra", "more"};
  std::vector<std::string_view> ki{"stale"};
  rendezett_sor(sor, {2, 1, 0}, ki);
  EXPECT_EQ(ki, (std::vector<std::string_view>{"m", "1", "p", "extra", "more"}));
  rendezett_sor({"only"}, {0}, ki);
  EXPECT_EQ(ki, std::vector<std::string_view>{"only"});
}

}  // namespace
