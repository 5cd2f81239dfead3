/*
 * Checks the renaming of column headers ahead of a join: kulcsokra_nevez takes the headers, the
 * key pairs and the join kind, and edits the headers in place. One test expects no error and the
 * new names, the other a report of the first missing key and untouched headers. Both work on a
 * copy of each case's headers.
 */
#include "join/kulcsvalasztas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using fejek = std::vector<std::vector<std::string>>;

// be holds the chain's first header, then one header per step. kulcsok holds one list for all
// steps or one list per step, and each pair names the chain's column first, then the right file's.
struct eset {
  const char* mit;
  fejek be;
  std::vector<kulcslista> kulcsok;
  join_fajta fajta;
  fejek vart;
};

// Each rule on the smallest chain that shows it: the right key named as the chain's column, a
// right name the chain holds made NAME_N, _N again while taken, a semi step adding nothing.
TEST(Kulcsvalasztas, RenamesTheRightColumnsSoThatOnlyTheChosenKeysPair) {
  using enum join_fajta;
  // In the NAME_N case the right file is at place 2, so its v tries v_2 (in the chain), then v_2_2
  // (in the file itself), and settles on v_2_2_2. Its v_2 finds both v_2_2 and v_2_2_2 taken and
  // ends as v_2_2_2_2.
  const std::vector<eset> esetek = {
      {"a renamed key", {{"code", "name"}, {"country", "city"}}, {{{"code", "country"}}}, belso,
       {{"code", "name"}, {"code", "city"}}},
      {"a shared name that is no key", {{"id", "name"}, {"id", "name"}}, {{{"id", "id"}}}, belso,
       {{"id", "name"}, {"id", "name_2"}}},
      {"the key's own name elsewhere in the right file",
       {{"id", "v"}, {"rid", "id"}}, {{{"id", "rid"}}}, belso, {{"id", "v"}, {"id", "id_2"}}},
      {"NAME_N taken by the chain, by the file and by a name given before",
       {{"k", "v", "v_2"}, {"k", "v", "v_2_2", "v_2"}}, {{{"k", "k"}}}, belso,
       {{"k", "v", "v_2"}, {"k", "v_2_2_2", "v_2_2", "v_2_2_2_2"}}},
      {"one list for every step, places counted from 1",
       {{"id", "v"}, {"id", "v"}, {"v", "id"}}, {{{"id", "id"}}}, belso,
       {{"id", "v"}, {"id", "v_2"}, {"v_3", "id"}}},
      {"one list per step, two keys", {{"a", "b", "x"}, {"p", "q"}, {"a", "q", "x"}},
       {{{"a", "p"}, {"b", "q"}}, {{"x", "x"}, {"b", "q"}}}, bal,
       {{"a", "b", "x"}, {"a", "b"}, {"a_3", "b", "x"}}},
      {"a semi step adds no column, so nothing of it is taken later",
       {{"k"}, {"k", "v"}, {"k", "v"}}, {{{"k", "k"}}}, felig, {{"k"}, {"k", "v"}, {"k", "v"}}},
      {"the first of two equal names is the key, the second is renamed",
       {{"k", "k"}, {"k", "k"}}, {{{"k", "k"}}}, teljes, {{"k", "k"}, {"k", "k_2"}}},
      {"swapped names", {{"a", "b"}, {"b", "a"}}, {{{"a", "b"}, {"b", "a"}}}, belso,
       {{"a", "b"}, {"a", "b"}}},
  };
  for (const eset& e : esetek) {
    fejek f = e.be;
    EXPECT_EQ(kulcsokra_nevez(f, e.kulcsok, e.fajta), std::nullopt) << e.mit;
    EXPECT_EQ(f, e.vart) << e.mit;
  }
}

TEST(Kulcsvalasztas, NamesTheFirstKeyThatAStepLacksAndRenamesNothing) {
  using enum join_fajta;
  // vart gives the step counted from 1, true if the chain lacks the name or false if the right
  // file does, and the name. Pair {"a", "x"} on headers a and b gives {1, false, "x"}.
  struct hibas {
    fejek be;
    std::vector<kulcslista> kulcsok;
    join_fajta fajta;
    hianyzo_kulcs vart;
  };
  const std::vector<hibas> esetek = {
      {{{"a"}, {"b"}}, {{{"x", "b"}}}, belso, {1, true, "x"}},
      {{{"a"}, {"b"}}, {{{"a", "x"}}}, belso, {1, false, "x"}},
      // The second step's chain lacks the right's other column after a semi step.
      {{{"k"}, {"k", "v"}, {"v"}}, {{{"k", "k"}}, {{"v", "v"}}}, felig, {2, true, "v"}},
      {{{"k"}, {"k", "v"}, {"v"}}, {{{"k", "k"}}, {{"v", "v"}}}, anti, {2, true, "v"}},
      {{{"k", "v"}, {"k"}, {"k", "w"}}, {{{"k", "k"}}, {{"k", "k"}, {"v", "v"}}}, belso,
       {2, false, "v"}},
  };
  for (const hibas& e : esetek) {
    fejek f = e.be;
    EXPECT_EQ(kulcsokra_nevez(f, e.kulcsok, e.fajta), e.vart);
    // The headers must stay as given even when step 1 finds its keys and only step 2 fails.
    EXPECT_EQ(f, e.be);
  }
}

}  // namespace
