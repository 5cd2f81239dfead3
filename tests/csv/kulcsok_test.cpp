// The CSV run with keys chosen by the caller, against the plain rules: pairs by position, the
// right's other columns renamed NAME_N, every kind, both column orders and a text for missing
// cells, in memory and within a budget of a few KiB, on one thread and on four.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "csv/cellak.h"
#include "csv/futtatas.h"
#include "csv/iro.h"
#include "referencia.h"
#include "segito.h"

namespace {

using lista = std::vector<std::string>;

bool benne(const lista& nevek, const std::string& n) {
  return std::find(nevek.begin(), nevek.end(), n) != nevek.end();
}

// A key or two for a step of the chain `lanc` with a right table `jobb`: NAME where both hold
// a name, CHAIN=RIGHT otherwise, no name twice on a side.
kulcslista kulcsokat_valaszt(std::mt19937& g, const lista& lanc, const lista& jobb) {
  kulcslista k;
  for (std::size_t n = 1 + g() % 2; n > 0; --n) {
    const std::string& l = lanc[g() % lanc.size()];
    const std::string& j = g() % 2 == 0 && benne(jobb, l) ? l : jobb[g() % jobb.size()];
    if (std::none_of(k.begin(), k.end(), [&](const kulcspar& p) { return p.lanc == l || p.jobb == j; }))
      k.push_back({l, j});
  }
  return k;
}

TEST(CsvKulcsok, ChosenKeysGiveTheBytesOfThePlainRules) {
  std::mt19937 g(1218);
  // "a_2" and "a_3" are taken names for a renamed "a".
  const lista nevek = {"a", "b", "k", "a_2", "a_3"};
  const lista ertekek = {"1", "2", "", "x,y", "\"", "p\nq"};
  const std::vector<std::optional<std::string>> hianyzok = {std::nullopt, "", "NA", "n,a"};
  segito::mappa m;
  std::size_t atnevezve = 0, hianyos = 0, sorok = 0;
  for (int proba = 0; proba < 120; ++proba) {
    std::vector<hianyos_tabla> tablak(2 + g() % 3);
    csv_bemenetek be;
    be.fajta = static_cast<join_fajta>(g() % 6);
    be.bemeneti_sorrend = g() % 2 == 0;
    be.hianyzo = hianyzok[g() % hianyzok.size()];
    // One list for every step needs its names in every table.
    const bool egy_lista = g() % 3 == 0;
    for (std::size_t i = 0; i < tablak.size(); ++i) {
      hianyos_tabla& t = tablak[i];
      if (egy_lista) t.oszlopok.push_back("k");
      for (std::size_t c = 1 + g() % 3; c > 0; --c) t.oszlopok.push_back(nevek[g() % nevek.size()]);
      std::shuffle(t.oszlopok.begin(), t.oszlopok.end(), g);
      for (std::size_t r = g() % 30; r > 0; --r) {
        hianyos_sor sor;
        for (std::size_t c = 0; c < t.oszlopok.size(); ++c)
          sor.push_back(ertekek[g() % (g() % 2 ? 2 : ertekek.size())]);
        t.sorok.push_back(sor);
      }
      be.fajlok.push_back(m / std::string(1, 't').append(std::to_string(i)).append(".csv"));
      segito::kiir(be.fajlok.back(), csvkent(t.oszlopok, t.sorok, std::nullopt));
    }
    if (egy_lista) be.kulcsok.push_back({{"k", "k"}});
    hianyos_tabla e = tablak[0];
    for (std::size_t i = 1; i < tablak.size(); ++i) {
      if (!egy_lista) be.kulcsok.push_back(kulcsokat_valaszt(g, e.oszlopok, tablak[i].oszlopok));
      const std::size_t elotte = e.oszlopok.size();
      std::vector<std::pair<std::string, std::string>> kulcsok;
      for (const kulcspar& k : be.kulcsok[egy_lista ? 0 : i - 1]) kulcsok.emplace_back(k.lanc, k.jobb);
      e = referencia_kulcsokkal(e, tablak[i], kulcsok, i + 1, be.fajta);
      for (std::size_t c = elotte; c < e.oszlopok.size(); ++c)
        atnevezve += !benne(tablak[i].oszlopok, e.oszlopok[c]);
    }
    if (!be.bemeneti_sorrend) referencia_rendez(e);
    for (const hianyos_sor& sor : e.sorok) hianyos += std::count(sor.begin(), sor.end(), std::nullopt) > 0;
    sorok += e.sorok.size();
    const std::string vart = csvkent(e.oszlopok, e.sorok, be.hianyzo);
    for (const std::uint64_t keret : {std::uint64_t{0}, std::uint64_t{4} << 10}) {
      for (const std::size_t szalak : {1, 4}) {
        beallitasok b;
        b.szalak = szalak;
        b.memoria_keret = keret;
        b.ideiglenes_mappa = m.ut.string();
        b.lanc_darab_sorai = 1 + g() % 2;
        b.eredmeny_darab_sorai = 2;
        std::string ki;
        kimenet_cel cel;
        cel.memoria = &ki;
        ASSERT_EQ(csv_futtat(be, cel, b), std::nullopt) << "round " << proba;
        ASSERT_EQ(ki, vart) << "round " << proba << ", budget " << keret << ", " << szalak
                            << " threads, kind " << static_cast<int>(be.fajta);
      }
    }
  }
  EXPECT_GT(atnevezve, 50u);
  EXPECT_GT(hianyos, 50u);
  EXPECT_GT(sorok, 2000u);
}

}  // namespace
