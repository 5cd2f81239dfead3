#include "csv/futtatas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segito.h"

namespace {

using lista = std::vector<std::string>;

tabla fejlec(std::string nev, lista oszlopok) {
  tabla t;
  t.nev = std::move(nev);
  t.oszlopok = std::move(oszlopok);
  return t;
}

figyelmeztetesek figyel(const std::vector<tabla>& tablak, char hatarolo = 0) {
  figyelmeztetesek figy;
  csv_fejleceket_figyel(tablak, hatarolo, figy);
  return figy;
}

std::string szelen(const std::string& fajl, const std::string& nev) {
  return "Figyelem: a(z) \"" + fajl + "\" fajl \"" + nev +
         "\" oszlopnevenek szelen szokoz vagy BOM all, ez is a nev resze!";
}

std::string hasonlo(const std::string& f1, const std::string& n1, const std::string& f2,
                    const std::string& n2) {
  return "Figyelem: a(z) \"" + f1 + "\" fajl \"" + n1 + "\" oszlopa es a(z) \"" + f2 +
         "\" fajl \"" + n2 +
         "\" oszlopa csak kis- es nagybetuben vagy szelso szokozben ternek el, ezert nem "
         "kapcsoljak ossze a fajlokat!";
}

std::string egy_mezo(const std::string& fajl, const std::string& jel) {
  return "Figyelem: a(z) \"" + fajl + "\" fajl fejlece egyetlen mezo, pedig \"" + jel +
         "\" van benne: talan -d '" + jel + "' az elvalaszto!";
}

struct eset {
  const char* mi;
  std::vector<tabla> tablak;
  char hatarolo;
  figyelmeztetesek vart;
};

TEST(CsvFuttatas, HeadersWarnOfNamesThatMayNotMeanWhatTheySay) {
  const std::vector<eset> esetek = {
      {"clean names, spaces inside, equal names",
       {fejlec("a.csv", {"id", "first name"}), fejlec("b.csv", {"id", "x"})}, 0, {}},
      {"spaces and a byte-order mark at the edges, a name of spaces",
       {fejlec("a.csv", {"k ", " v", "\xef\xbb\xbfw", "  ", "x"})}, 0,
       {szelen("a.csv", "k "), szelen("a.csv", " v"), szelen("a.csv", "\xef\xbb\xbfw"),
        szelen("a.csv", "  ")}},
      {"case across two files", {fejlec("a.csv", {"ID", "x"}), fejlec("b.csv", {"y", "id"})}, 0,
       {hasonlo("a.csv", "ID", "b.csv", "id")}},
      {"a space at the edge: both warnings",
       {fejlec("a.csv", {"id"}), fejlec("b.csv", {"x", "id "})}, 0,
       {szelen("b.csv", "id "), hasonlo("a.csv", "id", "b.csv", "id ")}},
      {"a byte-order mark and case",
       {fejlec("a.csv", {"x", "\xef\xbb\xbfKey"}), fejlec("b.csv", {"key", "y"})}, 0,
       {szelen("a.csv", "\xef\xbb\xbfKey"), hasonlo("a.csv", "\xef\xbb\xbfKey", "b.csv", "key")}},
      {"one file alone, and two forms in one file, pair nothing",
       {fejlec("a.csv", {"id", "ID"}), fejlec("b.csv", {"x"})}, 0, {}},
      {"once per pair of names, with the files where the pair was first met",
       {fejlec("a.csv", {"ID"}), fejlec("b.csv", {"id"}), fejlec("c.csv", {"id"}),
        fejlec("d.csv", {"ID", "x"})},
       0, {hasonlo("a.csv", "ID", "b.csv", "id")}},
      {"three forms: three pairs",
       {fejlec("a.csv", {"Id", "x"}), fejlec("b.csv", {"id", "y"}), fejlec("c.csv", {"ID", "z"})},
       0,
       {hasonlo("a.csv", "Id", "b.csv", "id"), hasonlo("a.csv", "Id", "c.csv", "ID"),
        hasonlo("b.csv", "id", "c.csv", "ID")}},
      {"a form met in the same file as the other, then in another",
       {fejlec("a.csv", {"id", "ID"}), fejlec("b.csv", {"ID", "y"})}, 0,
       {hasonlo("a.csv", "id", "b.csv", "ID")}},
      // Only ASCII letters fold: the bytes of other letters are names of their own.
      {"letters beyond ASCII", {fejlec("a.csv", {"\xc3\x89v"}), fejlec("b.csv", {"\xc3\xa9v"})}, 0,
       {}},
      {"names shown escaped", {fejlec("a\nb.csv", {"K\t", "x"}), fejlec("c.csv", {"k\t", "y"})}, 0,
       {hasonlo("a\\nb.csv", "K\\t", "c.csv", "k\\t")}},
  };
  for (const eset& e : esetek) EXPECT_EQ(figyel(e.tablak, e.hatarolo), e.vart) << e.mi;
}

TEST(CsvFuttatas, AOneFieldHeaderWithAnotherDelimiterNamesTheOption) {
  const std::vector<eset> esetek = {
      {"a semicolon", {fejlec("a.csv", {"k;v;w"})}, 0, {egy_mezo("a.csv", ";")}},
      {"a tab, shown as the option takes it", {fejlec("a.csv", {"k\tv"})}, 0,
       {egy_mezo("a.csv", "\\t")}},
      {"the most frequent of them", {fejlec("a.csv", {"a;b|c|d"})}, 0, {egy_mezo("a.csv", "|")}},
      {"a tie goes to the first of tab, semicolon, bar", {fejlec("a.csv", {"a|b;c"})}, 0,
       {egy_mezo("a.csv", ";")}},
      {"one field of none of them", {fejlec("a.csv", {"k,v"}), fejlec("b.csv", {"id"})}, 0, {}},
      {"two fields", {fejlec("a.csv", {"k;v", "w"})}, 0, {}},
      // A field that holds the delimiter it was read with was quoted on purpose.
      {"the delimiter given", {fejlec("a.csv", {"k;v"})}, ';', {}},
      {"the delimiter given, another in the field", {fejlec("a.csv", {"k;v|w"})}, ';',
       {egy_mezo("a.csv", "|")}},
      {"the delimiter of a .tsv name", {fejlec("a.tsv", {"k\tv"}), fejlec("b.tab", {"x\ty"})}, 0,
       {}},
  };
  for (const eset& e : esetek) EXPECT_EQ(figyel(e.tablak, e.hatarolo), e.vart) << e.mi;
}

// The warnings are looked for only when asked, come before the join's own, and change nothing
// of the output or the message, whether the run succeeds or fails.
TEST(CsvFuttatas, WarningsComeBeforeTheJoinsAndChangeNothing) {
  segito::mappa m;
  segito::kiir(m / "a.csv", "ID,k;x\n1,p\n2,q\n");
  segito::kiir(m / "b.csv", "id,y \n1,m\n");
  segito::kiir(m / "c.csv", "k\nz\n");
  struct futas {
    lista fajlok;
    std::string kimenet;
    std::size_t figyelmeztetesek;
  };
  const std::vector<futas> futasok = {
      {{"a.csv", "b.csv"}, "", 3},                    // names, then the product
      {{"a.csv", "b.csv", "a.csv"}, "", 3},           // a path named twice: told once
      {{"a.csv", "nincs.csv"}, "", 0},                // a file that cannot be read: no warning
      {{"b.csv", "c.csv"}, "nincs/ki.csv", 2},        // an output that cannot be created
  };
  for (const futas& f : futasok) {
    csv_bemenetek be;
    for (const std::string& nev : f.fajlok) be.fajlok.push_back(m / nev);
    const auto futtat = [&](figyelmeztetesek* figy) {
      std::string ki;
      kimenet_cel cel;
      if (f.kimenet.empty()) {
        cel.memoria = &ki;
      } else {
        cel.utvonal = m / f.kimenet;
      }
      const hibauzenet h = csv_futtat(be, cel, beallitasok{}, figy);
      return std::pair(h, ki);
    };
    figyelmeztetesek figy;
    const auto figyelve = futtat(&figy);
    EXPECT_EQ(figyelve, futtat(nullptr)) << f.fajlok[1];
    EXPECT_EQ(figy.size(), f.figyelmeztetesek) << f.fajlok[1];
    if (f.figyelmeztetesek == 3) {
      EXPECT_EQ(figyelve.second, "ID,id,k;x,y \n1,1,p,m\n2,1,q,m\n");
      EXPECT_EQ(figy[0], hasonlo(be.fajlok[0], "ID", be.fajlok[1], "id"));
      EXPECT_EQ(figy[1], szelen(be.fajlok[1], "y "));
      EXPECT_TRUE(figy[2].ends_with("tablanak nincs kozos oszlopa az elotte levokkel, az eredmeny "
                                    "szorzat!"))
          << figy[2];
    }
  }
  EXPECT_EQ(m.nevek().size(), 3u);
}

}  // namespace
