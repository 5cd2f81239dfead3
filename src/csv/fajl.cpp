// A CSV file read whole into memory, standard input too, before its text is taken apart.
#include "alap/bemenet.h"
#include "csv/olvaso.h"
#include "alap/uzenet.h"

hibauzenet csv_fajlt_beolvas(const std::string& utvonal, char hatarolo, tabla& t) {
  std::string szoveg;
  switch (fajlt_memoriaba(utvonal, szoveg)) {
    case bemenet_hiba::fajlnev:
      return "Hibas fajlnev: \"" + kiirhato(utvonal) + "\"!";
    case bemenet_hiba::olvasas:
      return "Olvasasi hiba a(z) \"" + kiirhato(utvonal) + "\" fajlban!";
    case bemenet_hiba::nincs:
      break;
  }
  return csv_szovegbol_beolvas(std::move(szoveg), hatarolo, utvonal, t);
}
