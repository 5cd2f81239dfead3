// The CSV form of the command line and its run: GNU-style options, one table per file named
// by its path, the result alone as CSV. Reading and writing CSV are the reader's and the writer's, the join the
// join run's.
#include "csv/futtatas.h"

#include <algorithm>
#include <string_view>

#include "csv/cella.h"
#include "csv/iro.h"
#include "csv/olvaso.h"
#include "join/osszekapcsolas.h"
#include "alap/uzenet.h"

namespace {

hibauzenet hatarolot_olvas(std::string_view ertek, char& d) {
  // A tab is hard to type in a shell: "\t" stands for it too.
  if (ertek == "\\t") ertek = "\t";
  if (ertek.size() != 1 || ertek[0] == '"' || ertek[0] == '\r' || ertek[0] == '\n')
    return "Hibas elvalaszto: \"" + kiirhato(ertek) + "\"!";
  d = ertek[0];
  return {};
}

}  // namespace

bool csv_hivas(int argc, char** argv) {
  return argc >= 4 && std::string_view(argv[1]) == "--csv";
}

hibauzenet csv_parancsot_olvas(int argc, char** argv, csv_parancs& p) {
  bool kapcsolok = true;
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (!kapcsolok || a.size() < 2 || a[0] != '-') {
      p.fajlok.emplace_back(a);
      continue;
    }
    if (a == "--") {
      kapcsolok = false;
      continue;
    }
    // The option's name and its value: glued to it, behind "=", or the next argument.
    std::string_view nev = a, ertek;
    bool van_ertek = false;
    if (a.starts_with("--")) {
      if (const std::size_t egyenlo = a.find('='); egyenlo != std::string_view::npos) {
        nev = a.substr(0, egyenlo);
        ertek = a.substr(egyenlo + 1);
        van_ertek = true;
      }
      if (nev != "--output" && nev != "--delimiter")
        return "Ismeretlen kapcsolo: \"" + kiirhato(nev) + "\"!";
    } else {
      nev = a.substr(0, 2);
      if (nev != "-o" && nev != "-d") return "Ismeretlen kapcsolo: \"" + kiirhato(nev) + "\"!";
      if (a.size() > 2) {
        ertek = a.substr(2);
        van_ertek = true;
      }
    }
    if (!van_ertek) {
      if (i + 1 == argc) return "Hianyzo ertek a(z) \"" + kiirhato(nev) + "\" kapcsolo utan!";
      ertek = argv[++i];
    }
    if (nev == "-o" || nev == "--output") {
      p.kimenet = ertek;
    } else if (hibauzenet h = hatarolot_olvas(ertek, p.hatarolo)) {
      return h;
    }
  }
  if (p.fajlok.empty()) return "Nincs bemeneti fajl!";
  if (std::count(p.fajlok.begin(), p.fajlok.end(), "-") > 1)
    return "A szabvanyos bemenet (\"-\") csak egyszer szerepelhet!";
  return {};
}

char kimeneti_hatarolo(const csv_parancs& p) {
  if (p.hatarolo != 0) return p.hatarolo;
  if (const std::optional<char> d = nev_szerinti_hatarolo(p.kimenet)) return *d;
  return csv_hatarolo(p.fajlok.front());
}

hibauzenet csv_futtat(const csv_parancs& p) {
  // A path named twice is one table that two entries join with itself.
  std::vector<tabla> tablak;
  const beallitasok beall{};
  for (const std::string& ut : p.fajlok) {
    if (std::any_of(tablak.begin(), tablak.end(), [&](const tabla& t) { return t.nev == ut; }))
      continue;
    tabla t;
    const char d = p.hatarolo != 0 ? p.hatarolo : csv_hatarolo(ut);
    if (hibauzenet h = csv_fajlt_beolvas(ut, d, t, beall)) return h;
    tablak.push_back(std::move(t));
  }
  kimenet_cel cel;
  cel.utvonal = p.kimenet;
  cel.csv = kimeneti_hatarolo(p);
  return osszekapcsol(p.fajlok, tablak, cel);
}
