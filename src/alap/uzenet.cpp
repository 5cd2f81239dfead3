// Names made fit for a message: escaped byte by byte, and cut where they run long.
#include "alap/uzenet.h"

std::string kiirhato(std::string_view nev) {
  std::size_t hossz = nev.size();
  if (hossz > uzenet_nev_bajtjai) {
    hossz = uzenet_nev_bajtjai;
    // A UTF-8 character is not split: its continuation bytes go with it.
    for (int i = 0; i < 3 && hossz > 0 && (static_cast<unsigned char>(nev[hossz]) & 0xc0) == 0x80;
         ++i)
      --hossz;
  }
  std::string ki;
  for (const char c : nev.substr(0, hossz)) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\n') {
      ki += "\\n";
    } else if (c == '\r') {
      ki += "\\r";
    } else if (c == '\t') {
      ki += "\\t";
    } else if (b < 0x20 || b == 0x7f) {
      static const char jegy[] = "0123456789abcdef";
      ki += "\\x";
      ki += jegy[b >> 4];
      ki += jegy[b & 15];
    } else {
      ki += c;
    }
  }
  if (hossz < nev.size()) ki += "...(+" + std::to_string(nev.size() - hossz) + " bajt)";
  return ki;
}
