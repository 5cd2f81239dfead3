// The last step: the rows of the last join (or of the one entry) walked in left-row order, each
// written in the result's column order, by a plan straight into the buffer where the rows are
// as wide as their headers; on the workers a piece of left rows at a time, kept in order.
#include "join/eredmeny.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "csv/iro.h"
#include "alap/haladas.h"
#include "join/oszloprend.h"
#include "alap/szalak.h"
#include "tablafajl/iro.h"

namespace {

// Calls sor(left cells, right cells or null, left row, right row: its number, or its start
// once sorrend_helyekre has run) for each row of the last step that comes from the left rows
// [eleje, vege), in order, until it returns false; the first `kihagy` rows of left row eleje
// are passed over.
template <class F>
void sorokat_bejar(const utolso_lepes& u, F&& sor, std::size_t eleje = 0,
                   std::size_t vege = std::numeric_limits<std::size_t>::max(),
                   std::size_t kihagy = 0) {
  vege = std::min(vege, u.bal.sorok);
  if (u.jobb == nullptr) {
    std::vector<std::string_view> b;
    for (std::size_t i = eleje + (kihagy > 0 ? 1 : 0); i < vege; ++i) {
      lanc_cellai(u.bal, i, b);
      if (!sor(b, nullptr, i, 0)) return;
    }
    return;
  }
  std::vector<std::string_view> j;
  join_bejar(
      u.bal, *u.jobb, u.terv,
      [&](std::size_t l, std::span<const std::uint32_t> jobbak,
          const std::vector<std::string_view>& b) {
        if (l == eleje) jobbak = jobbak.subspan(std::min(kihagy, jobbak.size()));
        for (const std::uint32_t r : jobbak) {
          sort_bont(jobb_sor_eleje(*u.jobb, u.terv, r), szoveg_vege(u.jobb->sorok), j);
          if (!sor(b, &j, l, r)) return false;
        }
        return true;
      },
      eleje, vege);
}


// The result rows of left rows [eleje, vege) written into `k`, from row `kihagy` of the first;
// stops once `korlat` bytes have passed through k. Returns where it stopped: the left row and
// how many of its rows were written, or {vege, 0} when it got to the end.
struct megallas {
  std::size_t sor, kihagy;
};

// Where written column c of a result row comes from, when the left row holds exactly the
// left operand's columns and the right row the right one's: a left cell or a right one.
struct cella_forrasa {
  bool jobb;
  std::size_t poz;
};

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

// One result row as the plan puts it together, straight into the buffer; false when it is
// longer than the buffer, and nothing was written.
bool terv_szerint_ir(kimenet& k, const std::vector<cella_forrasa>& terv,
                     const std::vector<std::string_view>& b,
                     const std::vector<std::string_view>* j) {
  std::size_t hossz = terv.size() + 1;
  for (const cella_forrasa& f : terv) hossz += (f.jobb ? (*j)[f.poz] : b[f.poz]).size();
  if (hossz > kimenet_puffer) return false;
  char* p = helyet_ad(k, hossz);
  for (const cella_forrasa& f : terv) {
    const std::string_view c = f.jobb ? (*j)[f.poz] : b[f.poz];
    std::memcpy(p, c.data(), c.size());
    p += c.size();
    *p++ = ',';
  }
  p[-1] = '\r';
  *p++ = '\n';
  k.hossz = static_cast<std::size_t>(p - k.puffer.get());
  return true;
}

megallas eredmeny_sorait_ir(kimenet& k, const utolso_lepes& u, const std::vector<std::size_t>& sorrend,
                            std::size_t eleje, std::size_t vege, std::size_t kihagy,
                            std::uint64_t& sorok, std::uint64_t korlat, char csv) {
  std::vector<std::string_view> sor, ki;
  const std::vector<cella_forrasa> terv = iras_terve(u, sorrend);
  const std::size_t bal_db = u.bal.oszlopok.size();
  const std::size_t jobb_db = u.jobb != nullptr ? u.jobb->oszlopok.size() : 0;
  megallas m{vege, 0};
  std::size_t elozo = eleje, irt = kihagy;
  sorokat_bejar(
      u,
      [&](const std::vector<std::string_view>& b, const std::vector<std::string_view>* j,
          std::size_t l, std::size_t) {
        if (l != elozo) {
          elozo = l;
          irt = 0;
        }
        if (k.kiirt + k.hossz >= korlat) {
          m = {l, irt};
          return false;
        }
        // Rows of other widths move cells; they take the general path.
        const bool pontos = b.size() == bal_db && (j == nullptr || j->size() == jobb_db);
        if (csv != 0 && pontos) {
          const auto cella = [&](std::size_t i) {
            return terv[i].jobb ? (*j)[terv[i].poz] : b[terv[i].poz];
          };
          if (!csv_sort_helyben_ir(k, csv, terv.size(), cella)) {
            ki.clear();
            for (std::size_t i = 0; i < terv.size(); ++i) ki.push_back(cella(i));
            csv_sort_ir(k, csv, ki);
          }
        } else if (!pontos || !terv_szerint_ir(k, terv, b, j)) {
          if (j != nullptr) join_sort_epit(b, *j, u.terv, sor);
          rendezett_sor(j != nullptr ? sor : b, sorrend, ki);
          if (csv != 0) {
            csv_sort_ir(k, csv, ki);
          } else {
            sort_ir(k, ki);
          }
        }
        ++irt;
        ++sorok;
        return !k.hibas;
      },
      eleje, vege, kihagy);
  return m;
}

struct eredmeny_darab {
  kimenet k;  // into bajtok
  std::string bajtok;
  std::uint64_t sorok = 0;
  megallas hol{};
};

}  // namespace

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
  sorokat_bejar(u, [&](const std::vector<std::string_view>& b,
                       const std::vector<std::string_view>* j, std::size_t l, std::size_t r) {
    if (b.size() + (j ? j->size() - parok : 0) >= n) return true;
    rovid = j == nullptr ? lanc_sor_forrasa(u.bal, l)
                         : join_sor_forrasa(u.bal, l, b.size(), *u.jobb, r, j->size());
    return false;
  });
  return rovid;
}

