// The kinds of join: the right rows that no left row reaches, and the left cells that such a
// row brings; the walk of a step's rows is a template on its caller.
#include "join/fajtak.h"

#include <atomic>
#include <cassert>

#include "alap/szalak.h"

std::vector<std::uint32_t> parnelkuli_jobb_sorok(const lanc& bal, const tabla& jobb,
                                                 const join_terv& terv, const beallitasok& beall) {
  assert(terv.sorrend_helyei.empty());
  const std::vector<std::uint32_t>& sorrend = terv.sorrend;
  // Per place in sorrend where a group begins: whether a left row reached the group. Pieces
  // on several workers may mark one group; each writes the same byte, so no order matters.
  std::vector<std::uint8_t> elert(sorrend.size(), 0);
  const std::size_t darab_sorai = beall.lanc_darab_sorai;
  const std::size_t darabok = (bal.sorok + darab_sorai - 1) / darab_sorai;
  parhuzamosan(beall.szalak, darabok, [&](std::size_t i) {
    join_bejar(
        bal, jobb, terv,
        [&](std::size_t, std::span<const std::uint32_t> jobbak,
            const std::vector<std::string_view>&) {
          const auto hely = static_cast<std::size_t>(jobbak.data() - sorrend.data());
          std::atomic_ref<std::uint8_t>(elert[hely]).store(1, std::memory_order_relaxed);
          return true;
        },
        i * darab_sorai, (i + 1) * darab_sorai, bal_cellai::kulcsig);
  });
  // A right row that no group holds, too short for a paired position, pairs with none either.
  std::vector<char> parban(sorok_szama(jobb.sorok), 0);
  for (std::size_t g = 0; g + 1 < terv.csoport_eleje.size(); ++g) {
    const std::uint32_t tol = terv.csoport_eleje[g], ig = terv.csoport_eleje[g + 1];
    if (tol == ig || elert[tol] == 0) continue;
    for (std::uint32_t e = tol; e < ig; ++e) parban[sorrend[e]] = 1;
  }
  std::vector<std::uint32_t> ki;
  for (std::size_t r = 0; r < parban.size(); ++r)
    if (parban[r] == 0) ki.push_back(static_cast<std::uint32_t>(r));
  return ki;
}

void parnelkuli_bal_cellai(const lepes& s, const std::vector<std::string_view>& j,
                           std::vector<std::string_view>& b) {
  b.assign(s.bal.oszlopok.size(), hianyzo_cella);
  // From the last pair to the first, so that the first right column of a name is the one left.
  for (std::size_t k = s.terv.bal_poz.size(); k-- > 0;)
    if (s.terv.jobb_poz[k] < j.size()) b[s.terv.bal_poz[k]] = j[s.terv.jobb_poz[k]];
}
