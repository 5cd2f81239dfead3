// The CSV run: one table per file, a path named twice read once, the headers looked over for
// what they may not mean, the result alone as CSV. Reading and writing CSV are the reader's
// and the writer's, the join the join run's.
#include "csv/futtatas.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "alap/elolvasas.h"
#include "alap/memoriakeret.h"
#include "alap/uzenet.h"
#include "csv/cella.h"
#include "csv/folyam.h"
#include "csv/iro.h"
#include "csv/olvaso.h"
#include "join/kulcsok.h"
#include "join/lemezen.h"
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

// Each entry's header renamed for the keys chosen, if any were; the message of a key that a
// step lacks.
hibauzenet kulcsokra_nevez(const csv_bemenetek& be, std::vector<std::vector<std::string>>& fejek) {
  const std::optional<hianyzo_kulcs> h = kulcsokra_nevez(fejek, be.kulcsok, be.fajta);
  if (!h) return {};
  const std::string oszlop = kiirhato(h->oszlop);
  // At the first step the chain is the first file.
  if (!h->lancban || h->bejegyzes == 1)
    return "Nincs \"" + oszlop + "\" kulcsoszlop a(z) \"" +
           kiirhato(be.fajlok[h->lancban ? 0 : h->bejegyzes]) + "\" fajlban!";
  return "Nincs \"" + oszlop + "\" kulcsoszlop a(z) \"" + kiirhato(be.fajlok[h->bejegyzes]) +
         "\" fajl elotti fajlok eredmenyeben!";
}

// The inputs' sizes, those without one read ahead (see elore_olvas), and whether the run
// spills.
hibauzenet bemeneteket_meretez(const csv_bemenetek& be, const beallitasok& b,
                               std::unordered_map<std::string, elolvasott>& bemenetek,
                               bool& lemezre) {
  std::uint64_t osszes = 0;
  bool masolt = false;
  const std::uint64_t korlat = b.memoria_keret != 0 ? b.memoria_keret / 4 : UINT64_MAX / 2;
  for (const std::string& ut : be.fajlok) {
    if (bemenetek.count(ut) != 0) continue;
    elolvasott& e = bemenetek[ut];
    struct stat st {};
    if (ut != "-" && stat(ut.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      e.meret = static_cast<std::uint64_t>(st.st_size);
    } else if (b.memoria_keret != 0) {
      if (hibauzenet h = elore_olvas(ut, korlat, b.ideiglenes_mappa, true, e)) return h;
      masolt = masolt || e.masolat.fd != nullptr;
    }
    osszes += e.meret;
  }
  lemezre = masolt || !memoriaban_fer(osszes, b.memoria_keret);
  return {};
}

// The run within its memory: each file's header read first, then the files a piece at a time
// (a text read ahead in one piece).
// The first fault of the files `tablak` read whole, in order, a path once. The run in memory
// reads every file before anything else can fail, so where a run within its budget fails, a
// fault of a file, and of the first such file, is what it tells, as the run in memory would;
// a failed run can afford the reading.
hibauzenet elso_hibaja(const std::vector<folyo_tabla>& tablak) {
  std::unordered_set<std::string_view, szoveg_hash> olvasva;
  for (const folyo_tabla& t : tablak)
    if (olvasva.insert(t.nev).second)
      if (hibauzenet h = t.olvas(std::size_t{64} << 10, [](const tabla&) { return true; })) return h;
  return {};
}

// The result's writer: the output's delimiter, and the text of a missing cell.
csv_iro eredmeny_iroja(const csv_bemenetek& be, const kimenet_cel& cel, const beallitasok& b) {
  csv_iro iro{kimeneti_hatarolo(be, cel.utvonal), b.csv_sor_puffere, std::nullopt};
  if (be.hianyzo) {
    iro.hianyzo.emplace();
    cellat_tarol(*be.hianyzo, *iro.hianyzo);
  }
  return iro;
}

hibauzenet lemezen_futtat(const csv_bemenetek& be,
                          const std::unordered_map<std::string, elolvasott>& bemenetek,
                          const kimenet_cel& cel, const beallitasok& b, figyelmeztetesek* figy) {
  std::vector<folyo_tabla> tablak;
  std::vector<tabla> fejek;
  std::unordered_set<std::string_view, szoveg_hash> beolvasva;
  for (const std::string& ut : be.fajlok) {
    const elolvasott& e = bemenetek.at(ut);
    const char d = bemeneti_hatarolo(be.hatarolo, ut);
    const std::string olvasando = e.masolat.fd ? e.ut() : ut;
    std::function<hibauzenet(std::size_t, const std::function<bool(const tabla&)>&)> olvas;
    if (e.szoveg) {
      olvas = [&e, ut, d, &b](std::size_t, const std::function<bool(const tabla&)>& f) {
        tabla t;
        if (hibauzenet h = csv_szovegbol_beolvas(*e.szoveg, d, ut, t, b)) return h;
        tabla fej;
        fej.nev = t.nev;
        fej.oszlopok = t.oszlopok;
        if (f(fej)) f(t);
        return hibauzenet{};
      };
    } else {
      olvas = [olvasando, ut, d, &b](std::size_t darab, const std::function<bool(const tabla&)>& f) {
        return csv_darabonkent_olvas(olvasando, d, darab, b, f, &ut);
      };
    }
    tabla fej;
    if (hibauzenet h = olvas(std::size_t{64} << 10, [&](const tabla& t) {
          fej.nev = t.nev;
          fej.oszlopok = t.oszlopok;
          return false;
        }))
      return elso_hibaja(tablak).value_or(std::move(*h));
    folyo_tabla& t = tablak.emplace_back();
    t.nev = ut;
    t.oszlopok = fej.oszlopok;
    t.meret = e.meret;
    t.olvas = std::move(olvas);
    if (beolvasva.insert(ut).second) fejek.push_back(std::move(fej));
  }
  if (figy != nullptr) csv_fejleceket_figyel(fejek, be.hatarolo, *figy, be.kulcsok.empty());
  std::vector<std::vector<std::string>> oszlopok;
  for (const folyo_tabla& t : tablak) oszlopok.push_back(t.oszlopok);
  if (hibauzenet h = kulcsokra_nevez(be, oszlopok)) return elso_hibaja(tablak).value_or(std::move(*h));
  for (std::size_t i = 0; i < tablak.size(); ++i) tablak[i].oszlopok = std::move(oszlopok[i]);
  hibauzenet h = lemezen_osszekapcsol_es_ir(tablak, cel, eredmeny_iroja(be, cel, b), b, figy);
  if (h) return elso_hibaja(tablak).value_or(std::move(*h));
  return {};
}

}  // namespace

