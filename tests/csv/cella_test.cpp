// The stored form of CSV cells, and the delimiter a file's name asks for.
#include "csv/cella.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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
                        "x\x1f"};
  std::vector<std::string> tarolt;
  for (const std::string& c : cellak) {
    std::string t;
    cellat_tarol(c, t);
    EXPECT_EQ(t.find_first_of(",\n\r"), std::string::npos) << c;
    std::string vissza;
    cellat_visszaalakit(t, vissza);
    EXPECT_EQ(vissza, c);
    tarolt.push_back(t);
  }
  std::sort(tarolt.begin(), tarolt.end());
  EXPECT_EQ(std::adjacent_find(tarolt.begin(), tarolt.end()), tarolt.end());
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
