// The CSV form: reading records into tables, the stored form of cells, writing a result back,
// the join run over CSV tables against the table file, and standard input among the files (the
// folders of tests/csv_cases are run by esetek_test.cpp).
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
#include "segito.h"
#include "alap/szalak.h"
#include "tablafajl/olvaso.h"

namespace {

using lista = std::vector<std::string>;

std::string sorszammal(std::string elotag, std::size_t i) {
  elotag += std::to_string(i);
  return elotag;
}

// The cells of every row as the file held them.
std::vector<lista> cellai(const tabla& t) {
  std::vector<lista> sorok;
  for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i) {
    lista sor;
    for (const std::string& tarolt : sor_cellai(t.sorok, i)) {
      sor.emplace_back();
      cellat_visszaalakit(tarolt, sor.back());
    }
    sorok.push_back(std::move(sor));
  }
  return sorok;
}

std::vector<std::uint64_t> helyei(const tabla& t) {
  std::vector<std::uint64_t> h;
  for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i) h.push_back(sor_helye(t.sorok, i));
  return h;
}

struct olvasas_eset {
  std::string nev;
  std::string bemenet;
  lista oszlopok;
  std::vector<lista> sorok;
  std::vector<std::uint64_t> helyek;
  char hatarolo = ',';
};

TEST(CsvOlvasas, ReadsRecordsAsCommonReadersDo) {
  const std::vector<olvasas_eset> esetek = {
      {"plain", "a,b\n1,2\n3,4\n", {"a", "b"}, {{"1", "2"}, {"3", "4"}}, {2, 3}},
      {"crlf and no last line break",
       "a,b\r\n1,2\r\n3,4",
       {"a", "b"},
       {{"1", "2"}, {"3", "4"}},
       {2, 3}},
      {"quoted delimiter and doubled quote",
       "name,x\n\"Union County, Troy Shelton\",1\n\"W. H. \"\"Bud\"\" Barron\",2\n",
       {"name", "x"},
       {{"Union County, Troy Shelton", "1"}, {"W. H. \"Bud\" Barron", "2"}},
       {2, 3}},
      {"quoted line breaks count as lines",
       "a,b\n\"x\r\ny\",\"p\nq\nr\"\n1,2\n",
       {"a", "b"},
       {{"x\r\ny", "p\nq\nr"}, {"1", "2"}},
       {2, 6}},
      {"bom, empty lines and spaces kept",
       "\xef\xbb\xbf a ,b\n\n\r\n 1 ,\t2\t\n\n",
       {" a ", "b"},
       {{" 1 ", "\t2\t"}},
       {4}},
      {"empty fields and an empty quoted one",
       "a,b,c\n,,\n\"\",x,\"\"\n",
       {"a", "b", "c"},
       {{"", "", ""}, {"", "x", ""}},
       {2, 3}},
      {"one column: an empty quoted field is a row, an empty line is not",
       "a\n\"\"\n\nx\n",
       {"a"},
       {{""}, {"x"}},
       {2, 4}},
      {"a quote inside an unquoted field is data",
       "a,b\n5'10\",x\"y\"\n",
       {"a", "b"},
       {{"5'10\"", "x\"y\""}},
       {2}},
      {"a lone cr is data", "a\nx\ry\n", {"a"}, {{"x\ry"}}, {2}},
      {"the stored form's own byte and commas under another delimiter",
       "a\tb\n\x1f"
       "c,\t\"\x1f\"\n",
       {"a", "b"},
       {{"\x1f"
         "c,",
         "\x1f"}},
       {2},
       '\t'},
      {"header only", "a,\"b\nc\"\n", {"a", "b\nc"}, {}, {}},
  };
  for (const olvasas_eset& e : esetek) {
    tabla t;
    ASSERT_EQ(csv_szovegbol_beolvas(e.bemenet, e.hatarolo, "f.csv", t), std::nullopt) << e.nev;
    EXPECT_EQ(t.nev, "f.csv") << e.nev;
    EXPECT_EQ(t.oszlopok, e.oszlopok) << e.nev;
    EXPECT_EQ(cellai(t), e.sorok) << e.nev;
    EXPECT_EQ(helyei(t), e.helyek) << e.nev;
    EXPECT_TRUE(pontos_szelessegu(t)) << e.nev;
  }
}

