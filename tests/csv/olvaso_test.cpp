// The CSV reader: records into tables, the same whatever the ranges and threads, the fast
// look over plain records against the field by field way, its messages, and compressed files
// refused before they are read.
#include "csv/olvaso.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "csv/cellak.h"
#include "segito.h"

namespace {

using lista = std::vector<std::string>;

// The line number stored with each row, in row order. Tests compare it beside the cells, as a row
// with the right cells could still carry the wrong line.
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
  // Last and with a default, so that a case names it only when its delimiter is not a comma.
  char hatarolo = ',';
};

TEST(CsvOlvaso, ReadsRecordsAsCommonReadersDo) {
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
    ASSERT_EQ(csv_szovegbol_beolvas(e.bemenet, e.hatarolo, "f.csv", t, beallitasok{}), std::nullopt)
        << e.nev;
    EXPECT_EQ(t.nev, "f.csv") << e.nev;
    EXPECT_EQ(t.oszlopok, e.oszlopok) << e.nev;
    EXPECT_EQ(cellai(t), e.sorok) << e.nev;
    EXPECT_EQ(helyei(t), e.helyek) << e.nev;
    EXPECT_TRUE(pontos_szelessegu(t)) << e.nev;
  }
}

TEST(CsvOlvaso, RejectsBadInputWithTheFileAndLine) {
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
    EXPECT_EQ(csv_szovegbol_beolvas(bemenet, ',', "f\x01.csv", t, beallitasok{}), uzenet)
        << bemenet;
  }
}

TEST(CsvOlvaso, RangesAndThreadsChangeNothingRead) {
  std::mt19937 g(17);
  for (const bool kobor : {false, true}) {
    for (int proba = 0; proba < 20; ++proba) {
      const std::string szoveg = veletlen_csv(g, 1 + g() % 300, kobor);
      // The reference: one thread and a piece size of 2^30, far above the length of the text.
      tabla egyben;
      ASSERT_EQ(csv_szovegbol_beolvas(szoveg, ',', "f", egyben, segito::olvasas_darabokkal(1, std::size_t{1} << 30)),
                std::nullopt);
      // The smallest size asks for a cut as often as the text allows. Lines are compared too,
      // since a worker that starts mid-text must still number its rows from the start of the whole
      // text.
      for (const std::size_t darab : {1, 7, 64, 500}) {
        for (const std::size_t szalak : {1, 4}) {
          tabla t;
          ASSERT_EQ(csv_szovegbol_beolvas(szoveg, ',', "f", t, segito::olvasas_darabokkal(szalak, darab)),
                    std::nullopt);
          EXPECT_EQ(cellai(t), cellai(egyben)) << darab << ' ' << szalak;
          EXPECT_EQ(helyei(t), helyei(egyben)) << darab << ' ' << szalak;
        }
      }
    }
  }
}

TEST(CsvOlvaso, AnErrorInALaterRangeIsFoundWhereverTheTextIsCut) {
  std::mt19937 g(5);
  const std::string eleje = veletlen_csv(g, 200, false);
  // A quote left open pairs with the next one, so that error can only be the text's last.
  for (const auto& [hiba, uzenet] :
       std::vector<std::pair<std::string, std::string>>{{"1,2\n", "Hibas mezoszam"},
                                                        {"\"1\"x,2,3\n", "Hibas bajt"},
                                                        {"\"1,2,3\n", "Lezaratlan"}}) {
    // More records follow the error, so it stands inside the text and pieces behind it are read as
    // well. The open quote alone gets nothing after it.
    const std::string szoveg = eleje + hiba + (uzenet == "Lezaratlan" ? "" : eleje.substr(6));
    tabla egyben;
    // The whole message of the uncut read is what the cut ones must repeat, line number included.
    // Should that read succeed, the empty string fails the prefix check below.
    const std::string vart =
        csv_szovegbol_beolvas(szoveg, ',', "f", egyben, segito::olvasas_darabokkal(1, std::size_t{1} << 30))
            .value_or("");
    ASSERT_TRUE(vart.starts_with(uzenet)) << vart;
    for (const std::size_t darab : {3, 50, 900}) {
      tabla t;
      EXPECT_EQ(csv_szovegbol_beolvas(szoveg, ',', "f", t, segito::olvasas_darabokkal(4, darab)), vart) << darab;
    }
  }
}

// What a read gives: its message, or the columns, the rows as stored and their lines.
std::string olvasas_nyoma(const std::string& szoveg, char d, bool egyszeru) {
  beallitasok b;
  // The one setting in which the two compared reads differ.
  b.csv_egyszeru_rekordok = egyszeru;
  tabla t;
  const hibauzenet h = csv_szovegbol_beolvas(szoveg, d, "f", t, b);
  // After a failure only the message counts; what the table then holds is not compared.
  if (h) return *h;
  std::string nyom;
  for (const std::string& o : t.oszlopok) nyom += o + '|';
  // Rows go in as stored, not as decoded cells, so two encodings of the same cell would show as a
  // difference. The text "a,b\n1,2\n" gives "a|b|", then a new line with "2:" and the stored row.
  for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i)
    nyom +=
        '\n' + std::to_string(sor_helye(t.sorok, i)) + ':' + std::string(sor_szovege(t.sorok, i));
  return nyom;
}

