// The table file's reader: blocks, headers and cells byte for byte, the lines of rows, its
// messages, and the same tables whatever the threads and the ranges.
#include "tablafajl/olvaso.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "referencia.h"
#include "tablafajl/olvasas_kepe.h"
#include "segito.h"

namespace {

using lista = std::vector<std::string>;

// Each row is a list of its own length, because the header sets no limit on the cells: T() with no
// columns still expects the row {"1", "2"}.
struct vart_tabla {
  std::string nev;
  lista oszlopok;
  std::vector<lista> sorok;
};

struct olvasas_eset {
  std::string nev;
  std::string bemenet;
  lista join_lista;
  std::vector<vart_tabla> tablak;
};

// Keep the line breaks bare LFs with one at the end: crlf() rewrites them, and one case cuts off
// the last byte to get a file without its final line break.
const std::string pelda = "join(A, B)\n\nA(x, k)\np, 1\nq, 2\n\nB(k, a)\n1, m\n1, n\n3, o\n";
const std::vector<vart_tabla> pelda_tablai = {
    {"A", {"x", "k"}, {{"p", "1"}, {"q", "2"}}},
    {"B", {"k", "a"}, {{"1", "m"}, {"1", "n"}, {"3", "o"}}}};

// Expects text without CR LF: "1\r\n" would become "1\r\r\n", where the first CR belongs to the
// line's content.
std::string crlf(std::string s) {
  std::string ki;
  for (char c : s) {
    if (c == '\n') ki += '\r';
    ki += c;
  }
  return ki;
}

void ellenoriz(const std::vector<tabla>& tablak, const std::vector<vart_tabla>& vart,
               const std::string& eset) {
  // The loop indexes `tablak` by the size of `vart`, so the sizes must agree first. A failed
  // ASSERT returns from this function only; the caller goes on.
  ASSERT_EQ(tablak.size(), vart.size()) << eset;
  for (std::size_t i = 0; i < vart.size(); ++i) {
    EXPECT_EQ(tablak[i].nev, vart[i].nev) << eset;
    EXPECT_EQ(tablak[i].oszlopok, vart[i].oszlopok) << eset;
    EXPECT_EQ(egyszeruen(tablak[i]).sorok, vart[i].sorok) << eset;
  }
}

TEST(TablafajlOlvaso, ReadsBlocksHeadersAndCellsByteForByte) {
  // Two literals need care when edited. "\x1a" and "3" are separate because a hex escape would
  // take in the digit 3 as well. The case with NULs passes its length, 20 bytes, since a plain
  // literal would end at the first NUL; a change to its text must change that number too.
  const std::vector<olvasas_eset> esetek = {
      {"example", pelda, {"A", "B"}, pelda_tablai},
      {"crlf line ends", crlf(pelda), {"A", "B"}, pelda_tablai},
      {"last line without a line break", pelda.substr(0, pelda.size() - 1), {"A", "B"}, pelda_tablai},
      {"several empty lines between blocks",
       "\n\njoin(A, B)\n\n\n\nA(x, k)\np, 1\nq, 2\n\r\n\nB(k, a)\n1, m\n1, n\n3, o\n\n\n",
       {"A", "B"}, pelda_tablai},
      {"empty cells", "join(T)\n\nT(a,b,c)\n1,,2\n1,2,\n", {"T"},
       {{"T", {"a", "b", "c"}, {{"1", "", "2"}, {"1", "2", ""}}}}},
      {"cells stripped of spaces only", "j(T)\n\nT(a)\n New York \n\tx \n   \n", {"T"},
       {{"T", {"a"}, {{"New York"}, {"\tx"}, {"   "}}}}},
      {"names keep their spaces", "join( A )\n\n A (x , y )\n1\n", {"A"},
       {{" A ", {"x", "y"}, {{"1"}}}}},
      {"no columns and a space column", "join()\n\nT()\n1,2\n\nU( )\n3\n", {},
       {{"T", {}, {{"1", "2"}}}, {"U", {" "}, {{"3"}}}}},
      {"empty name", "join(A,,B)\n\n(x)\n1\n", {"A", "", "B"}, {{"", {"x"}, {{"1"}}}}},
      {"join list forms", "\xEF\xBB\xBF" "anything( A ,B)tail\n", {"A", "B"}, {}},
      {"join list of one space", "join( )", {" "}, {}},
      {"join list with nothing after (", "join(", {}, {}},
      {"join list without )", "join(A, B", {"A", "B"}, {}},
      {"join list over two lines", "join(A,\nB)\n", {"A", "\nB"}, {}},
      {"table right below the join line is ignored", "join(A)\nA(x)\n1\n", {"A"}, {}},
      {"table right below rows becomes rows", "join(A)\n\nA(x)\n1\nB(y, z)\n2\n", {"A"},
       {{"A", {"x"}, {{"1"}, {"B(y", "z)"}, {"2"}}}}},
      {"line of spaces separates nothing", "join(A)\n\nA(x)\n1\n  \nB(y)\n2\n", {"A"},
       {{"A", {"x"}, {{"1"}, {"  "}, {"B(y)"}, {"2"}}}}},
      {"header runs to the first ) before a line break", "join(A)\n\nA(x) \ny)\n1\n", {"A"},
       {{"A", {"x) \ny"}, {{"1"}}}}},
      {"header over two lines", "join(A)\n\nA(x,\n y)\n1,2\n", {"A"},
       {{"A", {"x", "\n y"}, {{"1", "2"}}}}},
      {"lone CR is an ordinary byte", "join(A)\r\n\r\nA(x)\r\n1\r2\r\r\n3\r", {"A"},
       {{"A", {"x"}, {{"1\r2\r"}, {"3\r"}}}}},
      {"0x1A ends the input", "join(A)\n\nA(x)\n1\n2\x1a" "3\n4\n", {"A"}, {{"A", {"x"}, {{"1"}, {"2"}}}}},
      {"NUL and high bytes are ordinary", std::string("join(\xE9)\n\n\xE9(\0x)\n\xFF\0,1\n", 20),
       {"\xE9"}, {{"\xE9", {std::string("\0x", 2)}, {{std::string("\xFF\0", 2), "1"}}}}},
      {"table without rows, as written for a result without matches",
       "join(A)\n\nresult(a, k, x)\n\nB(y)\n1\n", {"A"},
       {{"result", {"a", "k", "x"}, {}}, {"B", {"y"}, {{"1"}}}}},
  };
  for (const auto& e : esetek) {
    // The list starts with an entry so that a read which appended to it, instead of replacing it,
    // would fail, even where the expected list is empty.
    lista join_lista = {"old"};
    std::vector<tabla> tablak;
    ASSERT_EQ(szovegbol_beolvas(e.bemenet, join_lista, tablak, beallitasok{}), std::nullopt)
        << e.nev;
    EXPECT_EQ(join_lista, e.join_lista) << e.nev;
    ellenoriz(tablak, e.tablak, e.nev);
  }
}

TEST(TablafajlOlvaso, RowsKnowTheirInputLines) {
  lista join_lista;
  std::vector<tabla> tablak;
  ASSERT_EQ(szovegbol_beolvas(crlf("\njoin(A)\n\nA(x,\ny)\n1\n2\n\n\nB(z)\n3\n"), join_lista,
                              tablak, beallitasok{}),
            std::nullopt);
  EXPECT_EQ(sor_helye(tablak[0].sorok, 0), 6u);
  EXPECT_EQ(sor_helye(tablak[0].sorok, 1), 7u);
  EXPECT_EQ(sor_helye(tablak[1].sorok, 0), 11u);
}

TEST(TablafajlOlvaso, RejectsWhatHasNoMeaningWithTheLine) {
  const std::vector<std::pair<std::string, std::string>> esetek = {
      {"", "Ures a bemeneti fajl!"},
      {"\n\r\n\n", "Ures a bemeneti fajl!"},
      {"\x1a" "join(A)", "Ures a bemeneti fajl!"},
      {"join A, B\n\nA(x)\n1\n", "Hibas join lista a(z) 1. sorban: nincs \"(\"!"},
      {"\r\n\r\njoin\nA\n", "Hibas join lista a(z) 3. sorban: nincs \"(\"!"},
      {"\r", "Hibas join lista a(z) 1. sorban: nincs \"(\"!"},
      {"join(A)\n\nA(x)\n1\n\nA x)\n1\n", "Hibas tablafej a(z) 6. sorban: nincs \"(\"!"},
      {"join(A)\n\n\nA(x\n1\n2\n", "Hibas tablafej a(z) 4. sorban: nincs \")\"!"},
      {"join(A)\n\nA(x) \n1\n", "Hibas tablafej a(z) 3. sorban: nincs \")\"!"},
      {"join(A)\n\nA(x)\r\r\n1\n", "Hibas tablafej a(z) 3. sorban: nincs \")\"!"},
  };
  for (const auto& [bemenet, uzenet] : esetek) {
    lista join_lista = {"old"};
    // Both outputs hold something beforehand, to show that a failed read leaves them as they were.
    std::vector<tabla> tablak(1);
    EXPECT_EQ(szovegbol_beolvas(bemenet, join_lista, tablak, beallitasok{}), uzenet) << bemenet;
    EXPECT_EQ(join_lista, lista{"old"});
    EXPECT_EQ(tablak.size(), 1u);
  }
}

// Warnings are not collected here, so the pictures compare the tables, line numbers and error
// messages alone.
olvasas_kepe olvasva(const std::string& bemenet, const beallitasok& b) {
  return memoriaban_olvasva(bemenet, b, false);
}

TEST(TablafajlOlvaso, ThreadsAndRangesChangeNothingRead) {
  // With a fixed seed each run draws the same inputs. The generator carries on from round to
  // round, so repeating a failed round means drawing the earlier ones first.
  std::mt19937 v(20261216);
  std::size_t sorok = 0;
  std::size_t hibak = 0;
  for (int kor = 0; kor < 200; ++kor) {
    const std::string bemenet = veletlen_tablafajl(v);
    // One thread and a range size far above these inputs' length give the picture that the nine
    // other combinations must match.
    const olvasas_kepe egy_szal = olvasva(bemenet, segito::olvasas_darabokkal(1, 100000000));
    sorok += egy_szal.sorok;
    hibak += egy_szal.hibas;
    for (const std::size_t szalak : {2u, 3u, 8u}) {
      // The sizes run from less than a line to many lines, so cuts can fall between rows, among
      // empty lines or inside a header over several lines.
      for (const std::size_t darab : {1u, 13u, 200u}) {
        ASSERT_EQ(olvasva(bemenet, segito::olvasas_darabokkal(szalak, darab)).kep, egy_szal.kep)
            << "seed 20261216, round " << kor << ", " << szalak << " threads, ranges of " << darab;
      }
    }
  }
  // The inputs must reach both the rows and the messages.
  EXPECT_GT(sorok, 20000u);
  EXPECT_GT(hibak, 5u);
}

TEST(TablafajlOlvaso, AWrongPathIsNamedWithItsControlBytesEscaped) {
  segito::mappa m;
  lista join_lista = {"old"};
  std::vector<tabla> tablak;
  const auto hibas = [](std::string ut) { return std::string("Hibas fajlnev: \"").append(ut).append("\"!"); };
  // The line break in the name is expected as a backslash and an "n", which keeps the message on
  // one line.
  EXPECT_EQ(fajlt_beolvas((m / "nincs\n.txt").string(), join_lista, tablak, beallitasok{}),
            hibas(m.ut.string() + "/nincs\\n.txt"));
  // A directory gets the same message as a missing file.
  EXPECT_EQ(fajlt_beolvas(m.ut.string(), join_lista, tablak, beallitasok{}), hibas(m.ut.string()));
  EXPECT_EQ(join_lista, lista{"old"});
  segito::kiir(m / "be.txt", pelda);
  ASSERT_EQ(fajlt_beolvas((m / "be.txt").string(), join_lista, tablak, beallitasok{}),
            std::nullopt);
  EXPECT_EQ(join_lista, (lista{"A", "B"}));
  ellenoriz(tablak, pelda_tablai, "from a file");
}

}  // namespace
