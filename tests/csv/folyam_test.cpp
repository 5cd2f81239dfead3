// A CSV file read a piece at a time: the same columns, rows, lines and messages as the file
// read whole, wherever the pieces end.
#include "csv/folyam.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "csv/cellak.h"
#include "csv/olvaso.h"
#include "segito.h"

namespace {

// What a reading gives: its message, or the columns, and each row's line and cells.
std::string nyoma(const hibauzenet& h, const std::vector<std::string>& oszlopok,
                  const std::vector<tabla>& darabok) {
  if (h) return *h;
  std::string ki;
  for (const std::string& o : oszlopok) ki += o + '|';
  for (const tabla& t : darabok)
    for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i)
      ki += '\n' + std::to_string(sor_helye(t.sorok, i)) + ':' + std::string(sor_szovege(t.sorok, i));
  return ki;
}

std::string egyben(const std::string& szoveg) {
  tabla t;
  const hibauzenet h = csv_szovegbol_beolvas(szoveg, ',', "f.csv", t, beallitasok{});
  return nyoma(h, t.oszlopok, {t});
}

std::string darabonkent(const segito::mappa& m, const std::string& szoveg, std::size_t darab,
                        std::size_t szalak) {
  segito::kiir(m / "f.csv", szoveg);
  beallitasok b;
  b.szalak = szalak;
  std::vector<tabla> darabok;
  std::vector<std::string> oszlopok;
  bool elso = true;
  const hibauzenet h =
      csv_darabonkent_olvas((m / "f.csv").string(), ',', darab, b, [&](const tabla& t) {
        // The first piece is the header alone.
        if (elso) {
          EXPECT_EQ(sorok_szama(t.sorok), 0u);
        }
        elso = false;
        oszlopok = t.oszlopok;
        darabok.push_back(t);
        return true;
      });
  // Messages name the file by its path.
  std::string ki = nyoma(h, oszlopok, darabok);
  for (std::size_t p; (p = ki.find((m / "f.csv").string())) != std::string::npos;)
    ki.replace(p, (m / "f.csv").string().size(), "f.csv");
  return ki;
}

TEST(CsvFolyam, PiecesReadAsTheWholeFile) {
  const segito::mappa m;
  std::mt19937 g(2026);
  std::vector<std::string> szovegek = {
      "", "\xef\xbb\xbf", "a,b", "a,b\r\n1,2", "\xef\xbb\xbf" "a,b\n1,2\n", "\n\n\"a\nb\",c\n1,2",
      "a,b\n1,2\n3\n", "a,b\n1,2\n\"3,\n4\n", "a\n\"x\"y\n", "\x1f\x8b\x08\x00",
  };
  for (const bool kobor : {false, true})
    for (int i = 0; i < 12; ++i) szovegek.push_back(veletlen_csv(g, 1 + g() % 400, kobor));
  // An error far behind the first piece.
  szovegek.push_back(veletlen_csv(g, 300, false) + "1,2\n" + veletlen_csv(g, 5, false));
  for (const std::string& szoveg : szovegek) {
    const std::string vart = egyben(szoveg);
    for (const std::size_t darab : {1, 16, 300, 100000})
      for (const std::size_t szalak : {1, 4})
        ASSERT_EQ(darabonkent(m, szoveg, darab, szalak), vart)
            << "piece " << darab << ", text " << testing::PrintToString(szoveg.substr(0, 80));
  }
}

TEST(CsvFolyam, AMissingFileIsNamed) {
  const segito::mappa m;
  const hibauzenet h = csv_darabonkent_olvas((m / "nincs.csv").string(), ',', 1024, beallitasok{},
                                             [](const tabla&) { return true; });
  tabla t;
  EXPECT_EQ(h, csv_fajlt_beolvas((m / "nincs.csv").string(), ',', t, beallitasok{}));
  EXPECT_TRUE(h);
}

}  // namespace
