// The CSV form: writing a result back, the join run over CSV tables against the table file,
// and standard input among the files (the folders of tests/csv_cases are run by
// esetek_test.cpp). Reading is olvaso_test's, the stored form of cells cella_test's.
#include "csv/cella.h"
#include "csv/iro.h"
#include "csv/olvaso.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "futtatas.h"
#include "join/osszekapcsolas.h"
#include "referencia.h"
#include "csv/cellak.h"
#include "segito.h"
#include "tablafajl/olvaso.h"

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

TEST(CsvIras, RandomBytesGoThroughWritingAndReadingUnchanged) {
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

TEST(CsvIras, RowsInTheBufferAreTheBytesOfTheFieldByFieldWay) {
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

TEST(CsvIras, EveryByteAloneAndAmidPlainBytesIsWrittenAsTheFieldByFieldWay) {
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

TEST(CsvIras, HeaderNamesAreQuotedLikeCells) {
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

// ---- The join run over CSV tables against the same tables in a table file ----

struct veletlen_tabla {
  lista oszlopok;
  std::vector<lista> sorok;
};

std::string tablafajlkent(const std::vector<veletlen_tabla>& tablak) {
  std::string s = "join(";
  for (std::size_t i = 0; i < tablak.size(); ++i) {
    if (i > 0) s += ',';
    s += sorszammal("T", i);
  }
  s += ")\n";
  for (std::size_t i = 0; i < tablak.size(); ++i) {
    s += '\n';
    s += sorszammal("T", i);
    s += '(';
    for (std::size_t c = 0; c < tablak[i].oszlopok.size(); ++c)
      s += (c ? ", " : "") + tablak[i].oszlopok[c];
    s += ")\n";
    for (const lista& sor : tablak[i].sorok) {
      for (std::size_t c = 0; c < sor.size(); ++c) s += (c ? "," : "") + sor[c];
      s += "\n";
    }
  }
  return s;
}

std::string csvkent(const veletlen_tabla& t) {
  std::string ki;
  kimenet k;
  memoriaba_nyit(k, ki);
  csv_fejet_ir(k, ',', t.oszlopok);
  for (const lista& sor : t.sorok) {
    std::vector<std::string> tarolt;
    for (const std::string& c : sor) {
      tarolt.emplace_back();
      cellat_tarol(c, tarolt.back());
    }
    csv_sort_ir(k, ',', {tarolt.begin(), tarolt.end()});
  }
  kimenet_zar(k);
  return ki;
}

// The result section of a table file run: its columns and rows.
egyszeru_tabla tablafajl_eredmenye(const std::string& ki) {
  egyszeru_tabla e;
  const std::size_t fej = ki.rfind("\r\nresult(");
  if (fej == std::string::npos) return e;
  const std::size_t fej_vege = ki.find(")\r\n", fej);
  for (const std::string_view n :
       darabol(std::string_view(ki).substr(fej + 9, fej_vege - fej - 9), ", ", 0))
    e.oszlopok.emplace_back(n);
  for (std::size_t p = fej_vege + 3; p < ki.size();) {
    const std::size_t lf = ki.find("\r\n", p);
    const std::string_view sor = std::string_view(ki).substr(p, lf - p);
    std::vector<std::string_view> cellak = darabol(sor, ",", 0);
    if (sor.empty()) cellak = {""};
    e.sorok.emplace_back(cellak.begin(), cellak.end());
    p = lf + 2;
  }
  return e;
}

TEST(CsvOsszekapcsolas, GivesTheRowsColumnsAndOrderOfTheTableFile) {
  std::mt19937 g(4180);
  const lista nevek = {"a", "b", "c", "d"};
  const lista ertekek = {"1", "2", "x\"y", "\"", "p q", "\xc3\xa9", "\t", ""};
  beallitasok kis_darabok;
  kis_darabok.eredmeny_darab_sorai = 3;
  for (int proba = 0; proba < 150; ++proba) {
    std::vector<veletlen_tabla> tablak(1 + g() % 4);
    for (veletlen_tabla& t : tablak) {
      for (std::size_t c = 1 + g() % 3; c > 0; --c) t.oszlopok.push_back(nevek[g() % nevek.size()]);
      for (std::size_t r = g() % 12; r > 0; --r) {
        lista sor;
        for (std::size_t c = 0; c < t.oszlopok.size(); ++c)
          sor.push_back(ertekek[g() % (ertekek.size() - (t.oszlopok.size() == 1 ? 1 : 0))]);
        t.sorok.push_back(sor);
      }
    }
    std::string tablafajl_ki;
    ASSERT_EQ(memoriaban_futtat(tablafajlkent(tablak), tablafajl_ki, kis_darabok).kod, 0);
    const egyszeru_tabla vart = tablafajl_eredmenye(tablafajl_ki);

    std::vector<tabla> csv_tablak;
    lista join_lista;
    for (std::size_t i = 0; i < tablak.size(); ++i) {
      join_lista.push_back(sorszammal("T", i));
      csv_tablak.emplace_back();
      ASSERT_EQ(csv_szovegbol_beolvas(csvkent(tablak[i]), ',', join_lista.back(), csv_tablak.back(),
                                      beallitasok{}),
                std::nullopt);
    }
    std::string csv_ki;
    kimenet_cel cel;
    cel.memoria = &csv_ki;
    ASSERT_EQ(osszekapcsol(join_lista, csv_tablak, cel, csv_iro{','}, kis_darabok), std::nullopt);
    tabla eredmeny;
    ASSERT_EQ(csv_szovegbol_beolvas(csv_ki, ',', "result", eredmeny, beallitasok{}), std::nullopt)
        << csv_ki;
    EXPECT_EQ(eredmeny.oszlopok, vart.oszlopok) << tablafajlkent(tablak);
    EXPECT_EQ(cellai(eredmeny), vart.sorok) << tablafajlkent(tablak);
    // Rows written field by field give the same bytes as rows straight into the buffer.
    std::string hosszan_ki;
    cel.memoria = &hosszan_ki;
    ASSERT_EQ(osszekapcsol(join_lista, csv_tablak, cel, csv_iro{',', 0}, kis_darabok),
              std::nullopt);
    EXPECT_EQ(hosszan_ki, csv_ki);
  }
}

// ---- The command line ----

TEST(CsvParancssor, StandardInputIsOneOfTheFiles) {
  segito::mappa m;
  segito::kiir(m / "b.csv", "k,b\n1,x\n");
  segito::kiir(m / "a.csv", "a,k\n\"p,q\",1\n");
  const std::string parancs = "cd " + segito::idezett(m.ut) + " && " +
                              segito::idezett(TABLAJOIN_BIN) +
                              " --csv -o out.csv - b.csv < a.csv > .ki 2> .hiba";
  ASSERT_EQ(std::system(parancs.c_str()), 0);
  EXPECT_EQ(segito::beolvas(m / "out.csv"), "a,b,k\n\"p,q\",x,1\n");
  EXPECT_EQ(segito::beolvas(m / ".ki"), "Kesz!");
  EXPECT_EQ(segito::beolvas(m / ".hiba"), "");
}

}  // namespace