TEST(CsvOlvaso, RecordsOnlyLookedOverAreStoredAsFieldByField) {
  std::mt19937 g(77);
  // Every byte the reader tells apart, and now and then any other.
  const std::string jelek = std::string("ab,\t;\"\r\n\x1f\x01 \xff", 12);
  for (const char d : {',', '\t', ';'}) {
    for (int proba = 0; proba < 400; ++proba) {
      std::string s;
      const std::size_t mezok = 1 + g() % 4;
      // The first record is the header, so the width it happens to get is the one the later
      // records are held to.
      for (std::size_t r = 1 + g() % 12; r > 0; --r) {
        // Now and then a record of another width, to be refused alike.
        const std::size_t db = g() % 30 == 0 ? 1 + g() % 5 : mezok;
        // Half the records plain, as most in a file are.
        const bool sima = g() % 2 == 0;
        for (std::size_t c = 0; c < db; ++c) {
          if (sima) {
            if (c > 0) s += d;
            // A run of 0 to 11 equal bytes, none of them a delimiter, quote or line break, so the
            // record stays plain. With a single column a run of 0 makes an empty line, which is no
            // row.
            s += std::string(g() % 12, "abxy \x01"[g() % 6]);
            continue;
          }
          if (c > 0) s += d;
          const bool idezett = g() % 6 == 0;
          if (idezett) s += '"';
          for (std::size_t n = g() % 12; n > 0; --n) {
            // One byte in eight is any of the 256, the others come from the telling ones. A byte
            // that would end the field or break its form is then dropped 19 times in 20; the rest
            // get through and bring in the errors both ways must report alike.
            const char b = g() % 8 == 0 ? static_cast<char>(g() % 256) : jelek[g() % jelek.size()];
            // Mostly fields a reader takes, so that most texts are read to their end.
            if (g() % 20 != 0 && (idezett ? b == '"' : b == d || b == '\n' || b == '"')) continue;
            s += b;
          }
          if (idezett) s += '"';
        }
        s += g() % 4 == 0 ? "\r\n" : "\n";
        // An empty line gives no row but still moves the numbers of the rows behind it.
        if (g() % 10 == 0) s += g() % 2 == 0 ? "\n" : "\r\n";
      }
      // A last record without its line break. After "\r\n" only the "\n" goes, so some texts end
      // in a lone cr. `s` is never empty here, as at least one record was written.
      if (g() % 4 == 0 && s.back() == '\n') s.pop_back();
      EXPECT_EQ(olvasas_nyoma(s, d, true), olvasas_nyoma(s, d, false)) << int{d} << ' ' << s;
    }
  }
}

// `nev` is the name as the message shows it, so callers pass it with its control bytes already
// escaped.
std::string tomoritett(const std::string& nev, const char* tomorito) {
  return "A(z) \"" + nev + "\" fajl tomoritett (" + tomorito + "), elobb ki kell bontani!";
}

TEST(CsvOlvaso, RefusesACompressedTextAtOnceNamingItsCompressor) {
  // Texts with a zero byte inside give their length, because a string made from a bare literal
  // ends at the first zero. The zstd one has no length and so loses its last byte, which leaves
  // its four magic bytes whole.
  const std::vector<std::pair<std::string, const char*>> esetek = {
      // Read as CSV, this one would fail only at its second line, on its field count.
      {std::string("\x1f\x8b\x08\x00,x\n1\n", 9), "gzip"},
      {std::string("\x1f\x8b", 2), "gzip"},
      {"\x28\xb5\x2f\xfd\x24\x00", "zstd"},
      {"BZh91AY&SY", "bzip2"},
      {std::string("BZh9\x17\x72\x45\x38\x50\x90\0\0\0\0", 14), "bzip2"},
      {std::string("\xfd\x37\x7a\x58\x5a\0\0\x04", 8), "xz"},
  };
  for (const auto& [bemenet, tomorito] : esetek) {
    tabla t;
    EXPECT_EQ(csv_szovegbol_beolvas(bemenet, ',', "f\x01.gz", t, beallitasok{}),
              tomoritett("f\\x01.gz", tomorito))
        << bemenet;
  }
}