void eredmenyt_ir(kimenet& k, const utolso_lepes& u, const std::vector<std::size_t>& sorrend,
                  char csv) {
  constexpr std::uint64_t korlatlan = std::numeric_limits<std::uint64_t>::max();
  const std::size_t n = u.bal.sorok;
  const std::size_t darabok = (n + eredmeny_darab_sorai - 1) / eredmeny_darab_sorai;
  if (szalak_szama() <= 1 || darabok < 2) {
    eredmeny_sorait_ir(k, u, sorrend, 0, n, 0, haladas_eredmeny_sorai, korlatlan, csv);
    return;
  }
  sorrendben<eredmeny_darab>(
      darabok,
      [&](std::size_t i, eredmeny_darab& d) {
        d.bajtok.clear();
        d.sorok = 0;
        memoriaba_nyit(d.k, d.bajtok);
        const std::size_t eleje = i * eredmeny_darab_sorai;
        d.hol = eredmeny_sorait_ir(d.k, u, sorrend, eleje, std::min(n, eleje + eredmeny_darab_sorai),
                                   0, d.sorok, eredmeny_darab_korlat, csv);
        kimenet_zar(d.k);
      },
      [&](std::size_t i, eredmeny_darab& d) {
        kimenet_tovabb(k, d.bajtok);
        haladas_eredmeny_sorai += d.sorok;
        const std::size_t vege = std::min(n, (i + 1) * eredmeny_darab_sorai);
        if (d.hol.sor < vege) {
          eredmeny_sorait_ir(k, u, sorrend, d.hol.sor, vege, d.hol.kihagy, haladas_eredmeny_sorai,
                             korlatlan, csv);
        }
        return !k.hibas;
      });
}
