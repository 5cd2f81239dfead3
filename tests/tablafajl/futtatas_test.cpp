// The table file's run within a memory budget: the bytes, the message and the warnings of the
// run in memory, on random join lists (rows of other widths among them, which the run joins
// in memory), on 1 and 4 threads, from a file and from a pipe.
#include "tablafajl/futtatas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "referencia.h"
#include "segito.h"
#include "tablafajl/iro.h"

namespace {

struct kimenetel {
  hibauzenet uzenet;
  std::string bajtok;
  figyelmeztetesek figy;
  bool operator==(const kimenetel&) const = default;
  friend void PrintTo(const kimenetel& k, std::ostream* os) {
    *os << (k.uzenet ? *k.uzenet : "-") << ", " << k.bajtok.size() << " bytes, "
        << k.figy.size() << " warnings";
    for (const std::string& f : k.figy) *os << "\n  " << f;
  }
};

kimenetel futtatva(const std::string& ut, const beallitasok& b) {
  kimenetel k;
  kimenet_cel cel;
  cel.memoria = &k.bajtok;
  k.uzenet = tablafajlt_futtat(ut, cel, b, &k.figy);
  return k;
}

beallitasok keretben(std::size_t szalak, std::uint64_t keret, const segito::mappa& m) {
  beallitasok b;
  b.szalak = szalak;
  b.memoria_keret = keret;
  b.ideiglenes_mappa = m.ut.string();
  return b;
}

// A random join list of two to four tables as a table file: "k" and columns from a tiny set
// of names, up to 400 rows of values that repeat a few times each, spaces around some cells; in one
// round of four a row of another width; now and then a name that no table has, or a table
// outside the list.
std::string veletlen_fajl(std::mt19937& v, int kor) {
  static const char* const nevek[] = {"a", "b", "k", "A"};
  std::vector<tabla> tablak;
  std::vector<std::string> join_lista;
  const std::size_t db = 2 + v() % 3;
  for (std::size_t i = 0; i < db; ++i) {
    egyszeru_tabla e;
    // Every table has a "k", so that no step is a product of its sides.
    e.oszlopok.push_back("k");
    for (std::size_t o = v() % 3; o > 0; --o) e.oszlopok.push_back(nevek[v() % 4]);
    const std::size_t sorok = v() % 400, ertekek = 1 + sorok / 2;
    for (std::size_t r = 0; r < sorok; ++r) {
      std::vector<std::string> sor;
      for (std::size_t o = 0; o < e.oszlopok.size(); ++o)
        sor.push_back(std::string(v() % 9 == 0 ? 1 : 0, ' ').append(std::to_string(v() % ertekek)));
      e.sorok.push_back(std::move(sor));
    }
    if (kor % 4 == 0 && !e.sorok.empty()) e.sorok[v() % e.sorok.size()].push_back("9");
    join_lista.push_back(std::string(1, 'T').append(std::to_string(i)));
    tablak.push_back(tablava(join_lista.back(), e));
  }
  if (v() % 10 == 0) join_lista.push_back("nincs");
  // A table outside the list is only copied, whatever the widths of its rows.
  if (v() % 10 == 0) tablak.push_back(tablava("extra", egyszeru_tabla{{"q"}, {{"1"}, {"2", "3"}}}));
  return szovegbe_ir(join_lista, tablak, tabla{});
}

TEST(TablafajlFuttatas, WithinABudgetGivesTheBytesOfTheRunInMemory) {
  std::mt19937 v(20261218);
  segito::mappa m;
  std::size_t sorok = 0, hibak = 0;
  for (int kor = 0; kor < 120; ++kor) {
    const std::string szoveg = veletlen_fajl(v, kor);
    segito::kiir(m / "be.txt", szoveg);
    const kimenetel vart = futtatva((m / "be.txt").string(), keretben(1, 0, m));
    sorok += static_cast<std::size_t>(std::count(vart.bajtok.begin(), vart.bajtok.end(), '\n'));
    hibak += vart.uzenet.has_value();
    for (const std::size_t szalak : {1u, 4u}) {
      EXPECT_EQ(futtatva((m / "be.txt").string(), keretben(szalak, 16 << 10, m)), vart)
          << "seed 20261218, round " << kor << ", " << szalak << " threads";
    }
  }
  EXPECT_GT(sorok, 5000u);
  EXPECT_GT(hibak, 3u);
}

TEST(TablafajlFuttatas, APipeLongerThanItsShareIsCopiedAndJoinedWithinTheBudget) {
  std::mt19937 v(7);
  segito::mappa m;
  std::string szoveg;
  kimenetel vart;
  do {
    szoveg = veletlen_fajl(v, 1);
    segito::kiir(m / "be.txt", szoveg);
    vart = futtatva((m / "be.txt").string(), keretben(1, 0, m));
  } while (szoveg.size() < (16u << 10) / 4 || vart.uzenet);
  const std::string cso = (m / "cso").string();
  ASSERT_EQ(::mkfifo(cso.c_str(), 0600), 0);
  std::thread iro([&] { segito::kiir(cso, szoveg); });
  const kimenetel k = futtatva(cso, keretben(4, 16 << 10, m));
  iro.join();
  EXPECT_EQ(k, vart);
  // The copy had no name: only the pipe and the input are left.
  std::size_t fajlok = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m.ut)) ++fajlok;
  EXPECT_EQ(fajlok, 2u);
}

}  // namespace
