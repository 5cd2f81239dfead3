// The stored form of CSV cells, both ways, and the delimiter a file's name asks for.
#include "csv/cella.h"

#include <algorithm>

#include "join/fajtak.h"

// No stored cell may be the join's missing cell, which equals no cell of an input.
static_assert(hianyzo_cella.size() == 2 && hianyzo_cella[0] == csv_jel &&
              jel_betuje(',') != hianyzo_cella[1] && jel_betuje('\n') != hianyzo_cella[1] &&
              jel_betuje('\r') != hianyzo_cella[1] && jel_betuje(csv_jel) != hianyzo_cella[1]);

void cellat_tarol(std::string_view cella, std::string& ki) {
  for (const char c : cella) {
    if (tarolando(c)) {
      ki += csv_jel;
      ki += jel_betuje(c);
    } else {
      ki += c;
    }
  }
}

void cellat_visszaalakit(std::string_view tarolt, std::string& ki) {
  if (tarolt == hianyzo_cella) return;
  for (std::size_t i = 0; i < tarolt.size(); ++i) {
    if (tarolt[i] == csv_jel && i + 1 < tarolt.size()) {
      ki += betu_jele(tarolt[++i]);
    } else {
      ki += tarolt[i];
    }
  }
}

namespace {

bool vegzodik(std::string_view utvonal, std::string_view kiterjesztes) {
  if (utvonal.size() < kiterjesztes.size()) return false;
  const std::string_view vege = utvonal.substr(utvonal.size() - kiterjesztes.size());
  // ASCII letters only: a name's bytes carry no encoding.
  return std::equal(vege.begin(), vege.end(), kiterjesztes.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

}  // namespace

std::optional<char> nev_szerinti_hatarolo(std::string_view utvonal) {
  if (vegzodik(utvonal, ".tsv") || vegzodik(utvonal, ".tab")) return '\t';
  if (vegzodik(utvonal, ".csv")) return ',';
  return std::nullopt;
}
