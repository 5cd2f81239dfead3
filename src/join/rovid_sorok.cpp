// The short-row check: the rows that lack a paired cell, on either side, and the first
// combination of the nested scan that reaches one of them.
#include "join/rovid_sorok.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "join/kulcsok.h"

namespace {

// The first pair whose position `poz` a row of `cellak` cells lacks; the number of pairs
// when it lacks none.
std::size_t elso_hianyzo_par(const std::vector<std::size_t>& poz, std::size_t cellak) {
  std::size_t k = 0;
  while (k < poz.size() && poz[k] < cellak) ++k;
  return k;
}

}  // namespace

// Rows too short for a paired position can never match, but the nested scan fails on the
// first combination that reaches a missing cell. When left row l first lacks the position of
// pair k_l and right row r that of pair m_r, the combination fails exactly when the rows agree
// on the pairs before min(k_l, m_r), and on the left side when k_l <= m_r, since the left cell
// is read first. The right rows' paired cells are kept as a tree of prefixes, so that each left
// row finds the first right row it fails with in one walk down its own cells, rather than by
// trying every right row.
std::optional<rovid_sor> rovid_sort_keres(const lanc& bal, const tabla& jobb,
                                          const join_terv& terv) {
  const std::size_t parok = terv.bal_poz.size();
  const std::size_t nb = bal.sorok, nj = sorok_szama(jobb.sorok);
  std::vector<std::string_view> b, j;
  // The deepest a left row walks (the largest k_l) and the deepest one fails (the largest
  // k_l below the number of pairs): a right row's path need go no further than the first
  // when the row is short, and no further than the second when it is not.
  std::size_t bal_mely = parok, rovid_bal_mely = 0;
  bool van_rovid_bal = false;
  if (bal.legrovidebb < terv.bal_kell) {
    bal_mely = 0;
    for (std::size_t l = 0; l < nb; ++l) {
      lanc_cellai(bal, l, b);
      const std::size_t k = elso_hianyzo_par(terv.bal_poz, b.size());
      bal_mely = std::max(bal_mely, k);
      if (k < parok) {
        van_rovid_bal = true;
        rovid_bal_mely = std::max(rovid_bal_mely, k);
      }
    }
  }
  if (!van_rovid_bal && jobb.sorok.legrovidebb >= terv.jobb_kell) return std::nullopt;

  constexpr std::size_t senki = std::numeric_limits<std::size_t>::max();
  struct csucs {
    std::size_t elso;     // the first right row whose path runs through this prefix
    std::size_t vegzodo;  // the first right row whose path ends here, lacking the next pair
  };
  struct el {
    std::size_t szulo;
    std::string_view cella;
    bool operator==(const el&) const = default;
  };
  struct el_hash {
    std::size_t operator()(const el& e) const {
      return kever(cella_hash(e.cella, szam_hash(e.szulo, hash_kezd())));
    }
  };
  std::vector<csucs> csucsok{{0, senki}};  // the empty prefix, which every right row has
  std::unordered_map<el, std::size_t, el_hash> gyerek;
  gyerek.reserve(nj);
  for (std::size_t r = 0; r < nj; ++r) {
    sort_bont(jobb.sorok, r, j);
    const std::size_t m = elso_hianyzo_par(terv.jobb_poz, j.size());
    const std::size_t mely =
        m < parok ? std::min(m, bal_mely) : (van_rovid_bal ? rovid_bal_mely : 0);
    std::size_t cs = 0;
    for (std::size_t d = 0; d < mely; ++d) {
      const auto [hol, uj] = gyerek.try_emplace(el{cs, j[terv.jobb_poz[d]]}, csucsok.size());
      if (uj) csucsok.push_back({r, senki});
      cs = hol->second;
    }
    if (m == mely && m < parok && csucsok[cs].vegzodo == senki) csucsok[cs].vegzodo = r;
  }

  for (std::size_t l = 0; l < nb; ++l) {
    lanc_cellai(bal, l, b);
    const std::size_t k = elso_hianyzo_par(terv.bal_poz, b.size());
    std::size_t elso = senki;
    bool bal_oldalt = false;
    std::size_t cs = 0;
    for (std::size_t d = 0;; ++d) {
      if (d == k) {
        // Every right row that agrees this far and holds pair k fails on the left cell.
        if (k < parok && csucsok[cs].elso < elso) {
          elso = csucsok[cs].elso;
          bal_oldalt = true;
        }
        break;
      }
      if (csucsok[cs].vegzodo < elso) {
        elso = csucsok[cs].vegzodo;
        bal_oldalt = false;
      }
      const auto hol = gyerek.find(el{cs, b[terv.bal_poz[d]]});
      if (hol == gyerek.end()) break;
      cs = hol->second;
    }
    if (elso != senki) return bal_oldalt ? rovid_sor{true, l} : rovid_sor{false, elso};
  }
  return std::nullopt;
}
