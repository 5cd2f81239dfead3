/*
 * Checks joins over CSV input, from the warnings about headers up to the command line. The header
 * cases build tables without rows and compare the warnings with texts put together by szelen,
 * hasonlo and egy_mezo. The random tests draw small tables, give them to the join as CSV and to an
 * independent reference, either a table file run or the plain rules, and compare the two answers,
 * order included. Their generators have fixed seeds, so a failing round comes back on the next
 * run, while adding or moving a draw changes the rounds after it.
 */
#include "csv/futtatas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "csv/cellak.h"
#include "csv/iro.h"
#include "csv/olvaso.h"
#include "futtatas.h"
#include "join/osszekapcsolas.h"
#include "referencia.h"
#include "segito.h"
#include "tablafajl/olvaso.h"

namespace {

using lista = std::vector<std::string>;

// The header cases need only a name and columns, so the table stays without rows.
tabla fejlec(std::string nev, lista oszlopok) {
  tabla t;
  t.nev = std::move(nev);
  t.oszlopok = std::move(oszlopok);
  return t;
}

// A delimiter of 0 means that none was given; the .tsv and .tab cases below show that the file
// name then decides. The list starts empty, so the result holds the warnings of this one call.
figyelmeztetesek figyel(const std::vector<tabla>& tablak, char hatarolo = 0) {
  figyelmeztetesek figy;
  csv_fejleceket_figyel(tablak, hatarolo, figy);
  return figy;
}

// The message is spelled out in full, so a change of its wording must be made here too. Names go
// in as they are given: a caller with control characters in a name has to pass them already
// escaped.
std::string szelen(const std::string& fajl, const std::string& nev) {
  return "Figyelem: a(z) \"" + fajl + "\" fajl \"" + nev +
         "\" oszlopnevenek szelen szokoz vagy BOM all, ez is a nev resze!";
}

// The order of the arguments matters: the file and name met first come first in the message.
std::string hasonlo(const std::string& f1, const std::string& n1, const std::string& f2,
                    const std::string& n2) {
  return "Figyelem: a(z) \"" + f1 + "\" fajl \"" + n1 + "\" oszlopa es a(z) \"" + f2 +
         "\" fajl \"" + n2 +
         "\" oszlopa csak kis- es nagybetuben vagy szelso szokozben ternek el, ezert nem "
         "kapcsoljak ossze a fajlokat!";
}

// Here jel is the delimiter as the -d option spells it, so a tab is passed as a backslash and a t,
// not as the tab byte.
std::string egy_mezo(const std::string& fajl, const std::string& jel) {
  return "Figyelem: a(z) \"" + fajl + "\" fajl fejlece egyetlen mezo, pedig \"" + jel +
         "\" van benne: talan -d '" + jel + "' az elvalaszto!";
}

// One header check: mi is printed when the case fails, and vart is compared as a whole, so a
// missing, extra or misplaced warning fails it.
struct eset {
  const char* mi;
  std::vector<tabla> tablak;
  char hatarolo;
  figyelmeztetesek vart;
};

TEST(CsvFuttatas, HeadersWarnOfNamesThatMayNotMeanWhatTheySay) {
  // Edge warnings come before the pairs, and pairs come in the order in which their later name is
  // met. With Id, id and ID in three files, b.csv gives Id/id, then c.csv gives Id/ID and id/ID.
  // Equal names are joined on and so never pair: with id and ID in a.csv and ID in b.csv, only
  // a.csv's id is told against b.csv's ID.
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
  // The candidates are counted within the single field: a;b|c|d has one semicolon and two bars, so
  // the bar is named, while a|b;c has one of each and the semicolon wins by its place in the
  // order. The delimiter in use is left out of the count, which is why k;v|w read with a semicolon
  // names the bar.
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
  // An empty kimenet sends the result to memory, anything else is a path inside the folder. The
  // number of warnings expected also picks the runs whose output and texts are checked closely:
  // those with 3.
  struct futas {
    lista fajlok;
    std::string kimenet;
    std::size_t figyelmeztetesek;
  };
  // The three warnings are ID against id, the space after y, and the product. The last run keeps
  // two of them, the space and the product, because b.csv and c.csv have no names that differ only
  // in case.
  const std::vector<futas> futasok = {
      {{"a.csv", "b.csv"}, "", 3},                    // names, then the product
      {{"a.csv", "b.csv", "a.csv"}, "", 3},           // a path named twice: told once
      {{"a.csv", "nincs.csv"}, "", 0},                // a file that cannot be read: no warning
      {{"b.csv", "c.csv"}, "nincs/ki.csv", 2},        // an output that cannot be created
  };
  for (const futas& f : futasok) {
    csv_bemenetek be;
    for (const std::string& nev : f.fajlok) be.fajlok.push_back(m / nev);
    // Each call has its own output string, so the run with warnings and the one without can be
    // compared as pairs of message and output. When the output goes to a path, the string stays
    // empty and the message alone is compared.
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
      // ID and id are different columns, so the two rows of a.csv are each paired with the one row
      // of b.csv. Naming a.csv again adds nothing: all its columns are already there, and each row
      // finds just itself.
      EXPECT_EQ(figyelve.second, "ID,id,k;x,y \n1,1,p,m\n2,1,q,m\n");
      EXPECT_EQ(figy[0], hasonlo(be.fajlok[0], "ID", be.fajlok[1], "id"));
      EXPECT_EQ(figy[1], szelen(be.fajlok[1], "y "));
      EXPECT_TRUE(figy[2].ends_with("tablanak nincs kozos oszlopa az elotte levokkel, az eredmeny "
                                    "szorzat!"))
          << figy[2];
    }
  }
  // Only the three input files are left in the folder, so the failed runs put nothing beside them.
  EXPECT_EQ(m.nevek().size(), 3u);
}

