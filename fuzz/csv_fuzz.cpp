// The CSV reader alone: any bytes either read as a table whose rows keep the row store's rules
// and are as wide as its header, or fail with one message; a table read is written back and
// reads again as the same cells, whatever the ranges the text was cut into.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alap/bemenet.h"
#include "csv/cella.h"
#include "csv/iro.h"
#include "csv/olvaso.h"
#include "ellenorzes.h"

namespace {

std::vector<std::vector<std::string>> sorai(const tabla& t) {
  std::vector<std::vector<std::string>> ki;
  for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i) ki.push_back(sor_cellai(t.sorok, i));
  return ki;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* adat, std::size_t meret) {
  if (meret == 0) return 0;
  // The first byte picks the delimiter, so that the others take their turn too.
  const char d =
      ","
      "\t;|\x1f"
      "a"[adat[0] % 6];
  const std::string bemenet(reinterpret_cast<const char*>(adat) + 1, meret - 1);
  beallitasok beall;
  beall.csv_darab_bajtjai = 1 + adat[0] % 64;
  tabla t;
  const hibauzenet h = csv_szovegbol_beolvas(bemenet, d, "f", t, beall);
  if (h) {
    ellenoriz(uzenet_alaku(*h));
    return 0;
  }
  ellenoriz(!t.oszlopok.empty() && pontos_szelessegu(t));
  std::vector<std::string_view> cellak;
  for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i) {
    ellenoriz(sor_szovege(t.sorok, i).find_first_of("\n\r") == std::string_view::npos);
    sort_bont(t.sorok, i, cellak);
    ellenoriz(cellak.size() == t.oszlopok.size());
    ellenoriz(sor_helye(t.sorok, i) >= 2);
  }
  // Whole, on one range, it reads the same.
  beall.csv_darab_bajtjai = std::size_t{1} << 30;
  tabla egyben;
  ellenoriz(!csv_szovegbol_beolvas(bemenet, d, "f", egyben, beall));
  ellenoriz(sorai(egyben) == sorai(t) && egyben.oszlopok == t.oszlopok);

  std::string ki;
  // One sink for the process: its buffer is as large as a file's, and allocated anew for each
  // input it would cost more than the rest of the input's checks.
  static kimenet k;
  memoriaba_nyit(k, ki);
  csv_fejet_ir(k, d, t.oszlopok);
  for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i) {
    sort_bont(t.sorok, i, cellak);
    csv_sort_ir(k, d, cellak);
  }
  ellenoriz(!kimenet_zar(k));
  // A first name that begins with a compressor's magic bytes is refused read back, as a file
  // that begins so is.
  if (tomorito_neve(ki) != nullptr) return 0;
  tabla vissza;
  ellenoriz(!csv_szovegbol_beolvas(ki, d, "f", vissza, beall));
  ellenoriz(vissza.oszlopok == t.oszlopok && sorai(vissza) == sorai(t));
  return 0;
}
