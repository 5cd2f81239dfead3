// The stored form of CSV cells, and the delimiter a file's name asks for.
#include "csv/cella.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "join/fajtak.h"

namespace {

using lista = std::vector<std::string>;

TEST(CsvCella, StoredFormIsInjectiveAndHoldsNoCutByte) {
  const lista cellak = {"",
                        ",",
                        "\n",
                        "\r",
                        "\x1f",
                        "\x1f"
                        "c",
                        ",,",
                        "a,b\nc",
                        "\x1f\x1f",
                        "c",
                        "e",
                        "\x1f"
                        "e",
                        "x\x1f",
                        "\x1f"
                        "0",
                        "0"};
  std::vector<std::string> tarolt;
  for (const std::string& c : cellak) {
    std::string t;
    cellat_tarol(c, t);
    EXPECT_EQ(t.find_first_of(",\n\r"), std::string::npos) << c;
    std::string vissza;
    cellat_visszaalakit(t, vissza);
    EXPECT_EQ(vissza, c);
    // The bytes of the join's missing cell stand for no cell.
    EXPECT_NE(t, hianyzo_cella) << c;
    tarolt.push_back(t);
  }
  std::sort(tarolt.begin(), tarolt.end());
  EXPECT_EQ(std::adjacent_find(tarolt.begin(), tarolt.end()), tarolt.end());
}

TEST(CsvCella, TheMissingCellIsStoredAsNoCellAndGivesAnEmptyOne) {
  std::string vissza = "x";
  cellat_visszaalakit(hianyzo_cella, vissza);
  EXPECT_EQ(vissza, "x");
  // Every byte behind the mark: only the missing cell's letter stands for nothing.
  for (int b = 0; b < 256; ++b) {
    const std::string tarolt{csv_jel, static_cast<char>(b)};
    if (tarolt == hianyzo_cella) continue;
    std::string c;
    cellat_visszaalakit(tarolt, c);
    EXPECT_EQ(c.size(), 1u) << b;
  }
}

TEST(CsvCella, ANamesDelimiterGoesByItsEndingInAnyCase) {
  const std::vector<std::pair<std::string, std::optional<char>>> esetek = {
      {"a.tsv", '\t'},
      {"a.TSV", '\t'},
      {"a.Tab", '\t'},
      {"d/a.tAB", '\t'},
      {".tsv", '\t'},
      {"a.csv.tsv", '\t'},
      {"a.csv", ','},
      {"a.CSV", ','},
      {"a.Csv", ','},
      {"a.txt", {}},
      {"tsv", {}},
      {"a_tsv", {}},
      {"a.tsv.gz", {}},
      {"a.tsvx", {}},
      {"", {}},
      {"-", {}},
      // Only ASCII letters have a case: a byte 0x80 above 't' is another byte.
      {"a.\xf4sv", {}},
      {"a.\xd4SV", {}},
  };
  for (const auto& [nev, hatarolo] : esetek) {
    EXPECT_EQ(nev_szerinti_hatarolo(nev), hatarolo) << nev;
    EXPECT_EQ(csv_hatarolo(nev), hatarolo.value_or(',')) << nev;
  }
}

}  // namespace
