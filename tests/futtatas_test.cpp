/*
 * Tests whole runs of the program, from a table file to the file with the join's result appended.
 * The first groups start it with arguments in a test's own directory and check exit code, message,
 * output bytes and the names left there, so that a stray or half-written file shows. The later
 * ones call the run in memory, where limits, thread counts and piece sizes can be set directly.
 * The random tests at the end compare runs with the plain join folded over the same tables, and
 * with a run on one thread.
 */
#include "futtatas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "alap/szalak.h"
#include "join/lancolas.h"
#include "join/muveletek.h"
#include "join/osszekapcsolas.h"
#include "join/szukites.h"
#include "referencia.h"
#include "segito.h"
#include "tablafajl/iro.h"
#include "tablafajl/olvaso.h"

namespace {

namespace fs = std::filesystem;
using segito::beolvas;
using segito::futtat;
using segito::kiir;
using segito::mappa;

// The shared column is k. Only key 1 is on both sides, so p pairs with m and with n, while q (key
// 2) and o (key 3) drop out.
const std::string pelda = "join(A, B)\n\nA(x, k)\np, 1\nq, 2\n\nB(k, a)\n1, m\n1, n\n3, o\n";
// The run writes its input back in its own form: CRLF line ends, no space after the commas of the
// join list and the rows, though headers keep theirs. The result's columns come in name order, a,
// k, x, whatever table they are from.
const std::string pelda_kimenete =
    "join(A,B)\r\n\r\nA(x, k)\r\np,1\r\nq,2\r\n\r\nB(k, a)\r\n1,m\r\n1,n\r\n3,o\r\n\r\n"
    "result(a, k, x)\r\nm,1,p\r\nn,1,p\r\n";

TEST(Futtatas, WrongArgumentCountExitsTwoAndTouchesNothing) {
  mappa m;
  kiir(m / "be.txt", pelda);
  // No argument, one and three: both sides of the only accepted count, two.
  for (const std::vector<std::string>& argumentumok :
       {std::vector<std::string>{}, {"be.txt"}, {"be.txt", "ki.txt", "harmadik"}}) {
    const segito::futas f = futtat(argumentumok, m);
    EXPECT_EQ(f.kod, 2);
    EXPECT_EQ(f.kimenet, "Hianyzo parameter!");
    EXPECT_EQ(f.hibak, "");
    EXPECT_EQ(m.nevek(), std::vector<std::string>{"be.txt"});
  }
}

TEST(Futtatas, UnreadableInputIsAWrongFileName) {
  mappa m;
  fs::create_directory(m / "mappa");
  // A missing file, a directory with and without its slash, and an empty path. The loop variable
  // is a std::string, not a literal's pointer, so that the expected message can be joined with +.
  for (const std::string be : {"nincs.txt", "mappa", "mappa/", ""}) {
    kiir(m / "ki.txt", "old");
    const segito::futas f = futtat({be, "ki.txt"}, m);
    EXPECT_EQ(f.kod, 1) << be;
    EXPECT_EQ(f.kimenet, "Hibas fajlnev: \"" + be + "\"!") << be;
    EXPECT_EQ(f.hibak, "");
    EXPECT_EQ(beolvas(m / "ki.txt"), "old");
  }
  // Root may read a file whatever its permission bits, so as root this case would succeed and the
  // check would fail.
  if (::geteuid() != 0) {
    kiir(m / "zart.txt", pelda);
    fs::permissions(m / "zart.txt", fs::perms::none);
    EXPECT_EQ(futtat({"zart.txt", "ki.txt"}, m).kimenet, "Hibas fajlnev: \"zart.txt\"!");
  }
}

// Passes only if the input is read in full before its name gets the new content; truncating the
// file first would lose the tables.
TEST(Futtatas, OutputMayBeTheInput) {
  mappa m;
  kiir(m / "be.txt", pelda);
  const segito::futas f = futtat({"be.txt", "be.txt"}, m);
  EXPECT_EQ(f.kod, 0);
  EXPECT_EQ(f.kimenet, "Kesz!");
  EXPECT_EQ(beolvas(m / "be.txt"), pelda_kimenete);
  EXPECT_EQ(m.nevek(), std::vector<std::string>{"be.txt"});
}

TEST(Futtatas, OutputThatCannotBeCreatedFailsAndCreatesNothing) {
  mappa m;
  kiir(m / "be.txt", pelda);
  fs::create_directory(m / "mappa");
  // The message names the cause where the system names one.
  const std::vector<std::pair<std::string, std::string>> esetek = {
      {"nincs/ki.txt", "A kimeneti fajl nem hozhato letre: nincs ilyen mappa!"},
      {"mappa", "A kimeneti fajl nem hozhato letre: az utvonal egy mappa!"},
      {"mappa/", "A kimeneti fajl nem hozhato letre: az utvonal egy mappa!"},
      {"be.txt/ki.txt", "A kimeneti fajl nem hozhato letre: nincs ilyen mappa!"},
      {"", "A kimeneti fajl nem hozhato letre!"},
  };
  // The two names left are be.txt and the directory. A temporary file put beside the target or
  // inside the directory would break one of the last two checks.
  for (const auto& [ki, uzenet] : esetek) {
    const segito::futas f = futtat({"be.txt", ki}, m);
    EXPECT_EQ(f.kod, 1) << ki;
    EXPECT_EQ(f.kimenet, uzenet) << ki;
    EXPECT_TRUE(fs::is_empty(m / "mappa"));
    EXPECT_EQ(m.nevek().size(), 2u);
  }
}

TEST(Futtatas, FailingRunsLeaveTheOldOutputByteForByte) {
  // Each case fails at a different stage. In the second the short row lacks x, the shared column,
  // so the join itself fails; in the third the shared k is there, and the missing x is noticed
  // only when the result's row is built.
  const std::vector<std::pair<std::string, std::string>> esetek = {
      {"join(A, C)\n\nA(x)\n1\n", "Nincs \"C\" nevu tabla!"},
      {"join(A, B)\n\nA(k, x)\n1\n\nB(x)\n1\n", "Tul rovid sor a bemeneti fajl 4. soraban (\"A\" tabla)!"},
      {"join(A, B)\n\nA(k, x)\n1\n\nB(k)\n1\n",
       "Tul rovid sor a join eredmenyeben (a bemeneti fajl 4. sorabol, \"A\" tabla)!"},
      {"join A\n", "Hibas join lista a(z) 1. sorban: nincs \"(\"!"},
  };
  for (const auto& [bemenet, uzenet] : esetek) {
    mappa m;
    kiir(m / "be.txt", bemenet);
    // The CRLF and the missing final line end would show any rewriting of the old content, even
    // one that keeps its words.
    kiir(m / "ki.txt", "old\r\nbytes");
    const segito::futas f = futtat({"be.txt", "ki.txt"}, m);
    EXPECT_EQ(f.kod, 1);
    EXPECT_EQ(f.kimenet, uzenet);
    EXPECT_EQ(f.hibak, "");
    EXPECT_EQ(beolvas(m / "ki.txt"), "old\r\nbytes");
    EXPECT_EQ(m.nevek().size(), 2u) << "a temporary file was left behind";
  }
}

TEST(Futtatas, ReplacedOutputKeepsItsModeAndANewOneGetsTheUmask) {
  mappa m;
  kiir(m / "be.txt", pelda);
  kiir(m / "regi.txt", "old");
  ::chmod((m / "regi.txt").c_str(), 0640);
  // Under umask 077 a newly created file could not have the group's read bit, so 0640 afterwards
  // must come from the old file.
  ASSERT_EQ(futtat({"be.txt", "regi.txt"}, m, "umask 077 && ").kod, 0);
  // A new file starts from 0666, and 0666 without the bits of 027 is 0640.
  ASSERT_EQ(futtat({"be.txt", "uj.txt"}, m, "umask 027 && ").kod, 0);
  struct stat regi {}, uj {};
  ::stat((m / "regi.txt").c_str(), &regi);
  ::stat((m / "uj.txt").c_str(), &uj);
  EXPECT_EQ(regi.st_mode & 07777, 0640u);
  EXPECT_EQ(uj.st_mode & 07777, 0640u);
  EXPECT_EQ(beolvas(m / "regi.txt"), pelda_kimenete);

  // Changing a file's owner clears these bits, so they survive only when the mode comes last.
  kiir(m / "kulonleges.txt", "old");
  ::chmod((m / "kulonleges.txt").c_str(), 06755);
  ASSERT_EQ(futtat({"be.txt", "kulonleges.txt"}, m).kod, 0);
  struct stat kulonleges {};
  ::stat((m / "kulonleges.txt").c_str(), &kulonleges);
  // The mask 07777 keeps the set-user and set-group bits (06000) in the comparison; 0777 would
  // hide their loss.
  EXPECT_EQ(kulonleges.st_mode & 07777, 06755u);
}

TEST(Futtatas, SymbolicLinkAtTheOutputIsFollowed) {
  mappa m;
  kiir(m / "be.txt", pelda);
  fs::create_directory(m / "cel");
  kiir(m / "cel" / "valodi.txt", "old");
  fs::create_symlink("cel/valodi.txt", m / "link.txt");
  // This link dangles: its target does not exist until the run creates it. Relative targets are
  // resolved from the link's own directory.
  fs::create_symlink("cel/uj.txt", m / "fuggo.txt");
  ASSERT_EQ(futtat({"be.txt", "link.txt"}, m).kod, 0);
  ASSERT_EQ(futtat({"be.txt", "fuggo.txt"}, m).kod, 0);
  // Renaming a finished file over the link's name would leave a regular file here and the old text
  // in the target.
  EXPECT_TRUE(fs::is_symlink(m / "link.txt"));
  EXPECT_EQ(beolvas(m / "cel" / "valodi.txt"), pelda_kimenete);
  EXPECT_EQ(beolvas(m / "cel" / "uj.txt"), pelda_kimenete);
}

TEST(Futtatas, ARunInMemoryGivesTheSameBytesAsTheFileRun) {
  std::string ki;
  const futas_eredmeny e = memoriaban_futtat(pelda, ki);
  EXPECT_EQ(e.kod, 0);
  EXPECT_EQ(e.uzenet, "Kesz!");
  EXPECT_EQ(ki, pelda_kimenete);
}

TEST(Futtatas, TooManyRowsForARowNumberFailBeforeTheJoin) {
  // Every row has the same key, so each join is a full product and row counts simply multiply.
  const auto tabla = [](const std::string& nev, int sorok) {
    std::string t = "\n" + nev + "(k)\n";
    for (int i = 0; i < sorok; ++i) t += "1\n";
    return t;
  };
  // After eight tables a chain becomes a table, here of 2^8 rows, before its next join.
  const std::string kilenc = "join(T,T,T,T,T,T,T,T,T)\n" + tabla("T", 2);
  struct eset {
    std::string bemenet;
    std::size_t korlat;
    std::string uzenet;
    int eredmeny_sorai;  // on success, all of them "1"
  };
  // A count equal to the limit passes, one above it fails. Four rows by four give 16 under a limit
  // of 4, since the last join's rows need no number. Nine tables of two rows reach 256 before the
  // last join, which fits 256 but not 255, and end at 512.
  const std::vector<eset> esetek = {
      {"join(A, B\tx)\n" + tabla("A", 1) + tabla("B\tx", 5), 4,
       "Tul sok sor a(z) \"B\\tx\" tablaban!", 0},
      {"join(A, B)\n" + tabla("A", 5) + tabla("B", 1), 4, "Tul sok sor a(z) \"A\" tablaban!", 0},
      {"join(A, B)\n" + tabla("A", 4) + tabla("B", 4), 4, "Kesz!", 16},
      {kilenc, 256, "Kesz!", 512},
      {kilenc, 255, "Tul sok sor a join eredmenyeben!", 0},
  };
  for (const eset& e : esetek) {
    beallitasok beall;
    beall.sorszam_korlat = e.korlat;
    std::string kimenet;
    const futas_eredmeny f = memoriaban_futtat(e.bemenet, kimenet, beall);
    EXPECT_EQ(f.uzenet, e.uzenet) << e.bemenet.substr(0, 25);
    EXPECT_EQ(f.kod, e.uzenet == "Kesz!" ? 0 : 1);
    // With the header in front, the ending matches only if the number of rows is exact, not merely
    // large enough.
    std::string sorok = "result(k)\r\n";
    for (int i = 0; i < e.eredmeny_sorai; ++i) sorok += "1\r\n";
    if (f.kod == 0) {
      EXPECT_TRUE(kimenet.ends_with(sorok)) << e.bemenet.substr(0, 25);
    }
  }
}

// The run drops the rows of a chain's entries that no result row uses, holds the joins of a
// chain as row numbers and streams the last one; folding the whole-table `join` over the same
// tables and ordering the outcome must give the same result, and fail exactly where it fails.
// Every other chain has only rows as long as their headers, so that the reduction runs.
TEST(Futtatas, ChainsAgreeWithTheFoldOfJoins) {
  std::mt19937 v(1216);
  int sikeres = 0, sikertelen = 0, szukult = 0;
  for (int kor = 0; kor < 4000; ++kor) {
    std::vector<tabla> tablak;
    std::vector<std::string> join_lista;
    veletlen_join_lista(v, kor, 3, 8, tablak, join_lista);
    const int db = static_cast<int>(tablak.size());
    tabla vart = tablak[0];
    bool hibas = false;
    // Stops at the first failing join, whose outcome must not be joined further.
    for (int i = 1; i < db && !hibas; ++i) {
      join_eredmeny e = join(vart, tablak[static_cast<std::size_t>(i)]);
      hibas = e.hiba.has_value();
      vart = std::move(e.eredmeny);
    }
    // Ordering can fail as well, on rows too short for the result's columns; it is skipped once a
    // join has failed.
    hibas = hibas || rendez(vart).has_value();
    std::vector<const tabla*> bejegyzesek;
    for (const tabla& t : tablak) bejegyzesek.push_back(&t);
    // Counts a chain only if some entry really lost rows and the reduction did not already find
    // the result empty.
    if (const std::optional<szukites> sz = szukit(bejegyzesek, beallitasok{}); sz && !sz->ures)
      szukult += std::any_of(sz->sorai.begin(), sz->sorai.end(),
                             [](const auto& s) { return s.has_value(); });

    std::string kimenet;
    const futas_eredmeny f = memoriaban_futtat(szovegbe_ir(join_lista, tablak, tabla{}), kimenet);
    ASSERT_EQ(f.kod, hibas ? 1 : 0) << "round " << kor << ": " << f.uzenet;
    if (hibas) {
      ++sikertelen;
      continue;
    }
    ++sikeres;
    std::vector<std::string> ujra_lista;
    std::vector<tabla> ujra;
    ASSERT_EQ(szovegbol_beolvas(kimenet, ujra_lista, ujra, beallitasok{}), std::nullopt);
    // A result without columns is not written as a table, so reading the output back gives just
    // the input tables.
    if (vart.oszlopok.empty()) {
      EXPECT_EQ(ujra.size(), tablak.size()) << "round " << kor;
    } else {
      ASSERT_EQ(ujra.size(), tablak.size() + 1) << "round " << kor;
      EXPECT_EQ(egyszeruen(ujra.back()), egyszeruen(vart)) << "round " << kor;
    }
  }
  // Lower bounds on each kind of round, so that a change to the random tables cannot leave the
  // comparison with almost nothing to compare.
  EXPECT_GT(sikeres, 300);
  EXPECT_GT(sikertelen, 30);
  EXPECT_GT(szukult, 100);  // chains whose entries lost rows, with a result to compare
}

TEST(Futtatas, ResultDoesNotDependOnTheThreadCountOrThePieces) {
  std::mt19937 v(1217);
  // One row count serves for every kind of piece, so small values put borders into the index, the
  // chain, the result and the writing at once. The message is returned too, as failing runs must
  // also agree.
  const auto futtat_igy = [](const std::string& be, std::size_t szalak, std::size_t sorai,
                             std::uint64_t korlat) {
    beallitasok b;
    b.szalak = szalak;
    b.eredmeny_darab_sorai = sorai;
    b.eredmeny_darab_korlat = korlat;
    b.iras_darab_sorai = sorai;
    b.lanc_darab_sorai = sorai;
    b.index_darab_sorai = sorai;
    std::string ki;
    const futas_eredmeny f = memoriaban_futtat(be, ki, b);
    return std::pair(f.uzenet, ki);
  };
  for (int kor = 0; kor < 400; ++kor) {
    // Few distinct keys give left rows with many matches, and now and then a product.
    const int db = 1 + static_cast<int>(v() % 4);
    std::vector<tabla> tablak;
    std::vector<std::string> join_lista;
    for (int i = 0; i < db; ++i) {
      join_lista.push_back(std::string("T").append(std::to_string(i)));
      tablak.push_back(tablava(join_lista.back(), veletlen_tabla(v, 4, 40, 20, true)));
    }
    const std::string be = szovegbe_ir(join_lista, tablak, tabla{});
    // The yardstick is one thread with pieces of 4096 rows and a bound of 4 << 20, that is 4194304
    // bytes.
    const auto vart = futtat_igy(be, 1, 4096, std::uint64_t{4} << 20);
    for (const auto& [szalak, sorai, korlat] :
         {std::tuple<std::size_t, std::size_t, std::uint64_t>{2, 1, 1}, {3, 3, 40}, {5, 7, 1 << 20}}) {
      ASSERT_EQ(futtat_igy(be, szalak, sorai, korlat), vart)
          << "round " << kor << ", " << szalak << " threads, pieces of " << sorai;
    }
  }
}

}  // namespace