char kimeneti_hatarolo(const csv_bemenetek& be, const std::string& kimenet) {
  if (be.hatarolo != 0) return be.hatarolo;
  if (const std::optional<char> d = nev_szerinti_hatarolo(kimenet)) return *d;
  return csv_hatarolo(be.fajlok.front());
}

void csv_fejleceket_figyel(const std::vector<tabla>& tablak, char hatarolo,
                           figyelmeztetesek& figy, bool kulcsnevek) {
  std::unordered_map<std::string, nevvaltozatok, szoveg_hash> magok;
  for (const tabla& t : tablak) {
    egy_mezos_fejlec(t, bemeneti_hatarolo(hatarolo, t.nev), figy);
    for (const std::string& nev : t.oszlopok) {
      // CSV keeps every byte of a name, unlike the table file, which strips the spaces.
      if (!nev.empty() && (nev.front() == ' ' || nev.back() == ' ' ||
                           std::string_view(nev).starts_with(bom)))
        figy.push_back("Figyelem: a(z) \"" + kiirhato(t.nev) + "\" fajl \"" + kiirhato(nev) +
                       "\" oszlopnevenek szelen szokoz vagy BOM all, ez is a nev resze!");
      if (!kulcsnevek) continue;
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
  std::unordered_map<std::string, elolvasott> bemenetek;
  bool lemezre = false;
  if (hibauzenet h = bemeneteket_meretez(be, b, bemenetek, lemezre)) return h;
  beallitasok fajtaval = b;
  fajtaval.fajta = be.fajta;
  fajtaval.oszlopok_nev_szerint = !be.bemeneti_sorrend;
  if (lemezre) return lemezen_futtat(be, bemenetek, cel, fajtaval, figy);
  // A path named twice is one table that two entries join with itself.
  std::vector<tabla> tablak;
  std::unordered_map<std::string_view, std::size_t, szoveg_hash> beolvasva;
  beolvasva.reserve(be.fajlok.size());
  for (const std::string& ut : be.fajlok) {
    if (!beolvasva.try_emplace(ut, tablak.size()).second) continue;
    tabla t;
    const char d = bemeneti_hatarolo(be.hatarolo, ut);
    elolvasott& e = bemenetek[ut];
    if (hibauzenet h = e.szoveg ? csv_szovegbol_beolvas(std::move(*e.szoveg), d, ut, t, b)
                                : csv_fajlt_beolvas(ut, d, t, b))
      return h;
    tablak.push_back(std::move(t));
  }
  if (figy != nullptr) csv_fejleceket_figyel(tablak, be.hatarolo, *figy, be.kulcsok.empty());
  std::vector<std::vector<std::string>> oszlopok;
  for (const std::string& ut : be.fajlok) oszlopok.push_back(tablak[beolvasva.at(ut)].oszlopok);
  if (hibauzenet h = kulcsokra_nevez(be, oszlopok)) return h;
  // Each entry joins its table under the header its keys gave it; entries of one path share
  // the table where their headers agree, else a later one gets a copy of its own.
  std::deque<tabla> masolatok;
  std::vector<char> hasznalt(tablak.size(), 0);
  std::vector<const tabla*> bejegyzesek;
  for (std::size_t i = 0; i < be.fajlok.size(); ++i) {
    const std::size_t hol = beolvasva.at(be.fajlok[i]);
    tabla& t = tablak[hol];
    if (!hasznalt[hol]) {
      hasznalt[hol] = 1;
      t.oszlopok = std::move(oszlopok[i]);
      bejegyzesek.push_back(&t);
    } else if (t.oszlopok == oszlopok[i]) {
      bejegyzesek.push_back(&t);
    } else {
      tabla& m = masolatok.emplace_back(t);
      m.oszlopok = std::move(oszlopok[i]);
      bejegyzesek.push_back(&m);
    }
  }
  return osszekapcsol(bejegyzesek, cel, eredmeny_iroja(be, cel, b), fajtaval, figy);
}