TEST(CsvOlvasas, RejectsBadInputWithTheFileAndLine) {
  const std::vector<std::pair<std::string, std::string>> esetek = {
      {"a,b\n1,2\n3\n",
       "Hibas mezoszam a(z) \"f\\x01.csv\" fajl 3. soraban: 1 mezo, a fejlecben 2!"},
      {"a,b\n\"1\n\n2\",3,4\n",
       "Hibas mezoszam a(z) \"f\\x01.csv\" fajl 2. soraban: 3 mezo, a fejlecben 2!"},
      {"a,b\n1,2\n\"3,\n4\n", "Lezaratlan idezojel a(z) \"f\\x01.csv\" fajl 3. soraban!"},
      {"\"a", "Lezaratlan idezojel a(z) \"f\\x01.csv\" fajl 1. soraban!"},
      {"a,b\n\"x\ny\"z,1\n",
       "Hibas bajt a zaro idezojel utan a(z) \"f\\x01.csv\" fajl 3. soraban!"},
      {"a,b\n\"x\" ,1\n", "Hibas bajt a zaro idezojel utan a(z) \"f\\x01.csv\" fajl 2. soraban!"},
      {"", "Nincs fejlec a(z) \"f\\x01.csv\" fajlban!"},
      {"\xef\xbb\xbf", "Nincs fejlec a(z) \"f\\x01.csv\" fajlban!"},
      {"\n\r\n\n", "Nincs fejlec a(z) \"f\\x01.csv\" fajlban!"},
  };
  for (const auto& [bemenet, uzenet] : esetek) {
    tabla t;
    EXPECT_EQ(csv_szovegbol_beolvas(bemenet, ',', "f\x01.csv", t), uzenet) << bemenet;
  }
}

// Random CSV text with every kind of field and line end, a pinch of quotes inside unquoted
// fields when `kobor`.
std::string veletlen_csv(std::mt19937& g, std::size_t sorok, bool kobor) {
  static const std::vector<std::string> mezok = {
      "",         "x",    "yy",   "\"a,b\"", "\"p\nq\"", "\"r\r\ns\"",
      "\"\"\"\"", "\"\"", "\x1f", "  ",      "\"\n\n\"",
  };
  std::uniform_int_distribution<std::size_t> m(0, mezok.size() - 1);
  std::string s = "k,l,m\n";
  for (std::size_t i = 0; i < sorok; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (c > 0) s += ',';
      s += kobor && g() % 50 == 0 ? "a\"b" : mezok[m(g)];
    }
    s += g() % 3 == 0 ? "\r\n" : "\n";
    if (g() % 10 == 0) s += "\n";
  }
  return s;
}

struct csv_beallitas {
  std::size_t regi = csv_darab_bajtjai;
  csv_beallitas(std::size_t szalak, std::size_t darab) {
    szalak_beallit(szalak);
    csv_darab_bajtjai = darab;
  }
  ~csv_beallitas() {
    szalak_beallit(0);
    csv_darab_bajtjai = regi;
  }
};

TEST(CsvOlvasas, RangesAndThreadsChangeNothingRead) {
  std::mt19937 g(17);
  for (const bool kobor : {false, true}) {
    for (int proba = 0; proba < 20; ++proba) {
      const std::string szoveg = veletlen_csv(g, 1 + g() % 300, kobor);
      tabla egyben;
      {
        const csv_beallitas b(1, std::size_t{1} << 30);
        ASSERT_EQ(csv_szovegbol_beolvas(szoveg, ',', "f", egyben), std::nullopt);
      }
      for (const std::size_t darab : {1, 7, 64, 500}) {
        for (const std::size_t szalak : {1, 4}) {
          const csv_beallitas b(szalak, darab);
          tabla t;
          ASSERT_EQ(csv_szovegbol_beolvas(szoveg, ',', "f", t), std::nullopt);
          EXPECT_EQ(cellai(t), cellai(egyben)) << darab << ' ' << szalak;
          EXPECT_EQ(helyei(t), helyei(egyben)) << darab << ' ' << szalak;
        }
      }
    }
  }
}

