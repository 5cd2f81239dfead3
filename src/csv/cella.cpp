// The stored form of CSV cells, both ways, and the delimiter a file's name asks for.
#include "csv/cella.h"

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
  for (std::size_t i = 0; i < tarolt.size(); ++i) {
    if (tarolt[i] == csv_jel && i + 1 < tarolt.size()) {
      ki += betu_jele(tarolt[++i]);
    } else {
      ki += tarolt[i];
    }
  }
}

char csv_hatarolo(std::string_view utvonal) {
  return utvonal.ends_with(".tsv") || utvonal.ends_with(".tab") ? '\t' : ',';
}
