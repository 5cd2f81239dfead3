#include "join/eredmeny.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gyujto_iro.h"
#include "join/osszekapcsolas.h"
#include "referencia.h"
#include "tablafajl/futtatas.h"
#include "tablafajl/olvaso.h"

namespace {


struct gyujtes {
  hibauzenet uzenet;
  std::string hivasok;
};

gyujtes gyujtve(const std::vector<std::string>& join_lista, const std::vector<tabla>& tablak,
                const beallitasok& b) {
  gyujtes g;
  kimenet_cel cel;
  cel.memoria = &g.hivasok;
  g.uzenet = osszekapcsol(join_lista, tablak, cel, gyujto_iro{}, b);
  return g;
}

// The calls a writer gets for the result of a table file's run: its header, then its rows.
std::string hivaskent(const tabla& eredmeny) {
  std::string ki = "kezd\nfej";
  for (const std::string& n : eredmeny.oszlopok) ki += "|" + n;
  ki += "\n";
  for (std::size_t i = 0; i < sorok_szama(eredmeny.sorok); ++i) {
    ki += "sor";
    for (const std::string& c : sor_cellai(eredmeny.sorok, i)) ki += "|" + c;
    ki += "\n";
  }
  return ki;
}

}  // namespace

TEST(Eredmeny, TheWriterIsHandedTheHeaderAndRowsThatTheTableFileHolds) {
  std::mt19937 v(2317);
  int osszevetve = 0;
  for (int kor = 0; kor < 600; ++kor) {
    std::vector<tabla> tablak;
    std::vector<std::string> join_lista;
    veletlen_join_lista(v, kor, 2 + kor % 3, 6, tablak, join_lista);
    const beallitasok b;
    std::string fajl;
    kimenet_cel cel;
    cel.memoria = &fajl;
    const hibauzenet h = fajlba_ir(join_lista, tablak, cel, b);
    const gyujtes g = gyujtve(join_lista, tablak, b);
    ASSERT_EQ(g.uzenet, h) << "round " << kor;
    if (h) {
      EXPECT_EQ(g.hivasok, "") << "round " << kor;
      continue;
    }
    std::vector<std::string> ujra_lista;
    std::vector<tabla> ujra;
    ASSERT_EQ(szovegbol_beolvas(fajl, ujra_lista, ujra, b), std::nullopt) << fajl;
    // A result without columns has no table of its own in the file.
    if (ujra.size() == tablak.size()) continue;
    EXPECT_EQ(g.hivasok, hivaskent(ujra.back())) << "round " << kor;
    ++osszevetve;
  }
  EXPECT_GT(osszevetve, 300);
}

// Every kind of join, the rows of the outer ones without a partner among those of a piece.
TEST(Eredmeny, PiecesThreadsAndTheirByteBoundHandTheWriterTheSameRows) {
  std::mt19937 v(9191);
  for (int kor = 0; kor < 120; ++kor) {
    std::vector<tabla> tablak;
    std::vector<std::string> join_lista;
    veletlen_join_lista(v, kor, 1 + kor % 3, 40, tablak, join_lista);
    beallitasok fajtaval;
    fajtaval.fajta = static_cast<join_fajta>(kor / 2 % 6);  // each with rows of any width
    const gyujtes egyben = gyujtve(join_lista, tablak, fajtaval);
    for (const std::size_t szalak : {1, 2, 4}) {
      for (const std::size_t sorai : {1, 3, 1000}) {
        // A bound of one byte leaves all but a piece's first row to the writing thread.
        for (const std::uint64_t korlat : {std::uint64_t{1}, std::uint64_t{4} << 20}) {
          beallitasok b = fajtaval;
          b.szalak = szalak;
          b.eredmeny_darab_sorai = sorai;
          b.eredmeny_darab_korlat = korlat;
          const gyujtes g = gyujtve(join_lista, tablak, b);
          ASSERT_EQ(g.uzenet, egyben.uzenet) << kor << " " << szalak << " " << sorai;
          ASSERT_EQ(g.hivasok, egyben.hivasok) << kor << " " << szalak << " " << sorai;
        }
      }
    }
  }
}
