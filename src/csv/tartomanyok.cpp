// The first pass over a CSV text: each piece's quotes and line breaks, a word at a time where
// a word holds neither, and from them the ranges' ends.
#include "csv/tartomanyok.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "alap/szalak.h"
#include "alap/tabla.h"
#include "alap/tartomany.h"

namespace {

constexpr std::size_t nincs = std::numeric_limits<std::size_t>::max();

// A piece of the text as the first pass over it finds it, before anything is moved: its
// quotes and line breaks, and, for either parity of quotes before it, whether a quote in it
// stands inside an unquoted field and where its first line break outside quotes is.
struct felmeres {
  std::size_t eleje = 0, vege = 0;
  std::uint64_t idezojelek = 0, sortoresek = 0;
  bool kobor[2] = {false, false};
  std::size_t elso_lf[2] = {nincs, nincs};
  std::uint64_t lf_elotte[2] = {0, 0};
};

void felmer(const char* b, char d, felmeres& f) {
  const char* p = b + f.eleje;
  const char* const vege = b + f.vege;
  std::uint64_t q = 0, lf = 0;
  for (;;) {
    // Words of neither kind, and words of line breaks alone once both first ones are known,
    // are only counted.
    while (vege - p >= 8) {
      const std::uint64_t w = szo(p);
      if (nulla_bajtok(w ^ mind('"')) != 0) break;
      const std::uint64_t l = nulla_bajtok(w ^ mind('\n'));
      if (l != 0 && f.elso_lf[q & 1] == nincs) break;
      lf += jelzett_bajtok(l);
      p += 8;
    }
    const char* const resz_vege = std::min(p + 8, vege);
    if (p == resz_vege) break;
    for (; p < resz_vege; ++p) {
      if (*p == '"') {
        // A quote opens a field after a delimiter or a line break, or is the second of a pair.
        const char elotte = p[-1];
        if (elotte != d && elotte != '\n' && elotte != '"') f.kobor[q & 1] = true;
        ++q;
      } else if (*p == '\n') {
        if (f.elso_lf[q & 1] == nincs) {
          f.elso_lf[q & 1] = static_cast<std::size_t>(p - b);
          f.lf_elotte[q & 1] = lf;
        }
        ++lf;
      }
    }
  }
  f.idezojelek = q;
  f.sortoresek = lf;
}
}  // namespace

std::vector<csv_tartomany> csv_tartomanyokra_vag(const char* b, std::size_t n, char d,
                                                 std::size_t eleje, std::uint64_t eleje_sora,
                                                 const beallitasok& beall) {
  std::vector<felmeres> darabok;
  for (const szelet& sz : szeletekre_vag(eleje, n, beall.csv_darab_bajtjai)) {
    felmeres f;
    f.eleje = sz.eleje;
    f.vege = sz.vege;
    darabok.push_back(f);
  }
  // One piece is one range, whatever its quotes: it needs no first pass.
  if (darabok.size() > 1)
    parhuzamosan(beall.szalak, darabok.size(), [&](std::size_t i) { felmer(b, d, darabok[i]); });
  std::vector<std::pair<std::size_t, std::uint64_t>> hatarok;
  if (!darabok.empty()) hatarok.emplace_back(eleje, eleje_sora);
  std::uint64_t q = 0, lf = eleje_sora - 1;  // quotes and line breaks before the piece
  for (std::size_t i = 0; i < darabok.size(); ++i) {
    const felmeres& f = darabok[i];
    const std::size_t par = q & 1;
    if (i > 0 && f.elso_lf[par] != nincs && f.elso_lf[par] + 1 < n)
      hatarok.emplace_back(f.elso_lf[par] + 1, lf + f.lf_elotte[par] + 2);
    if (f.kobor[par]) {
      hatarok.resize(1);
      break;
    }
    q += f.idezojelek;
    lf += f.sortoresek;
  }
  std::vector<csv_tartomany> tartomanyok;
  for (std::size_t i = 0; i < hatarok.size(); ++i)
    tartomanyok.push_back(
        {hatarok[i].first, i + 1 < hatarok.size() ? hatarok[i + 1].first : n, hatarok[i].second});
  return tartomanyok;
}
