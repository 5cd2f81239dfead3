// The last step's plan of the written columns, and its search for a row too short for the
// ordering of the columns; the walk and the writing themselves are templates on the writer.
#include "join/eredmeny.h"

#include <algorithm>

std::vector<cella_forrasa> iras_terve(const utolso_lepes& u,
                                      const std::vector<std::size_t>& sorrend) {
  // A result row is the left cells, then the right cells that no pair took.
  std::vector<cella_forrasa> osszefuzve;
  for (std::size_t p = 0; p < u.bal.oszlopok.size(); ++p) osszefuzve.push_back({false, p});
  if (u.jobb != nullptr)
    for (std::size_t p = 0; p < u.jobb->oszlopok.size(); ++p)
      if (!parban_all(u.terv.jobb_parban, p)) osszefuzve.push_back({true, p});
  std::vector<cella_forrasa> terv;
  for (const std::size_t p : sorrend) terv.push_back(osszefuzve[p]);
  return terv;
}

std::optional<sor_forrasa> rovid_eredmeny_sort_keres(const utolso_lepes& u) {
  const std::size_t n = u.oszlopok.size();
  if (n < 2) return std::nullopt;
  const bool lehet_rovid =
      u.bal.legrovidebb < u.bal.oszlopok.size() ||
      (u.jobb != nullptr && u.jobb->sorok.legrovidebb < u.jobb->oszlopok.size());
  if (!lehet_rovid) return std::nullopt;
  std::optional<sor_forrasa> rovid;
  // A right row that matched holds every paired position, so all of them are left out.
  const std::size_t parok = u.terv.jobb_poz.size();
  eredmeny_reszletei::sorokat_bejar(
      u,
      [&](const std::vector<std::string_view>& b, const std::vector<std::string_view>* j,
          std::size_t l, std::size_t r) {
        if (b.size() + (j ? j->size() - std::min(parok, j->size()) : 0) >= n) return true;
        // A right row without a partner brings its own line.
        if (l >= u.bal.sorok) {
          rovid = sor_forrasa{sor_helye(u.jobb->sorok, r), u.jobb};
        } else if (j == nullptr) {
          rovid = lanc_sor_forrasa(u.bal, l);
        } else {
          rovid = join_sor_forrasa(u.bal, l, b.size(), *u.jobb, r, j->size());
        }
        return false;
      },
      0, std::numeric_limits<std::size_t>::max(), 0);
  return rovid;
}
