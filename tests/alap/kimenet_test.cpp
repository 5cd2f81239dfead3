#include "alap/kimenet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "segito.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> rendezve(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Both ways of writing a file (without a name until it is whole, or through a temporary file
// beside it) replace the old file only at the end, keep its mode and leave nothing behind.
TEST(Kimenet, BothWaysReplaceTheOutputWholeAndLeaveNothingBehind) {
  for (const bool mod : {true, false}) {
    beallitasok b;
    b.nevtelen_fajllal = mod;
    segito::mappa m;
    const fs::path ki = m / "ki.txt";
    segito::kiir(ki, "regi");
    ASSERT_EQ(::chmod(ki.c_str(), 0640), 0);
    kimenet k;
    ASSERT_EQ(kimenet_nyit(k, ki, b), std::nullopt);
    nyersen_ir(k, "uj tartalom");
    kimenet_urit(k);
    EXPECT_EQ(segito::beolvas(ki), "regi") << mod;
    // A file without a name is seen in no folder; the temporary file is.
    EXPECT_EQ(m.nevek().size(), mod ? 1u : 2u) << mod;
    ASSERT_EQ(kimenet_zar(k), std::nullopt);
    EXPECT_EQ(segito::beolvas(ki), "uj tartalom") << mod;
    struct stat st {};
    ASSERT_EQ(::stat(ki.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << mod;
    EXPECT_EQ(rendezve(m.nevek()), std::vector<std::string>{"ki.txt"}) << mod;

    // A new output gets a name of its own; an abandoned one leaves the old file alone.
    const fs::path uj = m / "uj.txt";
    ASSERT_EQ(kimenet_nyit(k, uj, b), std::nullopt);
    nyersen_ir(k, "x");
    ASSERT_EQ(kimenet_zar(k), std::nullopt);
    EXPECT_EQ(segito::beolvas(uj), "x") << mod;
    ASSERT_EQ(kimenet_nyit(k, ki, b), std::nullopt);
    nyersen_ir(k, "elvetve");
    kimenet_urit(k);
    kimenet_elvet(k);
    EXPECT_EQ(segito::beolvas(ki), "uj tartalom") << mod;
    EXPECT_EQ(rendezve(m.nevek()), (std::vector<std::string>{"ki.txt", "uj.txt"})) << mod;
  }
}

// A pipe whose reader has gone ends the run by its signal, quietly; any other failed write is
// a failure with its message. Only the sink can tell the two apart.
TEST(Kimenet, AGoneReaderIsToldApartFromOtherFailedWrites) {
  const auto regi = std::signal(SIGPIPE, SIG_IGN);
  int cso[2];
  ASSERT_EQ(::pipe(cso), 0);
  ::close(cso[0]);
  kimenet k;
  ASSERT_EQ(kimenet_nyit(k, "/dev/fd/" + std::to_string(cso[1]), beallitasok{}), std::nullopt);
  nyersen_ir(k, "x");
  EXPECT_EQ(kimenet_zar(k), "A kimeneti fajl irasa nem sikerult!");
  EXPECT_TRUE(k.olvaso_nelkul);
  ::close(cso[1]);
  std::signal(SIGPIPE, regi);

  ASSERT_EQ(kimenet_nyit(k, "/dev/full", beallitasok{}), std::nullopt);
  nyersen_ir(k, "x");
  EXPECT_EQ(kimenet_zar(k), "A kimeneti fajl irasa nem sikerult: megtelt a lemez!");
  EXPECT_FALSE(k.olvaso_nelkul);
}

}  // namespace
