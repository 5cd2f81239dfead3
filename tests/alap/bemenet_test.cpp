// Reading an input whole: a file, a pipe, and the failures in words; and the magic bytes of a
// compressor at an input's start.
#include "alap/bemenet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "segito.h"

namespace {

TEST(Bemenet, ReadsAFileWholeReplacingWhatTheTextHeld) {
  segito::mappa m;
  std::string minden;
  // Every byte value, past the size of a first guess and of a read's block.
  for (int i = 0; i < 5000; ++i) minden += static_cast<char>(i * 7 % 256);
  segito::kiir(m / "a", minden);
  segito::kiir(m / "ures", "");
  std::string szoveg = "regi";
  ASSERT_EQ(fajlt_memoriaba((m / "a").string(), szoveg), bemenet_hiba::nincs);
  EXPECT_EQ(szoveg, minden);
  ASSERT_EQ(fajlt_memoriaba((m / "ures").string(), szoveg), bemenet_hiba::nincs);
  EXPECT_EQ(szoveg, "");
}

// A large file is read in blocks side by side on the workers: every block in its place, the
// last one short, for any number of threads.
TEST(Bemenet, ALargeFileReadOnSeveralThreadsIsReadWhole) {
  segito::mappa m;
  std::string minden((std::size_t{49} << 20) + 12345, '\0');
  for (std::size_t i = 0; i < minden.size(); ++i)
    minden[i] = static_cast<char>((i * 2654435761u) >> 13);
  segito::kiir(m / "nagy", minden);
  for (const std::size_t szalak : {1, 2, 3, 8}) {
    std::string szoveg;
    ASSERT_EQ(fajlt_memoriaba((m / "nagy").string(), szoveg, szalak), bemenet_hiba::nincs);
    ASSERT_TRUE(szoveg == minden) << szalak << " threads";
  }
}

TEST(Bemenet, ReadsAPipeToItsEnd) {
  int cso[2];
  ASSERT_EQ(::pipe(cso), 0);
  // More than the first guess for an input without a size, so that the text grows.
  std::string vart;
  for (int i = 0; vart.size() < (std::size_t{3} << 20); ++i) vart += std::to_string(i) + '\n';
  std::thread iro([&] {
    for (std::size_t p = 0; p < vart.size();) {
      const ssize_t n = ::write(cso[1], vart.data() + p, vart.size() - p);
      if (n <= 0) break;
      p += static_cast<std::size_t>(n);
    }
    ::close(cso[1]);
  });
  std::string szoveg;
  const bemenet_hiba h = fajlt_memoriaba("/dev/fd/" + std::to_string(cso[0]), szoveg);
  iro.join();
  ::close(cso[0]);
  ASSERT_EQ(h, bemenet_hiba::nincs);
  EXPECT_EQ(szoveg, vart);
}

TEST(Bemenet, AMissingPathAFolderAndAFailedReadAreTold) {
  segito::mappa m;
  std::string szoveg;
  EXPECT_EQ(fajlt_memoriaba((m / "nincs").string(), szoveg), bemenet_hiba::fajlnev);
  EXPECT_EQ(fajlt_memoriaba(m.ut.string(), szoveg), bemenet_hiba::fajlnev);
  EXPECT_EQ(fajlt_memoriaba("", szoveg), bemenet_hiba::fajlnev);
  // This process's memory from address 0, which nothing maps: the read itself fails.
  EXPECT_EQ(fajlt_memoriaba("/proc/self/mem", szoveg), bemenet_hiba::olvasas);
}

TEST(Bemenet, AFailureNamesTheInputWhereItIsGivenAName) {
  const std::string hosszu(300, 'x');
  const std::vector<std::tuple<bemenet_hiba, std::string, std::string>> esetek = {
      // The table file, the run's one input, names only a wrong path.
      {bemenet_hiba::fajlnev, "be\ntxt", "Hibas fajlnev: \"be\\ntxt\"!"},
      {bemenet_hiba::olvasas, "be.txt", "Olvasasi hiba a bemeneti fajlban!"},
      {bemenet_hiba::fajlnev, "a\tb.csv", "Hibas fajlnev: \"a\\tb.csv\"!"},
      {bemenet_hiba::olvasas, "-", "Olvasasi hiba a(z) \"-\" fajlban!"},
      {bemenet_hiba::olvasas, hosszu,
       "Olvasasi hiba a(z) \"" + std::string(200, 'x') + "...(+100 bajt)\" fajlban!"},
  };
  for (std::size_t i = 0; i < esetek.size(); ++i) {
    const auto& [h, nev, vart] = esetek[i];
    EXPECT_EQ(bemenet_hibaja(h, nev, i >= 2), vart);
  }
}

TEST(Bemenet, FourCompressorsAreKnownByTheBytesTheyBeginWith) {
  const std::vector<std::pair<std::string, const char*>> esetek = {
      {std::string("\x1f\x8b", 2), "gzip"},
      {std::string("\x1f\x8b\x08\x00\x00", 5), "gzip"},
      {"\x28\xb5\x2f\xfd", "zstd"},
      {"BZh91AY&SY", "bzip2"},
      {"BZh11AY&SY\x12", "bzip2"},
      {"BZh9\x17\x72\x45\x38\x50\x90", "bzip2"},
      {std::string("\xfd\x37\x7a\x58\x5a\x00", 6), "xz"},
      {"", nullptr},
      {"\x1f", nullptr},
      {"\x1f\x8c", nullptr},
      {"\x8b\x1f", nullptr},
      {"\x28\xb5\x2f", nullptr},
      {"\x28\xb5\x2f\xfc", nullptr},
      {"BZh", nullptr},
      {"BZh0", nullptr},
      {"BZha,b", nullptr},
      {"BZh1", nullptr},
      {"BZh1_szam,b", nullptr},
      {"BZh91AY&SX", nullptr},
      {"BZh01AY&SY", nullptr},
      {"BZh91AY&S", nullptr},
      {"bzh9", nullptr},
      {"\xfd\x37\x7a\x58\x5a", nullptr},
      {"\xfd\x37\x7a\x58\x5a\x01", nullptr},
      {"\xef\xbb\xbf\x1f\x8b", nullptr},
      {" \x1f\x8b", nullptr},
  };
  for (const auto& [szoveg, vart] : esetek) {
    const char* const nev = tomorito_neve(szoveg);
    EXPECT_EQ(nev == nullptr ? std::string("-") : std::string(nev),
              vart == nullptr ? std::string("-") : std::string(vart))
        << szoveg;
  }
}

}  // namespace
