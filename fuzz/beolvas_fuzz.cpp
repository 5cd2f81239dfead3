// The reader alone: any bytes either read as tables whose rows keep the row store's rules
// or fail with one message, leaving the caller's lists as they were.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "ellenorzes.h"
#include "tablafajl/olvaso.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* adat, std::size_t meret) {
  const std::string bemenet(reinterpret_cast<const char*>(adat), meret);
  std::vector<std::string> join_lista{"elozo"};
  std::vector<tabla> tablak(1);
  tablak[0].nev = "elozo";
  const hibauzenet h = szovegbol_beolvas(bemenet, join_lista, tablak, beallitasok{});
  if (h) {
    ellenoriz(uzenet_alaku(*h));
    ellenoriz(join_lista.size() == 1 && join_lista[0] == "elozo");
    ellenoriz(tablak.size() == 1 && tablak[0].nev == "elozo");
    return 0;
  }
  ellenoriz(!tablak.empty() && tablak[0].nev == "elozo");
  for (const std::string& nev : join_lista)
    ellenoriz(nev.find_first_of(",)\x1a") == std::string::npos);
  std::vector<std::string_view> cellak;
  for (std::size_t t = 1; t < tablak.size(); ++t) {
    const tabla& tb = tablak[t];
    ellenoriz(tb.nev.find_first_of("(\x1a") == std::string::npos);
    for (const std::string& o : tb.oszlopok)
      ellenoriz(o.find_first_of(",\x1a") == std::string::npos);
    std::size_t legrovidebb = std::numeric_limits<std::size_t>::max(), leghosszabb = 0;
    for (std::size_t i = 0; i < sorok_szama(tb.sorok); ++i) {
      const std::string_view sor = sor_szovege(tb.sorok, i);
      ellenoriz(sor.find_first_of("\n\x1a") == std::string_view::npos);
      sort_bont(tb.sorok, i, cellak);
      // A row is never an empty line: that would have ended the block.
      ellenoriz(!(cellak.size() == 1 && cellak[0].empty()));
      for (const std::string_view c : cellak) ellenoriz(tisztitott(c) == c);
      legrovidebb = std::min(legrovidebb, cellak.size());
      leghosszabb = std::max(leghosszabb, cellak.size());
      ellenoriz(sor_helye(tb.sorok, i) >= 1);
    }
    ellenoriz(legrovidebb == tb.sorok.legrovidebb && leghosszabb == tb.sorok.leghosszabb);
  }
  return 0;
}