TEST(CsvOlvasas, AnErrorInALaterRangeIsFoundWhereverTheTextIsCut) {
  std::mt19937 g(5);
  const std::string eleje = veletlen_csv(g, 200, false);
  // A quote left open pairs with the next one, so that error can only be the text's last.
  for (const auto& [hiba, uzenet] :
       std::vector<std::pair<std::string, std::string>>{{"1,2\n", "Hibas mezoszam"},
                                                        {"\"1\"x,2,3\n", "Hibas bajt"},
                                                        {"\"1,2,3\n", "Lezaratlan"}}) {
    const std::string szoveg = eleje + hiba + (uzenet == "Lezaratlan" ? "" : eleje.substr(6));
    std::string vart;
    {
      const csv_beallitas b(1, std::size_t{1} << 30);
      tabla t;
      vart = csv_szovegbol_beolvas(szoveg, ',', "f", t).value_or("");
      ASSERT_TRUE(vart.starts_with(uzenet)) << vart;
    }
    for (const std::size_t darab : {3, 50, 900}) {
      const csv_beallitas b(4, darab);
      tabla t;
      EXPECT_EQ(csv_szovegbol_beolvas(szoveg, ',', "f", t), vart) << darab;
    }
  }
}

// What a read gives: its message, or the columns, the rows as stored and their lines.
std::string olvasas_nyoma(const std::string& szoveg, char d, bool egyszeru) {
  const bool regi = csv_egyszeru_rekordok;
  csv_egyszeru_rekordok = egyszeru;
  tabla t;
  const hibauzenet h = csv_szovegbol_beolvas(szoveg, d, "f", t);
  csv_egyszeru_rekordok = regi;
  if (h) return *h;
  std::string nyom;
  for (const std::string& o : t.oszlopok) nyom += o + '|';
  for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i)
    nyom += '\n' + std::to_string(sor_helye(t.sorok, i)) + ':' +
            std::string(sor_szovege(t.sorok, i));
  return nyom;
}

TEST(CsvOlvasas, RecordsOnlyLookedOverAreStoredAsFieldByField) {
  std::mt19937 g(77);
  // Every byte the reader tells apart, and now and then any other.
  const std::string jelek = std::string("ab,\t;\"\r\n\x1f\x01 \xff", 12);
  for (const char d : {',', '\t', ';'}) {
    for (int proba = 0; proba < 400; ++proba) {
      std::string s;
      const std::size_t mezok = 1 + g() % 4;
      for (std::size_t r = 1 + g() % 12; r > 0; --r) {
        // Now and then a record of another width, to be refused alike.
        const std::size_t db = g() % 30 == 0 ? 1 + g() % 5 : mezok;
        // Half the records plain, as most in a file are.
        const bool sima = g() % 2 == 0;
        for (std::size_t c = 0; c < db; ++c) {
          if (sima) {
            if (c > 0) s += d;
            s += std::string(g() % 12, "abxy \x01"[g() % 6]);
            continue;
          }
          if (c > 0) s += d;
          const bool idezett = g() % 6 == 0;
          if (idezett) s += '"';
          for (std::size_t n = g() % 12; n > 0; --n) {
            const char b = g() % 8 == 0 ? static_cast<char>(g() % 256) : jelek[g() % jelek.size()];
            // Mostly fields a reader takes, so that most texts are read to their end.
            if (g() % 20 != 0 && (idezett ? b == '"' : b == d || b == '\n' || b == '"')) continue;
            s += b;
          }
          if (idezett) s += '"';
        }
        s += g() % 4 == 0 ? "\r\n" : "\n";
        if (g() % 10 == 0) s += g() % 2 == 0 ? "\n" : "\r\n";
      }
      if (g() % 4 == 0 && s.back() == '\n') s.pop_back();
      EXPECT_EQ(olvasas_nyoma(s, d, true), olvasas_nyoma(s, d, false)) << int{d} << ' ' << s;
    }
  }
}

