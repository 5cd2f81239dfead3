#pragma once
// The CSV tests' view of a table read: every row's cells as the file held them, the stored
// form undone.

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
