// The CSV run: one table per file, a path named twice read once, the headers looked over for
// what they may not mean, the result alone as CSV. Reading and writing CSV are the reader's
// and the writer's, the join the join run's.
#include "csv/futtatas.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "alap/uzenet.h"
#include "csv/cella.h"
#include "csv/iro.h"
#include "csv/olvaso.h"
#include "join/kulcsok.h"
#include "join/osszekapcsolas.h"

namespace {

constexpr std::string_view bom = "\xef\xbb\xbf";

char bemeneti_hatarolo(char hatarolo, std::string_view ut) {
  return hatarolo != 0 ? hatarolo : csv_hatarolo(ut);
}

// A column name as it may have been meant (see nev_magja), in lower case where it is ASCII.
std::string kulcsnev_magja(std::string_view nev) {
  std::string ki(nev_magja(nev));
  for (char& c : ki)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ki;
}

// One field holding another likely delimiter: the file was probably read with the wrong one.
void egy_mezos_fejlec(const tabla& t, char hatarolo, figyelmeztetesek& figy) {
  if (t.oszlopok.size() != 1) return;
  struct jelolt {
    char jel;
    const char* kapcsolo;
  };
  static constexpr std::array<jelolt, 3> jeloltek{{{'\t', "\\t"}, {';', ";"}, {'|', "|"}}};
  const std::string& nev = t.oszlopok[0];
  const jelolt* legtobb = nullptr;
  std::size_t db = 0;
  for (const jelolt& j : jeloltek) {
    if (j.jel == hatarolo) continue;
    const std::size_t n = static_cast<std::size_t>(std::count(nev.begin(), nev.end(), j.jel));
    if (n > db) {
      db = n;
      legtobb = &j;
    }
  }
  if (legtobb == nullptr) return;
  figy.push_back("Figyelem: a(z) \"" + kiirhato(t.nev) + "\" fajl fejlece egyetlen mezo, pedig \"" +
                 legtobb->kapcsolo + "\" van benne: talan -d '" + legtobb->kapcsolo +
                 "' az elvalaszto!");
}

// The forms of one name core met so far, each with the first table it stood in, and the pairs
// of them already told.
struct nevvaltozatok {
  struct valtozat {
    std::string_view nev;
    const tabla* t;
  };
  std::vector<valtozat> valtozatok;
  std::vector<std::pair<std::size_t, std::size_t>> elmondva;
};

}  // namespace

char kimeneti_hatarolo(const csv_bemenetek& be, const std::string& kimenet) {
  if (be.hatarolo != 0) return be.hatarolo;
  if (const std::optional<char> d = nev_szerinti_hatarolo(kimenet)) return *d;
  return csv_hatarolo(be.fajlok.front());
}

void csv_fejleceket_figyel(const std::vector<tabla>& tablak, char hatarolo,
                           figyelmeztetesek& figy) {
  std::unordered_map<std::string, nevvaltozatok, szoveg_hash> magok;
  for (const tabla& t : tablak) {
    egy_mezos_fejlec(t, bemeneti_hatarolo(hatarolo, t.nev), figy);
    for (const std::string& nev : t.oszlopok) {
      // CSV keeps every byte of a name, unlike the table file, which strips the spaces.
      if (!nev.empty() && (nev.front() == ' ' || nev.back() == ' ' ||
                           std::string_view(nev).starts_with(bom)))
        figy.push_back("Figyelem: a(z) \"" + kiirhato(t.nev) + "\" fajl \"" + kiirhato(nev) +
                       "\" oszlopnevenek szelen szokoz vagy BOM all, ez is a nev resze!");
      nevvaltozatok& m = magok[kulcsnev_magja(nev)];
      std::size_t sajat = 0;
      while (sajat < m.valtozatok.size() && m.valtozatok[sajat].nev != nev) ++sajat;
      if (sajat == m.valtozatok.size()) m.valtozatok.push_back({nev, &t});
      for (std::size_t i = 0; i < m.valtozatok.size(); ++i) {
        const nevvaltozatok::valtozat& v = m.valtozatok[i];
        if (i == sajat || v.t == &t) continue;
        const std::pair<std::size_t, std::size_t> par{std::min(i, sajat), std::max(i, sajat)};
        if (std::find(m.elmondva.begin(), m.elmondva.end(), par) != m.elmondva.end()) continue;
        m.elmondva.push_back(par);
        figy.push_back("Figyelem: a(z) \"" + kiirhato(v.t->nev) + "\" fajl \"" +
                       kiirhato(v.nev) + "\" oszlopa es a(z) \"" + kiirhato(t.nev) +
                       "\" fajl \"" + kiirhato(nev) +
                       "\" oszlopa csak kis- es nagybetuben vagy szelso szokozben ternek el, "
                       "ezert nem kapcsoljak ossze a fajlokat!");
      }
    }
  }
}

hibauzenet csv_futtat(const csv_bemenetek& be, const kimenet_cel& cel, const beallitasok& b,
                      figyelmeztetesek* figy) {
  // A path named twice is one table that two entries join with itself.
  std::vector<tabla> tablak;
  std::unordered_set<std::string_view, szoveg_hash> beolvasva;
  beolvasva.reserve(be.fajlok.size());
  for (const std::string& ut : be.fajlok) {
    if (!beolvasva.insert(ut).second) continue;
    tabla t;
    if (hibauzenet h = csv_fajlt_beolvas(ut, bemeneti_hatarolo(be.hatarolo, ut), t, b))
      return h;
    tablak.push_back(std::move(t));
  }
  if (figy != nullptr) csv_fejleceket_figyel(tablak, be.hatarolo, *figy);
  const csv_iro iro{kimeneti_hatarolo(be, cel.utvonal), b.csv_sor_puffere};
  beallitasok fajtaval = b;
  fajtaval.fajta = be.fajta;
  return osszekapcsol(be.fajlok, tablak, cel, iro, fajtaval, figy);
}
