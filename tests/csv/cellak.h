#pragma once
// The CSV tests' view of a table read: every row's cells as the file held them, the stored
// form undone; and random CSV text to read.

#include <random>
#include <string>
#include <vector>

#include "alap/tabla.h"
#include "csv/cella.h"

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
