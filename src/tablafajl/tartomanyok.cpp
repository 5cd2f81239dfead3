// The reader's work on the workers: ranges cut at line starts and scanned a block of bytes at
// a time, and rows rewritten in place eight bytes at a time.
#include "tablafajl/tartomanyok.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <thread>

#include "alap/haladas.h"
#include "alap/szalak.h"

namespace {

// True when the line starting at p holds nothing but its line break (LF, or CR LF).
// The byte after p must be readable, as the closing NUL of a std::string is.
bool ures_sor(const char* p) {
  return p[0] == '\n' || (p[0] == '\r' && p[1] == '\n');
}

void felmer(const char* b, tartomany& t) {
  const char* p = b + t.eleje;
  const char* const vege = b + t.vege;
  std::uint64_t db = 0;
  if (ures_sor(p)) t.uresek.push_back({t.eleje, 0});
  for (;;) {
    // Empty lines and 0x1A are rare: 64 bytes at a time are only counted, a loop the compiler
    // turns into vector code, until a block holds one of them.
    while (vege - p > 64) {
      unsigned char lf = 0;  // byte counters keep the vector code narrow; 64 fit in one
      unsigned char jel = 0;
      for (int i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        const auto d = static_cast<unsigned char>(p[i + 1]);
        lf = static_cast<unsigned char>(lf + (c == '\n'));
        jel |= static_cast<unsigned char>((c == '\n') & ((d == '\n') | (d == '\r')));
        jel |= static_cast<unsigned char>(c == 0x1a);
      }
      if (jel != 0) break;
      db += lf;
      p += 64;
    }
    for (const char* const resz_vege = std::min(p + 64, vege); p < resz_vege; ++p) {
      if (*p == '\x1a') {
        t.vag = static_cast<std::size_t>(p - b);
        t.sortoresek = db;
        return;
      }
      if (*p == '\n') {
        ++db;
        if (p + 1 < vege && ures_sor(p + 1))
          t.uresek.push_back({static_cast<std::size_t>(p + 1 - b), db});
      }
    }
    if (p == vege) break;
  }
  t.sortoresek = db;
}

// Rewrites row [eleje, vege) in place at `eleje` with its cells stripped of spaces.
// Returns where the rewritten row ends.
std::size_t cellakat_tisztit(char* b, std::size_t eleje, std::size_t vege) {
  std::size_t ir = eleje;
  for (std::size_t p = eleje;;) {
    const void* vesszo = std::memchr(b + p, ',', vege - p);
    const std::size_t cella_vege =
        vesszo ? static_cast<std::size_t>(static_cast<const char*>(vesszo) - b) : vege;
    const std::string_view cella = tisztitott({b + p, cella_vege - p});
    std::memmove(b + ir, cella.data(), cella.size());
    ir += cella.size();
    if (cella_vege == vege) return ir;
    b[ir++] = ',';
    p = cella_vege + 1;
  }
}

// Rewrites each row of the piece in place at its own start, as its cells stripped of spaces,
// joined by ',' and closed by '\n', and records where it starts. A row never grows, so pieces
// never touch each other's bytes, and the bytes left behind a row are never read again.
void darabot_tomorit(char* b, std::size_t vedett, std::uint64_t* kezdet, darab& d, bool jelez) {
  char* p = b + d.eleje;
  char* const vege = b + d.vege;
  std::uint64_t sor = d.sora;
  // Kept here until the end: the pieces lie side by side, and a store per row would share
  // their cache line with the workers of the pieces beside.
  std::size_t legrovidebb = d.legrovidebb, leghosszabb = d.leghosszabb;
  while (p < vege) {
    // The row's commas and spaces and its end, eight bytes at a time while the piece has them.
    char* q = p;
    std::size_t vesszok = 0;
    std::uint64_t szokoz = 0;
    for (;;) {
      if (vege - q < 8) {
        for (; *q != '\n'; ++q) {
          vesszok += *q == ',';
          szokoz |= *q == ' ';
        }
        break;
      }
      const std::uint64_t w = szo(q);
      const std::uint64_t lf = nulla_bajtok(w ^ mind('\n'));
      const std::uint64_t elotte = lf == 0 ? ~std::uint64_t{0} : (lf & (0 - lf)) - 1;
      vesszok += jelzett_bajtok(nulla_bajtok(w ^ mind(',')) & elotte);
      szokoz |= nulla_bajtok(w ^ mind(' ')) & elotte;
      if (lf != 0) {
        q += std::countr_zero(lf) / 8;
        break;
      }
      q += 8;
    }
    const auto eleje = static_cast<std::size_t>(p - b);
    const std::size_t szoveg_vege =
        tartalom_vege(b, eleje, static_cast<std::size_t>(q - b), vedett);
    b[szokoz != 0 ? cellakat_tisztit(b, eleje, szoveg_vege) : szoveg_vege] = '\n';
    *kezdet++ = eleje;
    legrovidebb = std::min(legrovidebb, vesszok + 1);
    leghosszabb = std::max(leghosszabb, vesszok + 1);
    if (jelez) haladas_all(sor);
    ++sor;
    p = q + 1;
  }
  d.legrovidebb = legrovidebb;
  d.leghosszabb = leghosszabb;
}

// Ranges begin at line starts, so that each worker sees whole lines; they follow from the
// text alone, and nothing read depends on them.
std::vector<tartomany> tartomanyokra_vag(const std::string& s, std::size_t darab_bajtjai) {
  std::vector<tartomany> tartomanyok;
  for (const szelet& sz : sorkezdeteken_vag(s, darab_bajtjai)) {
    tartomany t;
    t.eleje = sz.eleje;
    t.vege = sz.vege;
    tartomanyok.push_back(std::move(t));
  }
  return tartomanyok;
}

// The first 0x1A ends the input, and a last line without a line break gets one. Numbers the
// ranges' first lines; returns where that added '\n' stands (npos: none) and sets `sorok` to
// the line after the last.
std::size_t vegere_zar(std::string& s, std::vector<tartomany>& tartomanyok, std::uint64_t& sorok,
                       std::uint64_t& elvagva) {
  std::uint64_t sor = 1;
  elvagva = 0;
  for (std::size_t i = 0; i < tartomanyok.size(); ++i) {
    tartomany& t = tartomanyok[i];
    t.sora = sor;
    sor += t.sortoresek;
    if (t.vag != std::string::npos) {
      // A 0x1A that closes the file, as it once did, hides nothing.
      if (s.find_first_not_of("\x1a\r\n", t.vag) != std::string::npos) elvagva = sor;
      s.resize(t.vag);
      tartomanyok.resize(i + 1);
      break;
    }
  }
  const std::size_t vedett = sortorest_zar(s, 0);
  if (vedett != std::string::npos) ++sor;
  if (!tartomanyok.empty()) tartomanyok.back().vege = s.size();
  sorok = sor;
  return vedett;
}

}  // namespace