TEST(CsvOlvaso, ReadsTextsThatOnlyResembleAMagic) {
  // Each is a header of two fields and one record, so two columns and one row prove it was read as
  // CSV. For bzip2 "BZh" and a digit from 1 to 9 are not enough: "BZh1,x" and "BZh9_darab,x" are
  // still text.
  const std::vector<std::string> esetek = {
      "\x1f\x8c,x\n1,2\n",
      "\x8b\x1f,x\n1,2\n",
      "\x1f,x\n1,2\n",
      "\x28\xb5\x2f\xfe,x\n1,2\n",
      "\x28\xb5\x2f,x\n1,2\n",
      "BZh,x\n1,2\n",
      "BZh0,x\n1,2\n",
      "BZhx,x\n1,2\n",
      "BZh1,x\n1,2\n",
      "BZh9_darab,x\n1,2\n",
      "bzh9,x\n1,2\n",
      "\xfd\x37\x7a\x58\x5a\x01,x\n1,2\n",
      "\xfd\x37\x7a\x58\x5a,x\n1,2\n",
      // The magic counts only at the very start.
      "\xef\xbb\xbf\x1f\x8b,x\n1,2\n",
      "a,b\n\x1f\x8b,x\n",
  };
  for (const std::string& bemenet : esetek) {
    tabla t;
    ASSERT_EQ(csv_szovegbol_beolvas(bemenet, ',', "f", t, beallitasok{}), std::nullopt) << bemenet;
    EXPECT_EQ(t.oszlopok.size(), 2u) << bemenet;
    EXPECT_EQ(sorok_szama(t.sorok), 1u) << bemenet;
  }
}

TEST(CsvOlvaso, AFileIsNamedByItsPathInEveryMessage) {
  segito::mappa m;
  // On disk the name holds a real tab; `neve` is the same path as messages show it, with a
  // backslash and a t.
  const std::string ut = (m / "a\tb.csv").string();
  const std::string neve = (m / "a\\tb.csv").string();
  tabla t;
  // Must come before the first write to `ut`, as it needs the path not to exist yet. A folder
  // gives the same message.
  EXPECT_EQ(csv_fajlt_beolvas(ut, ',', t, beallitasok{}), "Hibas fajlnev: \"" + neve + "\"!");
  EXPECT_EQ(csv_fajlt_beolvas(m.ut.string(), ',', t, beallitasok{}),
            "Hibas fajlnev: \"" + m.ut.string() + "\"!");
  segito::kiir(ut, "a,b\n1\n");
  EXPECT_EQ(csv_fajlt_beolvas(ut, ',', t, beallitasok{}),
            "Hibas mezoszam a(z) \"" + neve + "\" fajl 2. soraban: 1 mezo, a fejlecben 2!");
  // The text behind the magic still has the wrong field count, so this also shows that the
  // compressor is reported first.
  segito::kiir(ut, std::string("\x28\xb5\x2f\xfd", 4) + "a,b\n1\n");
  EXPECT_EQ(csv_fajlt_beolvas(ut, ',', t, beallitasok{}), tomoritett(neve, "zstd"));
  segito::kiir(ut, "a\tb\n1\t2\n");
  ASSERT_EQ(csv_fajlt_beolvas(ut, '\t', t, beallitasok{}), std::nullopt);
  // The table keeps the path as given, with its real tab; only messages escape it. `t` also went
  // through the failed reads above, and nothing of them may remain in it.
  EXPECT_EQ(t.nev, ut);
  EXPECT_EQ(t.oszlopok, (lista{"a", "b"}));
  EXPECT_EQ(cellai(t), (std::vector<lista>{{"1", "2"}}));
}

// Standard input in place of a file, for as long as the object lives.
struct bemenetkent {
  // A duplicate of the former standard input, owned by the object until the destructor puts it
  // back.
  int regi;
  // The duplicate is made in the initializer, before the body replaces descriptor 0. Only the
  // descriptor is switched, not bytes a stream may have buffered already. The file stays open
  // through descriptor 0 once `fd` is closed.
  explicit bemenetkent(const std::string& ut) : regi(::dup(STDIN_FILENO)) {
    const int fd = ::open(ut.c_str(), O_RDONLY);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
  }
  // Restores first and closes after, as the duplicate is the only way back. Objects alive at once
  // must end in reverse order.
  ~bemenetkent() {
    ::dup2(regi, STDIN_FILENO);
    ::close(regi);
  }
};

TEST(CsvOlvaso, StandardInputIsLookedOverForAMagicToo) {
  segito::mappa m;
  // As CSV this would fail on its field count, one field in the header and two on the next line,
  // so the xz message shows that the magic was looked for first.
  segito::kiir(m / "a.csv.xz", std::string("\xfd\x37\x7a\x58\x5a\0\0\x04\xe6\n,\n", 12));
  tabla t;
  {
    // The inner block ends this redirection before the next one begins.
    const bemenetkent b((m / "a.csv.xz").string());
    EXPECT_EQ(csv_fajlt_beolvas("-", ',', t, beallitasok{}), tomoritett("-", "xz"));
  }
  segito::kiir(m / "a.csv", "k\nx\n");
  const bemenetkent b((m / "a.csv").string());
  // The text is shorter than the xz magic, and its row must still arrive: bytes taken from a
  // stream for the look cannot be lost to the reading.
  ASSERT_EQ(csv_fajlt_beolvas("-", ',', t, beallitasok{}), std::nullopt);
  EXPECT_EQ(cellai(t), (std::vector<lista>{{"x"}}));
}

}  // namespace
