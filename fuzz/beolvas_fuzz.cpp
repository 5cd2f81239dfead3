// The reader alone: any bytes either read as tables whose rows keep the row store's rules
// or fail with one message, leaving the caller's lists as they were; cut into ranges of a few
// bytes for the workers, a text reads as it does in one range, and as it does a window and a
// piece at a time from a file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "ellenorzes.h"
#include "tablafajl/olvasas_kepe.h"
#include "tablafajl/olvaso.h"
#include "tablafajl/tartomanyok.h"

namespace {

struct olvasott {
  hibauzenet h;
  std::vector<std::string> join_lista;
  std::vector<tabla> tablak;
};

// The text read on ranges of `bajtok` bytes, after a list and a table of the caller's.
olvasott beolvasva(const std::string& bemenet, std::size_t bajtok) {
  beallitasok b;
  b.olvasas_darab_bajtjai = bajtok;
  olvasott o{std::nullopt, {"elozo"}, std::vector<tabla>(1)};
  o.tablak[0].nev = "elozo";
  o.h = szovegbol_beolvas(bemenet, o.join_lista, o.tablak, b);
  return o;
}

bool ugyanaz(const tabla& a, const tabla& b) {
  if (a.nev != b.nev || a.oszlopok != b.oszlopok || sorok_szama(a.sorok) != sorok_szama(b.sorok))
    return false;
  for (std::size_t i = 0; i < sorok_szama(a.sorok); ++i)
    if (sor_szovege(a.sorok, i) != sor_szovege(b.sorok, i) ||
        sor_helye(a.sorok, i) != sor_helye(b.sorok, i))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* adat, std::size_t meret) {
  const std::string bemenet(reinterpret_cast<const char*>(adat), meret);
  // The size of the ranges drawn from the input, so that each input is cut the same way every
  // time it runs.
  const olvasott o = beolvasva(bemenet, 1 + std::hash<std::string_view>{}(bemenet) % 61);
  const olvasott egyben = beolvasva(bemenet, std::size_t{1} << 30);
  ellenoriz(o.h == egyben.h && o.join_lista == egyben.join_lista &&
            o.tablak.size() == egyben.tablak.size());
  for (std::size_t t = 0; t < o.tablak.size(); ++t) ellenoriz(ugyanaz(o.tablak[t], egyben.tablak[t]));
  {
    // Read a window and a piece of a few bytes at a time, as a run within a memory budget
    // reads a large file: the same tables, rows, lines, warnings and message.
    const int fd = ::memfd_create("tablafajl", 0);
    ellenoriz(fd >= 0 && ::write(fd, bemenet.data(), bemenet.size()) == static_cast<ssize_t>(bemenet.size()));
    const std::size_t hash = std::hash<std::string_view>{}(bemenet);
    ellenoriz(folyamban_olvasva(fd, 2 + (hash >> 8) % 40, 1 + (hash >> 16) % 50, beallitasok{}).kep ==
              memoriaban_olvasva(bemenet, beallitasok{}, true).kep);
    ::close(fd);
  }
  const hibauzenet& h = o.h;
  const std::vector<std::string>& join_lista = o.join_lista;
  const std::vector<tabla>& tablak = o.tablak;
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
