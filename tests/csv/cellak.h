#pragma once
// The CSV tests' view of a table read: every row's cells as the file held them, the stored
// form undone; random CSV text to read; and rows written as CSV.

#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "alap/kimenet.h"
#include "alap/tabla.h"
#include "csv/cella.h"
#include "csv/iro.h"

inline std::vector<std::vector<std::string>> cellai(const tabla& t) {
  std::vector<std::vector<std::string>> sorok;
  for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i) {
    std::vector<std::string> sor;
    for (const std::string& tarolt : sor_cellai(t.sorok, i)) {
      sor.emplace_back();
      cellat_visszaalakit(tarolt, sor.back());
    }
    sorok.push_back(std::move(sor));
  }
  return sorok;
}

// Random CSV text with every kind of field and line end, a pinch of quotes inside unquoted
// fields when `kobor`.
inline std::string veletlen_csv(std::mt19937& g, std::size_t sorok, bool kobor) {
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

// Rows as CSV, each cell written from its stored form; a cell without a value (a missing
// one of the plain rules) as `hianyzo`, else as an empty field.
template <class Sor>
std::string csvkent(const std::vector<std::string>& oszlopok, const std::vector<Sor>& sorok,
                    const std::optional<std::string>& hianyzo = std::nullopt, char d = ',') {
  std::string ki;
  kimenet k;
  memoriaba_nyit(k, ki);
  csv_fejet_ir(k, d, oszlopok);
  for (const Sor& sor : sorok) {
    std::vector<std::string> tarolt;
    for (const auto& c : sor) {
      tarolt.emplace_back();
      if constexpr (std::is_same_v<std::decay_t<decltype(c)>, std::string>) {
        cellat_tarol(c, tarolt.back());
      } else if (c || hianyzo) {
        cellat_tarol(c ? *c : *hianyzo, tarolt.back());
      }
    }
    csv_sort_ir(k, d, {tarolt.begin(), tarolt.end()});
  }
  kimenet_zar(k);
  return ki;
}