std::string sorszammal(std::string elotag, std::size_t i) {
  elotag += std::to_string(i);
  return elotag;
}

// ---- The join run over CSV tables against the same tables in a table file ----

using veletlen_tabla = egyszeru_tabla;

// Two tables give join(T0,T1), then for each an empty line, its name with the columns in brackets,
// and its rows. Cells are written raw, without quoting, so they must not hold a comma or a line
// end.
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

using ::csvkent;
// The using-declaration above keeps the template visible beside this overload, which would
// otherwise hide it in this namespace; the call with two arguments needs it.
std::string csvkent(const veletlen_tabla& t) { return csvkent(t.oszlopok, t.sorok); }

// The result section of a table file run: its columns and rows.
egyszeru_tabla tablafajl_eredmenye(const std::string& ki) {
  egyszeru_tabla e;
  // The search runs from the end, so the last such heading is taken. The mark is 9 bytes long,
  // hence the fej + 9 below, and the 3 added to fej_vege steps over the closing bracket and its
  // line end.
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
    // An empty line is a row of one empty cell, not a row without cells.
    if (sor.empty()) cellak = {""};
    e.sorok.emplace_back(cellak.begin(), cellak.end());
    p = lf + 2;
  }
  return e;
}

TEST(CsvFuttatas, GivesTheRowsColumnsAndOrderOfTheTableFile) {
  std::mt19937 g(4180);
  const lista nevek = {"a", "b", "c", "d"};
  const lista ertekek = {"1", "2", "x\"y", "\"", "p q", "\xc3\xa9", "\t", ""};
  beallitasok kis_darabok;
  // Tables have at most 11 rows, so a small piece size lets even these results run over several
  // pieces.
  kis_darabok.eredmeny_darab_sorai = 3;
  for (int proba = 0; proba < 150; ++proba) {
    std::vector<veletlen_tabla> tablak(1 + g() % 4);
    for (veletlen_tabla& t : tablak) {
      for (std::size_t c = 1 + g() % 3; c > 0; --c) t.oszlopok.push_back(nevek[g() % nevek.size()]);
      for (std::size_t r = g() % 12; r > 0; --r) {
        lista sor;
        // A table of one column never draws the empty string, the last of the 8 values, because
        // its row would be an empty line in the table file. It draws from the first 7 instead.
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
      // The names must be those that tablafajlkent gives, so that both runs join the same tables
      // in the same order.
      join_lista.push_back(sorszammal("T", i));
      csv_tablak.emplace_back();
      ASSERT_EQ(csv_szovegbol_beolvas(csvkent(tablak[i]), ',', join_lista.back(), csv_tablak.back(),
                                      beallitasok{}),
                std::nullopt);
    }
    std::string csv_ki;
    kimenet_cel cel;
    cel.memoria = &csv_ki;
    ASSERT_EQ(osszekapcsol(join_lista, csv_tablak, cel, csv_iro{',', kimenet_puffer, std::nullopt}, kis_darabok), std::nullopt);
    tabla eredmeny;
    ASSERT_EQ(csv_szovegbol_beolvas(csv_ki, ',', "result", eredmeny, beallitasok{}), std::nullopt)
        << csv_ki;
    EXPECT_EQ(eredmeny.oszlopok, vart.oszlopok) << tablafajlkent(tablak);
    EXPECT_EQ(cellai(eredmeny), vart.sorok) << tablafajlkent(tablak);
    // Rows written field by field give the same bytes as rows straight into the buffer.
    std::string hosszan_ki;
    // The same target is pointed at a second string, so the first output stays whole for the
    // comparison.
    cel.memoria = &hosszan_ki;
    ASSERT_EQ(osszekapcsol(join_lista, csv_tablak, cel, csv_iro{',', 0, std::nullopt}, kis_darabok),
              std::nullopt);
    EXPECT_EQ(hosszan_ki, csv_ki);
  }
}

// The plain rules of a kind folded along the chain, its columns ordered, as CSV.
std::string fajta_szerint(const std::vector<veletlen_tabla>& tablak, join_fajta fajta,
                          std::size_t& hianyos_sorok) {
  // The fold goes from the left: the result so far is the left side of the next step, so three
  // files are joined as (t0, t1), then t2. Ordering is done once, after the last step.
  hianyos_tabla e = hianyosan(tablak[0]);
  for (std::size_t i = 1; i < tablak.size(); ++i)
    e = referencia_fajtaval(e, hianyosan(tablak[i]), fajta);
  referencia_rendez(e);
  // Adds one for each row with a missing value, however many it has. The caller's counter is not
  // reset, so it sums over all calls.
  for (const hianyos_sor& sor : e.sorok)
    hianyos_sorok += std::count(sor.begin(), sor.end(), std::nullopt) > 0;
  // No text is given for missing values, so they come out as empty fields.
  return csvkent(e.oszlopok, e.sorok);
}

// Random chains of two to four files (empty, repeated and quoted cells, files without rows,
// steps without a common column) joined by every kind on one thread and on four, in pieces of
// a row or two that the writing thread takes over after a row: the bytes of the plain rules.
TEST(CsvFuttatas, EveryKindGivesTheBytesOfItsRulesAlongTheChain) {
  std::mt19937 g(3301);
  const lista nevek = {"a", "b", "c", "k"};
  // The stored form's mark before the missing cell's letter is a cell like others.
  const lista ertekek = {"1", "2", "", "x,y", "\"", "p\nq", "\x1f" "0"};
  segito::mappa m;
  // These count what the random tables really covered; the checks after the loop fail if the draws
  // stop reaching the rare shapes.
  std::size_t hianyos_sorok = 0, sorok = 0, ures_fajlok = 0, szorzatok = 0;
  for (int proba = 0; proba < 250; ++proba) {
    std::vector<veletlen_tabla> tablak(2 + g() % 3);
    csv_bemenetek be;
    lista eddigi;  // the columns before
    for (std::size_t i = 0; i < tablak.size(); ++i) {
      veletlen_tabla& t = tablak[i];
      for (std::size_t c = 1 + g() % 3; c > 0; --c) t.oszlopok.push_back(nevek[g() % nevek.size()]);
      for (std::size_t r = g() % 6; r > 0; --r) {
        lista sor;
        // The first cell takes one of the first three values, 1, 2 or empty, which makes equal
        // values frequent; the others take any of the seven.
        for (std::size_t c = 0; c < t.oszlopok.size(); ++c)
          sor.push_back(ertekek[g() % (c == 0 ? 3 : ertekek.size())]);
        t.sorok.push_back(sor);
      }
      // Each round overwrites the files of the one before. A t3.csv left from a longer chain does
      // no harm, since only the paths in be.fajlok are read.
      be.fajlok.push_back(m / sorszammal("t", i).append(".csv"));
      segito::kiir(be.fajlok.back(), csvkent(t));
      ures_fajlok += t.sorok.empty();
      // A file counts as a product step when it shares no column with those before it. After
      // (a,b), a file (c) counts, and then (c,k) does not. Its own columns are added only
      // afterwards, or it would always match itself.
      szorzatok += i > 0 && std::find_first_of(eddigi.begin(), eddigi.end(), t.oszlopok.begin(),
                                               t.oszlopok.end()) == eddigi.end();
      eddigi.insert(eddigi.end(), t.oszlopok.begin(), t.oszlopok.end());
    }
    // The cast relies on the kinds being numbered from 0 to 5; a kind added after them is not
    // tested until this bound grows.
    for (int f = 0; f < 6; ++f) {
      const auto fajta = static_cast<join_fajta>(f);
      const std::string vart = fajta_szerint(tablak, fajta, hianyos_sorok);
      // Counts line ends, so the header and breaks inside quoted cells are included: 250 rounds of
      // 6 kinds give 1500 from the headers alone.
      sorok += static_cast<std::size_t>(std::count(vart.begin(), vart.end(), '\n'));
      be.fajta = fajta;
      for (const std::size_t szalak : {1, 4}) {
        beallitasok b;
        b.szalak = szalak;
        // This draws from the same generator as the tables, so adding a kind or a thread count
        // changes the tables of later rounds.
        b.lanc_darab_sorai = 1 + g() % 2;
        b.index_darab_sorai = 1;
        b.eredmeny_darab_sorai = 2;
        b.eredmeny_darab_korlat = 1;
        std::string ki;
        kimenet_cel cel;
        cel.memoria = &ki;
        ASSERT_EQ(csv_futtat(be, cel, b), std::nullopt);
        ASSERT_EQ(ki, vart) << "round " << proba << ", kind " << f << ", " << szalak;
      }
    }
  }
  EXPECT_GT(hianyos_sorok, 500u);
  EXPECT_GT(sorok, 5000u);
  EXPECT_GT(ures_fajlok, 50u);
  EXPECT_GT(szorzatok, 50u);
}

TEST(CsvFuttatas, StandardInputIsOneOfTheFiles) {
  segito::mappa m;
  segito::kiir(m / "b.csv", "k,b\n1,x\n");
  segito::kiir(m / "a.csv", "a,k\n\"p,q\",1\n");
  // The redirections belong to the command after cd, so their files are opened inside the folder,
  // and a failed cd fails the whole line. The program's path must therefore hold from inside that
  // folder too.
  const std::string parancs = "cd " + segito::idezett(m.ut) + " && " +
                              segito::idezett(TABLAJOIN_BIN) +
                              " --csv -o out.csv - b.csv < a.csv > .ki 2> .hiba";
  ASSERT_EQ(std::system(parancs.c_str()), 0);
  // The cell with a comma arrives through standard input and must be quoted again on the way out.
  EXPECT_EQ(segito::beolvas(m / "out.csv"), "a,b,k\n\"p,q\",x,1\n");
  EXPECT_EQ(segito::beolvas(m / ".ki"), "Kesz!");
  EXPECT_EQ(segito::beolvas(m / ".hiba"), "");
}

}  // namespace