std::vector<tartomany> tartomanyokat_felmer(std::string& s, const beallitasok& beall,
                                            std::size_t& vedett, std::uint64_t& sorok,
                                            std::uint64_t& elvagva) {
  std::vector<tartomany> tartomanyok = tartomanyokra_vag(s, beall.olvasas_darab_bajtjai);
  parhuzamosan(tartomanyok_szalai(beall.szalak, tartomanyok.size()), tartomanyok.size(),
               [&](std::size_t i) { felmer(s.data(), tartomanyok[i]); });
  vedett = vegere_zar(s, tartomanyok, sorok, elvagva);
  return tartomanyok;
}

// The rows on the workers: each piece rewritten in place, its row starts recorded, and the
// fewest and most cells of each table's rows gathered.
void sorokat_tomorit(char* b, std::size_t vedett, std::size_t szalak, std::vector<tabla>& tablak,
                     std::vector<darab>& darabok, const std::vector<std::size_t>& sorszamok) {
  // Filling the row starts with zeros costs the pages' first touch: a table to a worker.
  parhuzamosan(szalak, tablak.size(), [&](std::size_t i) {
    std::vector<std::uint64_t>& kezdet = tablak[i].sorok.kezdet;
    nagy_helyet_foglal(kezdet, sorszamok[i]);
    kezdet.resize(sorszamok[i]);
  });
  const std::thread::id hivo = std::this_thread::get_id();
  parhuzamosan(szalak, darabok.size(), [&](std::size_t i) {
    darab& d = darabok[i];
    darabot_tomorit(b, vedett, tablak[d.tabla].sorok.kezdet.data() + d.elso, d,
                    std::this_thread::get_id() == hivo);
  });
  for (const darab& d : darabok) {
    sortar& sorok = tablak[d.tabla].sorok;
    sorok.legrovidebb = std::min(sorok.legrovidebb, d.legrovidebb);
    sorok.leghosszabb = std::max(sorok.leghosszabb, d.leghosszabb);
  }
}

tabla sorokat_atir(const std::shared_ptr<std::string>& tar, std::size_t eleje, std::size_t vege,
                   std::size_t vedett, std::uint64_t sora, const beallitasok& beall) {
  std::vector<tabla> egy(1);
  egy[0].sorok.tar = tar;
  egy[0].sorok.elso_sor = sora;
  std::vector<darab> darabok;
  std::size_t sorok = 0;
  const char* const b = tar->data();
  for (const szelet& sz : sorkezdeteken_vag({b + eleje, vege - eleje}, beall.olvasas_darab_bajtjai)) {
    darabok.push_back({0, eleje + sz.eleje, eleje + sz.vege, sorok, sora + sorok});
    sorok += static_cast<std::size_t>(std::count(b + eleje + sz.eleje, b + eleje + sz.vege, '\n'));
  }
  sorokat_tomorit(tar->data(), vedett, tartomanyok_szalai(beall.szalak, darabok.size()), egy,
                  darabok, {sorok});
  return std::move(egy[0]);
}
