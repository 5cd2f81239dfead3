// The CSV run: one table per file, a path named twice read once, the headers looked over for
// what they may not mean, the result alone as CSV. Reading and writing CSV are the reader's
// and the writer's, the join the join run's.
#include "csv/futtatas.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "alap/bemenet.h"
#include "alap/ideiglenes.h"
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

// An input as the run reads it: a file of known size by its path; an input without one
// (standard input, a pipe, a device) read ahead, whole where it ends within a share of the
// budget, else copied on into a spill file to its end, which the run then reads by its
// descriptor.
struct bemenet {
  std::uint64_t meret = 0;
  std::optional<std::string> szoveg;
  ideiglenes_fajl masolat;
  std::string ut() const {
    return masolat.fd ? "/proc/self/fd/" + std::to_string(*masolat.fd) : std::string();
  }
};

hibauzenet elore_olvas(const std::string& ut, std::uint64_t korlat, const beallitasok& b,
                       bemenet& e) {
  bemeneti_folyam f;
  if (const bemenet_hiba h = folyamot_nyit(ut, f); h != bemenet_hiba::nincs)
    return bemenet_hibaja(h, ut);
  std::string s;
  if (folyambol_olvas(f, s, static_cast<std::size_t>(korlat) + 1) != bemenet_hiba::nincs)
    return bemenet_hibaja(bemenet_hiba::olvasas, ut);
  e.meret = s.size();
  if (f.vege) {
    e.szoveg = std::move(s);
    return {};
  }
  if (hibauzenet h = ideiglenest_nyit(b.ideiglenes_mappa, e.masolat)) return h;
  ideiglenes_iro w;
  ideiglenes_iro_nyit(w, e.masolat, std::size_t{1} << 20);
  while (!s.empty()) {
    ideiglenesbe_ir(w, s);
    if (w.hiba_oka != 0) return ideiglenes_irasi_hiba(b.ideiglenes_mappa, w.hiba_oka);
    s.clear();
    if (folyambol_olvas(f, s, std::size_t{1} << 20) != bemenet_hiba::nincs)
      return bemenet_hibaja(bemenet_hiba::olvasas, ut);
  }
  if (!ideiglenes_urit(w)) return ideiglenes_irasi_hiba(b.ideiglenes_mappa, w.hiba_oka);
  e.meret = e.masolat.meret;
  return {};
}

// The inputs' sizes, those without one read ahead (see bemenet); and whether the run spills:
// a run in memory holds about three times its files' bytes (the text, its row starts, the
// index and the chain), and some room for the workers' pieces.
hibauzenet bemeneteket_meretez(const csv_bemenetek& be, const beallitasok& b,
                               std::unordered_map<std::string, bemenet>& bemenetek,
                               bool& lemezre) {
  std::uint64_t osszes = 0;
  bool masolt = false;
  const std::uint64_t korlat = b.memoria_keret != 0 ? b.memoria_keret / 4 : UINT64_MAX / 2;
  for (const std::string& ut : be.fajlok) {
    if (bemenetek.count(ut) != 0) continue;
    bemenet& e = bemenetek[ut];
    struct stat st {};
    if (ut != "-" && stat(ut.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      e.meret = static_cast<std::uint64_t>(st.st_size);
    } else if (b.memoria_keret != 0) {
      if (hibauzenet h = elore_olvas(ut, korlat, b, e)) return h;
      masolt = masolt || e.masolat.fd != nullptr;
    }
    osszes += e.meret;
  }
  lemezre = masolt ||
            (b.memoria_keret != 0 && 3 * osszes + (std::uint64_t{32} << 20) > b.memoria_keret);
  return {};
}

// The run within its memory: each file's header read first, then the files a piece at a time
// (a text read ahead in one piece).
hibauzenet lemezen_futtat(const csv_bemenetek& be,
                          const std::unordered_map<std::string, bemenet>& bemenetek,
                          const kimenet_cel& cel, const beallitasok& b, figyelmeztetesek* figy) {
  std::vector<folyo_tabla> tablak;
  std::vector<tabla> fejek;
  std::unordered_set<std::string_view, szoveg_hash> beolvasva;
  for (const std::string& ut : be.fajlok) {
    const bemenet& e = bemenetek.at(ut);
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
      return h;
    folyo_tabla& t = tablak.emplace_back();
    t.nev = ut;
    t.oszlopok = fej.oszlopok;
    t.meret = e.meret;
    t.olvas = std::move(olvas);
    if (beolvasva.insert(ut).second) fejek.push_back(std::move(fej));
  }
  if (figy != nullptr) csv_fejleceket_figyel(fejek, be.hatarolo, *figy);
  const csv_iro iro{kimeneti_hatarolo(be, cel.utvonal), b.csv_sor_puffere};
  return lemezen_osszekapcsol_es_ir(tablak, cel, iro, b, figy);
}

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
  std::unordered_map<std::string, bemenet> bemenetek;
  bool lemezre = false;
  if (hibauzenet h = bemeneteket_meretez(be, b, bemenetek, lemezre)) return h;
  beallitasok fajtaval = b;
  fajtaval.fajta = be.fajta;
  if (lemezre) return lemezen_futtat(be, bemenetek, cel, fajtaval, figy);
  // A path named twice is one table that two entries join with itself.
  std::vector<tabla> tablak;
  std::unordered_set<std::string_view, szoveg_hash> beolvasva;
  beolvasva.reserve(be.fajlok.size());
  for (const std::string& ut : be.fajlok) {
    if (!beolvasva.insert(ut).second) continue;
    tabla t;
    const char d = bemeneti_hatarolo(be.hatarolo, ut);
    bemenet& e = bemenetek[ut];
    if (hibauzenet h = e.szoveg ? csv_szovegbol_beolvas(std::move(*e.szoveg), d, ut, t, b)
                                : csv_fajlt_beolvas(ut, d, t, b))
      return h;
    tablak.push_back(std::move(t));
  }
  if (figy != nullptr) csv_fejleceket_figyel(tablak, be.hatarolo, *figy);
  const csv_iro iro{kimeneti_hatarolo(be, cel.utvonal), b.csv_sor_puffere};
  return osszekapcsol(be.fajlok, tablak, cel, iro, fajtaval, figy);
}
