// A CSV file read whole into memory, standard input too, before its text is taken apart.
#include "alap/bemenet.h"
#include "csv/olvaso.h"

hibauzenet csv_fajlt_beolvas(const std::string& utvonal, char hatarolo, tabla& t,
                             const beallitasok& beall) {
  std::string szoveg;
  // A run reads several CSV files: a message names the one it is about.
  if (const bemenet_hiba h = fajlt_memoriaba(utvonal, szoveg, beall.szalak); h != bemenet_hiba::nincs)
    return bemenet_hibaja(h, utvonal);
  return csv_szovegbol_beolvas(std::move(szoveg), hatarolo, utvonal, t, beall);
}
