// Runs every folder of tests/cases against the real binary: input.txt in; expected.txt (absent
// when no output file may appear), expected_stdout.txt and expected_status.txt out. Each case
// runs again with the warnings on: standard error then holds expected_stderr.txt (absent: no
// warning), and nothing else of the run may change.
// TABLAJOIN_FRISSIT=1 rewrites the expected files from what the binary does, for review.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "segito.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> esetek() {
  std::vector<std::string> nevek;
  for (const auto& e : fs::directory_iterator(TABLAJOIN_ESETEK))
    if (e.is_directory()) nevek.push_back(e.path().filename());
  std::sort(nevek.begin(), nevek.end());
  return nevek;
}

class Esetek : public ::testing::TestWithParam<std::string> {};

TEST_P(Esetek, MatchesItsExpectedFiles) {
  const fs::path eset = fs::path(TABLAJOIN_ESETEK) / GetParam();
  segito::mappa m;
  fs::copy_file(eset / "input.txt", m / "input.txt");
  const segito::futas f = segito::futtat({"input.txt", "output.txt"}, m);
  const bool van_kimenet = fs::exists(m / "output.txt");
  const std::string kimenet = van_kimenet ? segito::beolvas(m / "output.txt") : "";
  fs::remove(m / "output.txt");
  const segito::futas figyelve =
      segito::futtat({"input.txt", "output.txt"}, m, "TABLAJOIN_FIGYELMEZTETES=1 ");

  if (const char* frissit = std::getenv("TABLAJOIN_FRISSIT"); frissit && *frissit == '1') {
    segito::kiir(eset / "expected_stdout.txt", f.kimenet);
    segito::kiir(eset / "expected_status.txt", std::to_string(f.kod) + "\n");
    if (van_kimenet) {
      segito::kiir(eset / "expected.txt", kimenet);
    } else {
      fs::remove(eset / "expected.txt");
    }
    if (!figyelve.hibak.empty()) {
      segito::kiir(eset / "expected_stderr.txt", figyelve.hibak);
    } else {
      fs::remove(eset / "expected_stderr.txt");
    }
    return;
  }
  EXPECT_EQ(f.kimenet, segito::beolvas(eset / "expected_stdout.txt"));
  EXPECT_EQ(std::to_string(f.kod) + "\n", segito::beolvas(eset / "expected_status.txt"));
  EXPECT_EQ(f.hibak, "");
  ASSERT_EQ(van_kimenet, fs::exists(eset / "expected.txt"));
  if (van_kimenet) {
    EXPECT_EQ(kimenet, segito::beolvas(eset / "expected.txt"));
  }

  // Warnings change no byte of the output, no message and no exit status.
  EXPECT_EQ(figyelve.hibak, fs::exists(eset / "expected_stderr.txt")
                                ? segito::beolvas(eset / "expected_stderr.txt")
                                : "");
  EXPECT_EQ(figyelve.kimenet, f.kimenet);
  EXPECT_EQ(figyelve.kod, f.kod);
  EXPECT_EQ(fs::exists(m / "output.txt"), van_kimenet);
  if (van_kimenet) {
    EXPECT_EQ(segito::beolvas(m / "output.txt"), kimenet);
  }
}

INSTANTIATE_TEST_SUITE_P(Vegponttol, Esetek, ::testing::ValuesIn(esetek()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string nev = info.param;
                           for (char& c : nev)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return nev;
                         });

}  // namespace