TEST(CsvTarolas, StoredFormIsInjectiveAndHoldsNoCutByte) {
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
      ASSERT_EQ(csv_szovegbol_beolvas(ki, d, "f", t), std::nullopt) << ki;
      EXPECT_EQ(t.oszlopok, nevek);
      // Rows of one empty cell are the one shape that needs its quotes to be read back.
      EXPECT_EQ(cellai(t), sorok) << ki;
    }
  }
}

struct sor_puffere {
  std::size_t regi = csv_sor_puffere;
  explicit sor_puffere(std::size_t n) { csv_sor_puffere = n; }
  ~sor_puffere() { csv_sor_puffere = regi; }
};

// The bytes of rows of stored cells written by csv_sort_ir, straight into the buffer or, with
// csv_sor_puffere at 0, field by field through it.
std::string sorokkent(char d, const std::vector<lista>& sorok, bool hosszan) {
  const sor_puffere p(hosszan ? 0 : csv_sor_puffere);
  std::string ki;
  kimenet k;
  memoriaba_nyit(k, ki);
  for (const lista& sor : sorok) csv_sort_ir(k, d, {sor.begin(), sor.end()});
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
  ASSERT_EQ(csv_szovegbol_beolvas(ki.substr(ki.rfind("\"\n") + 2), ',', "f", t), std::nullopt);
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

struct eredmeny_beallitas {
  std::size_t regi = eredmeny_darab_sorai;
  explicit eredmeny_beallitas(std::size_t n) { eredmeny_darab_sorai = n; }
  ~eredmeny_beallitas() { eredmeny_darab_sorai = regi; }
};

TEST(CsvOsszekapcsolas, GivesTheRowsColumnsAndOrderOfTheTableFile) {
  std::mt19937 g(4180);
  const lista nevek = {"a", "b", "c", "d"};
  const lista ertekek = {"1", "2", "x\"y", "\"", "p q", "\xc3\xa9", "\t", ""};
  const eredmeny_beallitas kis_darabok(3);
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
    ASSERT_EQ(memoriaban_futtat(tablafajlkent(tablak), tablafajl_ki).kod, 0);
    const egyszeru_tabla vart = tablafajl_eredmenye(tablafajl_ki);

    std::vector<tabla> csv_tablak;
    lista join_lista;
    for (std::size_t i = 0; i < tablak.size(); ++i) {
      join_lista.push_back(sorszammal("T", i));
      csv_tablak.emplace_back();
      ASSERT_EQ(
          csv_szovegbol_beolvas(csvkent(tablak[i]), ',', join_lista.back(), csv_tablak.back()),
          std::nullopt);
    }
    std::string csv_ki;
    kimenet_cel cel;
    cel.memoria = &csv_ki;
    cel.csv = ',';
    ASSERT_EQ(osszekapcsol(join_lista, csv_tablak, cel), std::nullopt);
    tabla eredmeny;
    ASSERT_EQ(csv_szovegbol_beolvas(csv_ki, ',', "result", eredmeny), std::nullopt) << csv_ki;
    EXPECT_EQ(eredmeny.oszlopok, vart.oszlopok) << tablafajlkent(tablak);
    EXPECT_EQ(cellai(eredmeny), vart.sorok) << tablafajlkent(tablak);
    // Rows written field by field give the same bytes as rows straight into the buffer.
    std::string hosszan_ki;
    cel.memoria = &hosszan_ki;
    {
      const sor_puffere hosszan(0);
      ASSERT_EQ(osszekapcsol(join_lista, csv_tablak, cel), std::nullopt);
    }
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
