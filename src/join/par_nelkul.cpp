// Steps that pair nothing: a probe of the left rows that stops at the first match, and the
// warning that names the step's keys.
#include "join/par_nelkul.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <string>
#include <string_view>

#include "alap/szalak.h"
#include "alap/uzenet.h"
#include "join/kereses.h"
#include "join/lancolas.h"


std::string par_nelkuli_uzenet(const std::string& jobb_neve, const std::vector<std::string>& kulcsok) {
  std::string nevek;
  std::vector<std::string_view> mar;  // two right columns may pair with one chain column
  for (const std::string& k : kulcsok) {
    if (std::find(mar.begin(), mar.end(), k) != mar.end()) continue;
    mar.push_back(k);
    nevek += (nevek.empty() ? "\"" : ", \"") + kiirhato(k) + "\"";
  }
  return "Figyelem: a(z) \"" + kiirhato(jobb_neve) +
         "\" tabla egyetlen sora sem illik az elotte levok egyik sorahoz sem; a kulcsok: " +
         nevek + "!";
}

bool van_par(const lanc& bal, const tabla& jobb, const join_terv& terv, const beallitasok& b) {
  constexpr std::size_t darab = 16384;
  std::atomic<bool> talalt{false};
  parhuzamosan(b.szalak, (bal.sorok + darab - 1) / darab, [&](std::size_t d) {
    if (talalt.load(std::memory_order_relaxed)) return;
    join_bejar(
        bal, jobb, terv,
        [&](std::size_t, std::span<const std::uint32_t>, const std::vector<std::string_view>&) {
          talalt.store(true, std::memory_order_relaxed);
          return false;
        },
        d * darab, (d + 1) * darab, bal_cellai::kulcsig);
  });
  return talalt.load();
}

bool par_nelkuli_lepes(const lanc& bal, const tabla& jobb, const join_terv& terv,
                       const beallitasok& b) {
  return !terv.bal_poz.empty() && bal.sorok != 0 && !kiadott_sorok(terv).empty() &&
         !van_par(bal, jobb, terv, b);
}

void par_nelkulit_figyel(const lanc& bal, const tabla& jobb, const join_terv& terv,
                         figyelmeztetesek& figy) {
  std::vector<std::string> kulcsok;
  for (const std::size_t p : terv.bal_poz) kulcsok.push_back(bal.oszlopok[p]);
  figy.push_back(par_nelkuli_uzenet(jobb.nev, kulcsok));
}

// The chain is given up where it grows past a few times the entries' rows and a million rows,
// or long enough to be made a table.
void szukitve_par_nelkulit_figyel(const std::vector<const tabla*>& bejegyzesek,
                                  const beallitasok& b, figyelmeztetesek& figy) {
  std::size_t osszes = 0;
  for (const tabla* t : bejegyzesek) osszes += sorok_szama(t->sorok);
  lanc bal = lanc_tablabol(*bejegyzesek[0]);
  join_terv terv;
  const std::size_t korlat = std::max(4 * osszes, std::size_t{1} << 20);
  for (std::size_t i = 1; i < bejegyzesek.size() && i < 8 && bal.sorok <= korlat; ++i) {
    const tabla& jobb = *bejegyzesek[i];
    if (join_elokeszit(bal, jobb, terv, b, true, {})) return;
    if (par_nelkuli_lepes(bal, jobb, terv, b)) return par_nelkulit_figyel(bal, jobb, terv, figy);
    bal = lancot_bovit(bal, jobb, terv, b);
  }
}
