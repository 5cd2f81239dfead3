// The chain's rows: made from tables, read back cell by cell, traced to their input lines and
// turned into a table of their own. Nothing here joins.
#include "lanc.h"

#include <algorithm>

sor_forrasa join_sor_forrasa(const lanc& bal, std::size_t bal_sor, std::size_t bal_cellak,
                             const tabla& jobb, std::size_t jobb_sor, std::size_t jobb_cellak) {
  if (bal_cellak >= bal.oszlopok.size() && jobb_cellak < jobb.oszlopok.size())
    if (const std::uint64_t hely = sor_helye(jobb.sorok, jobb_sor)) return {hely, &jobb};
  return lanc_sor_forrasa(bal, bal_sor);
}

lanc lanc_tablabol(const tabla& t, bool bemeneti) {
  lanc l;
  l.bemeneti = bemeneti;
  l.tablak = {&t};
  l.sorok = sorok_szama(t.sorok);
  l.oszlopok = t.oszlopok;
  l.legrovidebb = t.sorok.legrovidebb;
  return l;
}

lanc lanc_soraibol(const tabla& t, std::vector<std::uint32_t> sorai) {
  lanc l = lanc_tablabol(t);
  l.sorok = sorai.size();
  l.sorszamok = std::move(sorai);
  return l;
}

namespace {

std::size_t cellak_szama(std::string_view sor) {
  return 1 + static_cast<std::size_t>(std::count(sor.begin(), sor.end(), ','));
}

}  // namespace

sor_forrasa lanc_sor_forrasa(const lanc& l, std::size_t sor) {
  // A first table that is a join result holds lines of several tables.
  const auto forras = [&](std::size_t t, std::uint64_t hely) {
    return sor_forrasa{hely, t > 0 || l.bemeneti ? l.tablak[t] : nullptr};
  };
  const std::size_t db = l.tablak.size();
  if (db == 1)
    return forras(0, sor_helye(l.tablak[0]->sorok, l.sorszamok.empty() ? sor : l.sorszamok[sor]));
  const std::uint32_t* szamok = l.sorszamok.data() + sor * db;
  for (std::size_t t = 0; t < db; ++t) {
    const tabla& tb = *l.tablak[t];
    if (cellak_szama(sor_szovege(tb.sorok, szamok[t])) < tb.oszlopok.size())
      if (const std::uint64_t hely = sor_helye(tb.sorok, szamok[t])) return forras(t, hely);
  }
  return forras(0, sor_helye(l.tablak[0]->sorok, szamok[0]));
}

tabla lancot_tablava(const lanc& l) {
  tabla t;
  t.oszlopok = l.oszlopok;
  const bool helyek_kellenek = l.legrovidebb < l.oszlopok.size();
  std::vector<std::string_view> cellak;
  for (std::size_t i = 0; i < l.sorok; ++i) {
    lanc_cellai(l, i, cellak);
    sor_hozzaad(t.sorok, cellak, helyek_kellenek ? lanc_sor_forrasa(l, i).sor : 0);
  }
  return t;
}
