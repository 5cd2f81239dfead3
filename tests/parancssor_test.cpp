/*
 * Feeds argument lists to the command line parser and compares the value it returns, field by
 * field, with tables of expected results. Each test walks its own table: olvas turns a row's
 * strings into an argv, calls parancssort_olvas, and the checks name the arguments when they fail.
 * The environment test adds a second step, in which kornyezetbol_kiegeszit completes the value
 * already parsed. Messages of wrong calls are compared in full, so rewording one in the parser
 * means changing its rows here.
 */
#include "parancssor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "alap/memoriakeret.h"

namespace {

using lista = std::vector<std::string>;

// Builds what main would receive: a program name first, then the arguments, then a null pointer
// that the count leaves out. Two arguments give a count of 3 and four pointers. The pointers
// borrow from argumentumok, which outlives the call to the parser.
parancs olvas(const lista& argumentumok) {
  std::vector<const char*> argv{"tablajoin"};
  for (const std::string& a : argumentumok) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return parancssort_olvas(static_cast<int>(argumentumok.size()) + 1, argv.data());
}

// One call and the fields it must produce. A row leaves the fields of the other form at their
// empty values, so the test also proves that a table file call fills in no CSV files and that a
// CSV call sets no bemenet.
struct eset {
  lista argumentumok;
  parancs_fajta fajta;
  std::string bemenet;  // the table file
  lista fajlok;         // the CSV files
  // Zero when the call names no delimiter, which keeps that apart from a comma asked for with -d.
  char hatarolo;
  std::string kimenet;
  std::string uzenet;  // a wrong call's message
};

// Every form, every spelling of an option, and where an argument stops being an option.
TEST(Parancssor, ReadsEachFormIntoItsValue) {
  using enum parancs_fajta;
  // The two tab rows differ: "-d\\t" passes a backslash and a letter t, which the parser turns
  // into a tab, while "--delimiter=\t" passes the tab itself. Both must end as the same character.
  // In the CSV rows without an output option kimenet is "-".
  const std::vector<eset> esetek = {
      {{"be.txt", "ki.txt"}, tablafajl, "be.txt", {}, 0, "ki.txt", ""},
      // With two arguments both are paths, whatever they look like.
      {{"--csv", "a.csv"}, tablafajl, "--csv", {}, 0, "a.csv", ""},
      {{"--help", "--version"}, tablafajl, "--help", {}, 0, "--version", ""},
      {{"-", "-"}, tablafajl, "-", {}, 0, "-", ""},
      {{"--csv", "a.csv", "b.csv"}, csv, "", {"a.csv", "b.csv"}, 0, "-", ""},
      {{"--csv", "--", "a.csv"}, csv, "", {"a.csv"}, 0, "-", ""},
      {{"--csv", "-o", "ki.csv", "a.csv"}, csv, "", {"a.csv"}, 0, "ki.csv", ""},
      {{"--csv", "a.csv", "-oki.csv"}, csv, "", {"a.csv"}, 0, "ki.csv", ""},
      {{"--csv", "--output=ki.csv", "a.csv"}, csv, "", {"a.csv"}, 0, "ki.csv", ""},
      {{"--csv", "a.csv", "--output", "ki.csv", "b.csv"},
       csv,
       "",
       {"a.csv", "b.csv"},
       0,
       "ki.csv",
       ""},
      // A later option replaces an earlier one; an empty value is a value.
      {{"--csv", "-o", "x", "-o", "y", "a.csv"}, csv, "", {"a.csv"}, 0, "y", ""},
      {{"--csv", "--output=", "a.csv"}, csv, "", {"a.csv"}, 0, "", ""},
      {{"--csv", "-d", ";", "a.csv"}, csv, "", {"a.csv"}, ';', "-", ""},
      {{"--csv", "-d\\t", "a.csv"}, csv, "", {"a.csv"}, '\t', "-", ""},
      {{"--csv", "--delimiter=\t", "a.csv"}, csv, "", {"a.csv"}, '\t', "-", ""},
      {{"--csv", "a.csv", "--delimiter", "|", "-d", ","}, csv, "", {"a.csv"}, ',', "-", ""},
      // "-" is standard input, and after "--" even an option is a file.
      {{"--csv", "-", "b.csv"}, csv, "", {"-", "b.csv"}, 0, "-", ""},
      {{"--csv", "--", "-o", "-d"}, csv, "", {"-o", "-d"}, 0, "-", ""},
      {{"--csv", "a.csv", "a.csv"}, csv, "", {"a.csv", "a.csv"}, 0, "-", ""},
  };
  for (const eset& e : esetek) {
    const parancs p = olvas(e.argumentumok);
    const std::string hol = ::testing::PrintToString(e.argumentumok);
    // A wrong form ends the test here, as the remaining fields would only repeat the failure. The
    // parser's own message is printed too, since it tells why a call expected to pass was refused.
    ASSERT_EQ(p.fajta, e.fajta) << hol << ": " << p.uzenet;
    EXPECT_EQ(p.bemenet, e.bemenet) << hol;
    EXPECT_EQ(p.csv.fajlok, e.fajlok) << hol;
    EXPECT_EQ(p.csv.hatarolo, e.hatarolo) << hol;
    EXPECT_EQ(p.kimenet, e.kimenet) << hol;
    EXPECT_EQ(p.uzenet, "") << hol;
  }
}

// The messages quote the faulty argument with its control characters made visible: an escape byte
// comes back as the four characters \x1b, a newline as \n. How much is quoted depends on the
// option: "-xyz" is named as "-x" and "--out=ki.csv" as "--out", but "--left=1" in full.
TEST(Parancssor, WrongCallsGiveTheirMessage) {
  const std::vector<std::pair<lista, std::string>> esetek = {
      {{}, "Hianyzo parameter!"},
      {{"be.txt"}, "Hianyzo parameter!"},
      {{"-H"}, "Hianyzo parameter!"},
      {{"--help=1"}, "Hianyzo parameter!"},
      {{"be.txt", "ki.txt", "harmadik"}, "Hianyzo parameter!"},
      // The CSV form needs three arguments and `--csv` first.
      {{"a.csv", "--csv", "b.csv"}, "Hianyzo parameter!"},
      {{"--csv"}, "Hianyzo parameter!"},
      {{"--csv", "-x", "a.csv"}, "Ismeretlen kapcsolo: \"-x\"!"},
      {{"--csv", "-xyz", "a.csv"}, "Ismeretlen kapcsolo: \"-x\"!"},
      {{"--csv", "--out=ki.csv", "a.csv"}, "Ismeretlen kapcsolo: \"--out\"!"},
      {{"--csv", "--\x1b[2J", "a.csv"}, "Ismeretlen kapcsolo: \"--\\x1b[2J\"!"},
      {{"--csv", "a.csv", "-o"}, "Hianyzo ertek a(z) \"-o\" kapcsolo utan!"},
      {{"--csv", "a.csv", "--delimiter"}, "Hianyzo ertek a(z) \"--delimiter\" kapcsolo utan!"},
      {{"--csv", "-o", "ki.csv"}, "Nincs bemeneti fajl!"},
      {{"--csv", "-o", "x", "--"}, "Nincs bemeneti fajl!"},
      {{"--csv", "-", "a.csv", "-"}, "A szabvanyos bemenet (\"-\") csak egyszer szerepelhet!"},
      {{"--csv", "-d", "ab", "a.csv"}, "Hibas elvalaszto: \"ab\"!"},
      {{"--csv", "-d", "", "a.csv"}, "Hibas elvalaszto: \"\"!"},
      {{"--csv", "-d\"", "a.csv"}, "Hibas elvalaszto: \"\"\"!"},
      {{"--csv", "--delimiter=\n", "a.csv"}, "Hibas elvalaszto: \"\\n\"!"},
      {{"--csv", "-d", "\r", "a.csv"}, "Hibas elvalaszto: \"\\r\"!"},
      {{"--csv", "a.csv", "-S"}, "Hianyzo ertek a(z) \"-S\" kapcsolo utan!"},
      {{"--csv", "a.csv", "--temporary-directory"},
       "Hianyzo ertek a(z) \"--temporary-directory\" kapcsolo utan!"},
      {{"--csv", "-S", "1KB", "a.csv"}, "Hibas memoriameret: \"1KB\"!"},
      {{"--csv", "--buffer-size=", "a.csv"}, "Hibas memoriameret: \"\"!"},
      {{"--csv", "-S0", "a.csv"}, "Hibas memoriameret: \"0\"!"},
      {{"--csv", "--buffer-size", "101%", "a.csv"}, "Hibas memoriameret: \"101%\"!"},
      {{"--csv", "-S", "\x1b[2J", "a.csv"}, "Hibas memoriameret: \"\\x1b[2J\"!"},
      // Each value is checked as it comes, as -d's is: a later good one does not mend it.
      {{"--csv", "-S", "x", "-S", "1G", "a.csv"}, "Hibas memoriameret: \"x\"!"},
      {{"--csv", "--buffer", "1G", "a.csv"}, "Ismeretlen kapcsolo: \"--buffer\"!"},
      // Two kinds of join, named in the order given; the first two that differ.
      {{"--csv", "--left", "a.csv", "--semi", "b.csv"},
       "Egyszerre csak egy join fajta adhato meg: \"--left\" es \"--semi\"!"},
      {{"--csv", "--full", "--full", "--anti", "--right", "a.csv"},
       "Egyszerre csak egy join fajta adhato meg: \"--full\" es \"--anti\"!"},
      {{"--csv", "--left=1", "a.csv"}, "Ismeretlen kapcsolo: \"--left=1\"!"},
      {{"--csv", "--lef", "a.csv"}, "Ismeretlen kapcsolo: \"--lef\"!"},
      // An option of the CSV form where `--csv` is missing: the form was probably meant.
      {{"--left", "in.txt", "out.txt"}, "A(z) \"--left\" kapcsolo csak a --csv alakban ervenyes!"},
      {{"a.csv", "b.csv", "--on=id"},
       "A(z) \"--on=id\" kapcsolo csak a --csv alakban ervenyes!"},
      {{"-oki.csv", "a.csv", "b.csv"}, "A(z) \"-oki.csv\" kapcsolo csak a --csv alakban ervenyes!"},
      {{"a.csv", "--", "--left", "b.csv"}, "Hianyzo parameter!"},
      {{"a.csv", "-x", "b.csv"}, "Hianyzo parameter!"},
      {{"--csv", "--outer", "a.csv"}, "Ismeretlen kapcsolo: \"--outer\"!"},
  };
  for (const auto& [argumentumok, uzenet] : esetek) {
    const parancs p = olvas(argumentumok);
    const std::string hol = ::testing::PrintToString(argumentumok);
    EXPECT_EQ(p.fajta, parancs_fajta::hibas) << hol;
    EXPECT_EQ(p.uzenet, uzenet) << hol;
    // Nothing of a wrong call is left to act on.
    EXPECT_EQ(p.kimenet, "") << hol;
    EXPECT_TRUE(p.csv.fajlok.empty()) << hol;
    // This matters for a row such as -S x followed by -S 1G: the second value is good, yet the
    // call is wrong and must not carry a budget of 1G.
    EXPECT_EQ(p.memoria_keret, std::nullopt) << hol;
  }
}

// -S and -T in every spelling, anywhere among the files; a later one replaces an earlier one.
TEST(Parancssor, ReadsTheMemoryBudgetAndTheTemporaryFolder) {
  // The suffixes count in powers of 1024, so 64M is 64 of these and 2G is 2048 of them.
  constexpr std::uint64_t mib = std::uint64_t{1} << 20;
  const std::optional<std::uint64_t> nincs;
  // Columns: the arguments, the budget in bytes, the temporary folder. With -S 1b and then -S 3K
  // the later one counts, 3 * 1024 = 3072. The value after -T is taken as it stands, so "-T -S"
  // names a folder called -S and sets no budget. The 50% row has to ask for the machine's memory
  // at run time, as a percentage has no fixed number of bytes.
  const std::vector<std::tuple<lista, std::optional<std::uint64_t>, std::optional<std::string>>>
      esetek = {
          {{"--csv", "a.csv", "b.csv"}, nincs, std::nullopt},
          {{"--csv", "-S", "64M", "a.csv"}, 64 * mib, std::nullopt},
          {{"--csv", "a.csv", "-S64m"}, 64 * mib, std::nullopt},
          {{"--csv", "--buffer-size=2G", "a.csv"}, 2048 * mib, std::nullopt},
          {{"--csv", "a.csv", "--buffer-size", "4096", "b.csv"}, 4096, std::nullopt},
          {{"--csv", "-S", "1b", "-S", "3K", "a.csv"}, 3072, std::nullopt},
          {{"--csv", "-S", "50%", "a.csv"}, fizikai_memoria("") / 2, std::nullopt},
          {{"--csv", "-T", "/var/tmp", "a.csv"}, nincs, "/var/tmp"},
          {{"--csv", "a.csv", "-Tx y"}, nincs, "x y"},
          {{"--csv", "--temporary-directory=/nincs/ilyen", "a.csv"}, nincs, "/nincs/ilyen"},
          {{"--csv", "--temporary-directory", "d", "a.csv", "-T", "e"}, nincs, "e"},
          {{"--csv", "-T", "", "a.csv"}, nincs, ""},
          {{"--csv", "-T", "-S", "a.csv"}, nincs, "-S"},
          {{"--csv", "--", "-S", "1G"}, nincs, std::nullopt},
      };
  for (const auto& [argumentumok, memoria, mappa] : esetek) {
    const parancs p = olvas(argumentumok);
    const std::string hol = ::testing::PrintToString(argumentumok);
    ASSERT_EQ(p.fajta, parancs_fajta::csv) << hol << ": " << p.uzenet;
    EXPECT_EQ(p.memoria_keret, memoria) << hol;
    EXPECT_EQ(p.ideiglenes_mappa, mappa) << hol;
  }
}

// TABLAJOIN_MEMORIA and TMPDIR fill in what the command line left unset; empty is unset.
TEST(Parancssor, TheEnvironmentFillsInWhatTheOptionsLeftUnset) {
  // Hides the eset at the top of the file within this test. An expected value of nullopt means
  // that neither the option nor the variable set it.
  struct eset {
    lista argumentumok;
    const char* memoria;  // the variables, null for unset
    const char* mappa;
    std::optional<std::uint64_t> vart_memoria;
    std::optional<std::string> vart_mappa;
    std::string uzenet;  // empty: none
  };
  const std::optional<std::uint64_t> nincs;
  const std::optional<std::string> sehol;
  // The start shared by the messages for a bad variable; a row adds the rejected text in quotes,
  // with a tab shown as \t.
  const std::string hibas = "Hibas memoriameret a TABLAJOIN_MEMORIA valtozoban: ";
  // 10K from the variable gives 10 * 1024 = 10240 bytes. Where -S 1K meets a variable of 2K, the
  // result is 1024, and the folder given with -T likewise beats the one from the environment.
  const std::vector<eset> esetek = {
      {{"be.txt", "ki.txt"}, nullptr, nullptr, nincs, sehol, ""},
      {{"be.txt", "ki.txt"}, "", "", nincs, sehol, ""},
      {{"be.txt", "ki.txt"}, "10K", "/var/tmp", 10240, "/var/tmp", ""},
      {{"--csv", "a.csv", "b.csv"}, "1G", nullptr, std::uint64_t{1} << 30, sehol, ""},
      {{"--csv", "-S", "1K", "-T", "d", "a.csv"}, "2K", "/var/tmp", 1024, "d", ""},
      // The option wins, and leaves the variable unread.
      {{"--csv", "-S", "1K", "a.csv"}, "rossz", nullptr, 1024, sehol, ""},
      {{"be.txt", "ki.txt"}, "0", nullptr, nincs, sehol, hibas + "\"0\"!"},
      {{"--csv", "a.csv", "b.csv"}, "1\t2", nullptr, nincs, sehol, hibas + "\"1\\t2\"!"},
  };
  for (const eset& e : esetek) {
    // Not const, unlike in the other tests: the next call writes the missing settings into this
    // same value.
    parancs p = olvas(e.argumentumok);
    // A null pointer must not be appended to a string, so an unset variable is printed by a word
    // of its own.
    const std::string hol =
        ::testing::PrintToString(e.argumentumok) + " " + (e.memoria ? e.memoria : "(unset)");
    // A call without an error returns no message, which value_or turns into the empty string that
    // such rows expect.
    EXPECT_EQ(kornyezetbol_kiegeszit(p, e.memoria, e.mappa).value_or(""), e.uzenet) << hol;
    // After an error the two settings are not compared, so what these rows hold for them has no
    // effect.
    if (!e.uzenet.empty()) continue;
    EXPECT_EQ(p.memoria_keret, e.vart_memoria) << hol;
    EXPECT_EQ(p.ideiglenes_mappa, e.vart_mappa) << hol;
  }
}

TEST(Parancssor, AKindOfJoinIsAnOptionAnywhereAmongTheOthers) {
  struct fajtas {
    lista argumentumok;
    join_fajta fajta;
    lista fajlok;
  };
  const std::vector<fajtas> esetek = {
      {{"--csv", "a.csv", "b.csv"}, join_fajta::belso, {"a.csv", "b.csv"}},
      {{"--csv", "--left", "a.csv", "b.csv"}, join_fajta::bal, {"a.csv", "b.csv"}},
      {{"--csv", "a.csv", "--right", "b.csv"}, join_fajta::jobb, {"a.csv", "b.csv"}},
      {{"--csv", "a.csv", "b.csv", "--full"}, join_fajta::teljes, {"a.csv", "b.csv"}},
      {{"--csv", "--semi", "-o", "x", "a.csv"}, join_fajta::felig, {"a.csv"}},
      // The same kind twice is that kind.
      {{"--csv", "--anti", "a.csv", "--anti"}, join_fajta::anti, {"a.csv"}},
      // After "--" a kind's name is a file.
      {{"--csv", "--left", "--", "--right", "a.csv"}, join_fajta::bal, {"--right", "a.csv"}},
  };
  for (const fajtas& e : esetek) {
    const parancs p = olvas(e.argumentumok);
    const std::string hol = ::testing::PrintToString(e.argumentumok);
    ASSERT_EQ(p.fajta, parancs_fajta::csv) << hol << ": " << p.uzenet;
    EXPECT_EQ(p.csv.fajta, e.fajta) << hol;
    EXPECT_EQ(p.csv.fajlok, e.fajlok) << hol;
  }
}

// -j and --on in every spelling, each occurrence a list of its own; --input-order, -e and
// --parallel beside them.
TEST(Parancssor, ReadsChosenKeysAndTheOtherSwitchesOfTheResult) {
  using kl = std::vector<kulcslista>;
  // Again hides the outer eset. kulcsok has one list per occurrence of -j or --on, and each list
  // holds pairs of column names. For hianyzo and szalak, nullopt means that the option was not
  // given, which differs from -e with an empty text.
  struct eset {
    lista argumentumok;
    kl kulcsok;
    bool bemeneti_sorrend;
    std::optional<std::string> hianyzo;
    std::optional<std::size_t> szalak;
  };
  // "code=country,year" is one list of two pairs, and a name without "=" is paired with itself, so
  // year becomes {year, year}. Two --on options make two lists instead of replacing each other,
  // unlike --parallel, -e and --missing, where the last one counts. A thread count too large for
  // std::size_t is not refused but becomes the largest value of that type.
  const std::vector<eset> esetek = {
      {{"--csv", "a.csv", "b.csv"}, {}, false, std::nullopt, std::nullopt},
      {{"--csv", "-j", "id", "a.csv", "b.csv"}, {{{"id", "id"}}}, false, std::nullopt, std::nullopt},
      {{"--csv", "a.csv", "-jcode=country,year", "b.csv"},
       {{{"code", "country"}, {"year", "year"}}},
       false,
       std::nullopt,
       std::nullopt},
      {{"--csv", "--on=a=b", "--on", "c", "a.csv", "b.csv", "c.csv"},
       {{{"a", "b"}}, {{"c", "c"}}},
       false,
       std::nullopt,
       std::nullopt},
      // A key is cut at its first "=", and nothing of a name is stripped.
      {{"--csv", "--on", "x=y=z, w", "a.csv", "b.csv"},
       {{{"x", "y=z"}, {" w", " w"}}},
       false,
       std::nullopt,
       std::nullopt},
      // One list for every step is one list, however many files follow.
      {{"--csv", "--on=k", "a", "b", "c", "d"}, {{{"k", "k"}}}, false, std::nullopt, std::nullopt},
      {{"--csv", "--input-order", "-e", "", "a.csv"}, {}, true, "", std::nullopt},
      {{"--csv", "a.csv", "--missing=N/A", "-eNA"}, {}, false, "NA", std::nullopt},
      {{"--csv", "--parallel=3", "a.csv"}, {}, false, std::nullopt, 3},
      {{"--csv", "--parallel", "1", "--parallel", "99999999999999999999999", "a.csv"},
       {},
       false,
       std::nullopt,
       std::numeric_limits<std::size_t>::max()},
  };
  for (const eset& e : esetek) {
    const parancs p = olvas(e.argumentumok);
    const std::string hol = ::testing::PrintToString(e.argumentumok);
    ASSERT_EQ(p.fajta, parancs_fajta::csv) << hol << ": " << p.uzenet;
    EXPECT_EQ(p.csv.kulcsok, e.kulcsok) << hol;
    EXPECT_EQ(p.csv.bemeneti_sorrend, e.bemeneti_sorrend) << hol;
    EXPECT_EQ(p.csv.hianyzo, e.hianyzo) << hol;
    EXPECT_EQ(p.szalak, e.szalak) << hol;
  }
}

TEST(Parancssor, WrongKeysAndThreadCountsAreWrongCalls) {
  // A list is split at its commas, and each piece needs a name on both sides of its "=". Repeats
  // are looked for on each side separately: "a=x,b=x" fails for x on the right, "a=x,a=y" for a on
  // the left. As n files are joined in n - 1 steps, four files accept 1 or 3 lists and two files
  // just 1, so two lists are wrong for both. "--parallel -1" takes -1 as its value, and so reports
  // a bad number, not an unknown option.
  const std::vector<std::pair<lista, std::string>> esetek = {
      {{"--csv", "--on=", "a.csv", "b.csv"}, "Hibas kulcslista: \"\"!"},
      {{"--csv", "-j", "a,,b", "a.csv", "b.csv"}, "Hibas kulcslista: \"a,,b\"!"},
      {{"--csv", "-j", "a,", "a.csv", "b.csv"}, "Hibas kulcslista: \"a,\"!"},
      {{"--csv", "-j", "=b", "a.csv", "b.csv"}, "Hibas kulcslista: \"=b\"!"},
      {{"--csv", "-j", "a=", "a.csv", "b.csv"}, "Hibas kulcslista: \"a=\"!"},
      {{"--csv", "-j", "a,a", "a.csv", "b.csv"},
       "Ketszer szerepel a(z) \"a\" oszlop a(z) \"a,a\" kulcslistaban!"},
      {{"--csv", "-j", "a=x,b=x", "a.csv", "b.csv"},
       "Ketszer szerepel a(z) \"x\" oszlop a(z) \"a=x,b=x\" kulcslistaban!"},
      {{"--csv", "-j", "a=x,a=y", "a.csv", "b.csv"},
       "Ketszer szerepel a(z) \"a\" oszlop a(z) \"a=x,a=y\" kulcslistaban!"},
      // Once for every step, or once per step: nothing in between, nothing more.
      {{"--csv", "-j", "a", "-j", "b", "a.csv", "b.csv"},
       "Kulcslistabol (-j, --on) 1 kell a(z) 2 fajlhoz, nem 2!"},
      {{"--csv", "-j", "a", "-j", "b", "a.csv", "b.csv", "c.csv", "d.csv"},
       "Kulcslistabol (-j, --on) 1 vagy 3 kell a(z) 4 fajlhoz, nem 2!"},
      {{"--csv", "a.csv", "--on"}, "Hianyzo ertek a(z) \"--on\" kapcsolo utan!"},
      {{"--csv", "a.csv", "-e"}, "Hianyzo ertek a(z) \"-e\" kapcsolo utan!"},
      {{"--csv", "--parallel=0", "a.csv"}, "Hibas --parallel ertek: \"0\" (1-tol egesz szam kell)!"},
      {{"--csv", "--parallel", "-1", "a.csv"}, "Hibas --parallel ertek: \"-1\" (1-tol egesz szam kell)!"},
      {{"--csv", "--parallel=3x", "a.csv"}, "Hibas --parallel ertek: \"3x\" (1-tol egesz szam kell)!"},
      {{"--csv", "--parallel=", "a.csv"}, "Hibas --parallel ertek: \"\" (1-tol egesz szam kell)!"},
      {{"--csv", "--input-order=1", "a.csv"}, "Ismeretlen kapcsolo: \"--input-order=1\"!"},
      {{"--csv", "--input", "a.csv"}, "Ismeretlen kapcsolo: \"--input\"!"},
      {{"--csv", "-k", "id", "a.csv"}, "Ismeretlen kapcsolo: \"-k\"!"},
      // The first error is told, though the rest of the line is read.
      {{"--csv", "--inner", "a.csv", "-d", "ab", "b.csv"}, "Ismeretlen kapcsolo: \"--inner\"!"},
  };
  for (const auto& [argumentumok, uzenet] : esetek) {
    const parancs p = olvas(argumentumok);
    const std::string hol = ::testing::PrintToString(argumentumok);
    EXPECT_EQ(p.fajta, parancs_fajta::hibas) << hol;
    EXPECT_EQ(p.uzenet, uzenet) << hol;
  }
}

// Where a wrong call's result would have gone, which decides where its message goes.
TEST(Parancssor, AWrongCallOfTheCsvFormKeepsWhereItsOutputWouldGo) {
  // The second row shows that parsing goes on after an error: --inner is wrong, yet the -o that
  // follows it still decides the place. In the third the last -o lacks a value and the earlier
  // r.csv stands. A lone --csv does not count as the CSV form, so it has no place to keep.
  const std::vector<std::pair<lista, std::optional<std::string>>> esetek = {
      {{"--csv", "--inner", "a.csv", "b.csv"}, "-"},
      {{"--csv", "--inner", "a.csv", "b.csv", "-o", "r.csv"}, "r.csv"},
      {{"--csv", "-o", "r.csv", "a.csv", "-o"}, "r.csv"},
      {{"--csv"}, std::nullopt},
      {{"be.txt", "ki.txt", "harom"}, std::nullopt},
  };
  for (const auto& [argumentumok, kimenete] : esetek) {
    const parancs p = olvas(argumentumok);
    EXPECT_EQ(p.fajta, parancs_fajta::hibas) << ::testing::PrintToString(argumentumok);
    // Kept in a field apart from kimenet, which a wrong call must leave empty.
    EXPECT_EQ(p.hibas_kimenete, kimenete) << ::testing::PrintToString(argumentumok);
  }
}

// These texts arrive in uzenet, the field that also carries the message of a wrong call, so a
// caller has to look at fajta to tell them apart. Both options are given as the only argument;
// with a second one beside them they would be read as paths.
TEST(Parancssor, HelpAndVersionAreTheirTextsAlone) {
  for (const std::string opcio : {"--help", "-h"}) {
    const parancs p = olvas({opcio});
    EXPECT_EQ(p.fajta, parancs_fajta::szoveg);
    // Only the first and last lines of the help are fixed here, so its middle can change without
    // touching the test.
    EXPECT_TRUE(p.uzenet.starts_with("Hasznalat: tablajoin BEMENET KIMENET\n")) << opcio;
    EXPECT_TRUE(p.uzenet.ends_with("(telepites elott: man ./doc/tablajoin.1)\n")) << opcio;
  }
  const parancs v = olvas({"--version"});
  EXPECT_EQ(v.fajta, parancs_fajta::szoveg);
  EXPECT_TRUE(v.uzenet.starts_with("tablajoin ") && v.uzenet.ends_with("\n")) << v.uzenet;
  // The first newline is also the last character, so the version text is exactly one line.
  EXPECT_EQ(v.uzenet.find('\n'), v.uzenet.size() - 1);
}

}  // namespace
