// The CSV writer: fields quoted only where a reader needs them, rows straight into the buffer
// the same bytes as field by field, and what is written read back unchanged.
#include "csv/iro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "csv/cella.h"
#include "csv/cellak.h"
#include "csv/olvaso.h"
#include "join/fajtak.h"

namespace {

using lista = std::vector<std::string>;

std::string sorszammal(std::string elotag, std::size_t i) {
  elotag += std::to_string(i);
  return elotag;
}

// What a field must look like: quoted only where a reader needs it, its quotes doubled.
std::string vart_mezo(const std::string& c, char d, bool egyetlen) {
  if (c.find_first_of(std::string{d, '"', '\r', '\n'}) == std::string::npos &&
      !(egyetlen && c.empty()))
    return c;
  std::string ki = "\"";
  for (const char b : c) ki += b == '"' ? std::string("\"\"") : std::string(1, b);
  return ki + "\"";
}

TEST(CsvIro, RandomBytesGoThroughWritingAndReadingUnchanged) {
  std::mt19937 g(256);
  for (const char d : {',', '\t', ';'}) {
    for (int proba = 0; proba < 200; ++proba) {
      const std::size_t szelesseg = 1 + g() % 4;
      lista nevek;
      for (std::size_t c = 0; c < szelesseg; ++c) nevek.push_back(sorszammal("n", c));
      std::vector<lista> sorok(g() % 6);
      std::string vart = "";
      for (std::size_t c = 0; c < szelesseg; ++c) vart += (c ? std::string(1, d) : "") + nevek[c];
      vart += '\n';
      std::string ki;
      kimenet k;
      memoriaba_nyit(k, ki);
      csv_fejet_ir(k, d, nevek);
      for (lista& sor : sorok) {
        std::vector<std::string> tarolt;
        for (std::size_t c = 0; c < szelesseg; ++c) {
          std::string cella;
          // Mostly plain bytes, now and then any of the 256.
          for (std::size_t n = g() % 5; n > 0; --n)
            cella += static_cast<char>(g() % 4 == 0 ? g() % 256 : 'a' + g() % 3);
          sor.push_back(cella);
          tarolt.emplace_back();
          cellat_tarol(cella, tarolt.back());
          vart += (c ? std::string(1, d) : "") + vart_mezo(cella, d, szelesseg == 1);
        }
        vart += '\n';
        csv_sort_ir(k, d, {tarolt.begin(), tarolt.end()});
      }
      ASSERT_EQ(kimenet_zar(k), std::nullopt);
      EXPECT_EQ(ki, vart);
      tabla t;
      ASSERT_EQ(csv_szovegbol_beolvas(ki, d, "f", t, beallitasok{}), std::nullopt) << ki;
      EXPECT_EQ(t.oszlopok, nevek);
      // Rows of one empty cell are the one shape that needs its quotes to be read back.
      EXPECT_EQ(cellai(t), sorok) << ki;
    }
  }
}

// The bytes of rows of stored cells written by csv_sort_ir, straight into the buffer or, with
// a row buffer of 0 bytes, field by field through it.
std::string sorokkent(char d, const std::vector<lista>& sorok, bool hosszan) {
  std::string ki;
  kimenet k;
  memoriaba_nyit(k, ki);
  for (const lista& sor : sorok)
    csv_sort_ir(k, d, {sor.begin(), sor.end()}, hosszan ? 0 : kimenet_puffer);
  kimenet_zar(k);
  return ki;
}

TEST(CsvIro, RowsInTheBufferAreTheBytesOfTheFieldByFieldWay) {
  std::mt19937 g(1031);
  // Lengths around every word size the copy takes apart: 0, 1, 2-3, 4-7, 8 and more.
  for (const char d : {',', '\t', ';', '\x1f', '\x80', 'a'}) {
    for (int proba = 0; proba < 300; ++proba) {
      std::vector<lista> sorok(1 + g() % 8);
      const std::size_t szelesseg = 1 + g() % 5;
      for (lista& sor : sorok) {
        for (std::size_t c = 0; c < szelesseg; ++c) {
          std::string cella;
          const std::size_t n = g() % 4 == 0 ? 0 : g() % 3 == 0 ? 8 + g() % 20 : g() % 8;
          for (std::size_t i = 0; i < n; ++i)
            cella += static_cast<char>(g() % 3 == 0 ? g() % 256 : "ab\"\x1f"[g() % 4]);
          if (g() % 2 == 0) {
            // A cell as the reader stores it.
            sor.emplace_back();
            cellat_tarol(cella, sor.back());
          } else {
            // Any stored bytes, csv_jel at the end or before another letter too; only those
            // the row store cuts at cannot stand in a stored cell.
            std::erase_if(cella, [](char b) { return b == ',' || b == '\n' || b == '\r'; });
            sor.push_back(cella);
          }
        }
      }
      ASSERT_EQ(sorokkent(d, sorok, false), sorokkent(d, sorok, true)) << int{d} << proba;
    }
  }
}

TEST(CsvIro, EveryByteAloneAndAmidPlainBytesIsWrittenAsTheFieldByFieldWay) {
  for (const char d : {',', '\t', '|'}) {
    std::vector<lista> sorok;
    for (int b = 0; b < 256; ++b) {
      const std::string c(1, static_cast<char>(b));
      for (const std::string& cella : {c, "ab" + c, "abcdefg" + c + "hijklmnop", "" + c + c}) {
        lista tarolt(1);
        cellat_tarol(cella, tarolt[0]);
        sorok.push_back(tarolt);
        sorok.push_back({tarolt[0], ""});
        sorok.push_back({"x", tarolt[0], "yz"});
      }
    }
    EXPECT_EQ(sorokkent(d, sorok, false), sorokkent(d, sorok, true)) << int{d};
  }
}

// A cell that an outer join filled in is written as an empty field would be, straight into
// the buffer and field by field alike: quoted where it is the only field of its record.
TEST(CsvIro, AMissingCellIsWrittenAsAnEmptyField) {
  const std::string m(hianyzo_cella);
  const std::string vesszo = "\x1f" "c";  // a stored comma
  const std::vector<lista> sorok = {{m}, {m, "a"}, {"a", m, m}, {m, vesszo, m}, {"", m}};
  std::vector<lista> uresen = sorok;
  for (lista& sor : uresen) std::replace(sor.begin(), sor.end(), m, std::string());
  for (const char d : {',', '\t', '\x1f'}) {
    for (const bool hosszan : {false, true}) {
      const std::string ki = sorokkent(d, sorok, hosszan);
      EXPECT_EQ(ki, sorokkent(d, uresen, hosszan)) << int{d} << hosszan;
      if (d == ',') {
        EXPECT_EQ(ki, "\"\"\n,a\na,,\n,\",\",\n,\n") << hosszan;
      }
    }
  }
}

TEST(CsvIro, HeaderNamesAreQuotedLikeCells) {
  std::string ki;
  kimenet k;
  memoriaba_nyit(k, ki);
  csv_fejet_ir(k, ',', {"a b", "c,d", "e\"f", "g\nh", ""});
  csv_fejet_ir(k, ',', {""});
  // A first name that begins like a byte-order mark keeps it only quoted.
  csv_fejet_ir(k, ',',
               {"\xef\xbb\xbf"
                "a",
                "\xef\xbb\xbf"});
  kimenet_zar(k);
  EXPECT_EQ(ki,
            "a b,\"c,d\",\"e\"\"f\",\"g\nh\",\n\"\"\n\"\xef\xbb\xbf"
            "a\",\xef\xbb\xbf\n");
  tabla t;
  ASSERT_EQ(csv_szovegbol_beolvas(ki.substr(ki.rfind("\"\n") + 2), ',', "f", t, beallitasok{}),
            std::nullopt);
  EXPECT_EQ(t.oszlopok, (lista{"\xef\xbb\xbf"
                               "a",
                               "\xef\xbb\xbf"}));
}

}  // namespace
