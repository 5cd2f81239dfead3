// The join run: the entries found, the reduction asked for, the chain grown step by step, and
// the last step streamed into the writer, on the workers a piece at a time; and the messages
// that name what failed.
#include "osszekapcsolas.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "haladas.h"
#include "kimenet.h"
#include "lancolas.h"
#include "muveletek.h"
#include "szalak.h"
#include "szukites.h"
#include "tablairas.h"
#include "uzenet.h"

namespace {

std::string hianyzo_tabla(std::string_view nev) {
  return "Nincs \"" + kiirhato(nev) + "\" nevu tabla!";
}

// A row too short for a position that must be read: a row of an input table, known by its
// line, or one of a join result, known by the input line and table it was built from.
std::string rovid_sor_uzenet(const tabla* bemeneti, std::uint64_t hely) {
  const std::string nev = kiirhato(bemeneti->nev);
  if (hely == 0) return "Tul rovid sor a(z) \"" + nev + "\" tablaban!";
  return "Tul rovid sor a bemeneti fajl " + std::to_string(hely) + ". soraban (\"" + nev +
         "\" tabla)!";
}

std::string rovid_eredmenysor_uzenet(const sor_forrasa& f) {
  if (f.sor == 0) return "Tul rovid sor a join eredmenyeben!";
  const std::string sor = std::to_string(f.sor);
  if (f.tablaja == nullptr)
    return "Tul rovid sor a join eredmenyeben (a bemeneti fajl " + sor + ". sorabol)!";
  return "Tul rovid sor a join eredmenyeben (a bemeneti fajl " + sor + ". sorabol, \"" +
         kiirhato(f.tablaja->nev) + "\" tabla)!";
}

// The right operand is always an input table; the left one is after the first join a chain,
// whose first table after a long chain is a join result.
std::string join_hiba(const join_akadaly& a, const lanc& bal, const tabla& jobb) {
  if (a.tul_sok_soros != nullptr) {
    if (a.tul_sok_soros == bal.tablak[0] && !bal.bemeneti)
      return "Tul sok sor a join eredmenyeben!";
    return "Tul sok sor a(z) \"" + kiirhato(a.tul_sok_soros->nev) + "\" tablaban!";
  }
  const rovid_sor& h = *a.rovid;
  if (!h.bal) return rovid_sor_uzenet(&jobb, sor_helye(jobb.sorok, h.sor));
  if (bal.tablak.size() == 1 && bal.bemeneti)
    return rovid_sor_uzenet(bal.tablak[0], lanc_sor_forrasa(bal, h.sor).sor);
  return rovid_eredmenysor_uzenet(lanc_sor_forrasa(bal, h.sor));
}

// Where the last step of the run takes its rows from: one table alone (a one-entry join
// list) or the join of the run so far with the last table.
struct utolso_lepes {
  lanc bal;
  const tabla* jobb = nullptr;  // null: the rows of bal alone
  join_terv terv;
  std::vector<std::string> oszlopok;
};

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

// The ordering needs a cell for every column in every row of two or more columns; a short
// row can only come from an operand row shorter than its header.
hibauzenet rovid_eredmeny_sort_keres(const utolso_lepes& u) {
  const std::size_t n = u.oszlopok.size();
  if (n < 2) return std::nullopt;
  const bool lehet_rovid =
      u.bal.legrovidebb < u.bal.oszlopok.size() ||
      (u.jobb != nullptr && u.jobb->sorok.legrovidebb < u.jobb->oszlopok.size());
  if (!lehet_rovid) return std::nullopt;
  hibauzenet hiba;
  // A right row that matched holds every paired position, so all of them are left out.
  const std::size_t parok = u.terv.jobb_poz.size();
  sorokat_bejar(u, [&](const std::vector<std::string_view>& b,
                       const std::vector<std::string_view>* j, std::size_t l, std::size_t r) {
    if (b.size() + (j ? j->size() - parok : 0) >= n) return true;
    if (j == nullptr) {
      // A one-entry join list: its table's own row.
      hiba = rovid_sor_uzenet(u.bal.tablak[0], lanc_sor_forrasa(u.bal, l).sor);
    } else {
      hiba = rovid_eredmenysor_uzenet(join_sor_forrasa(u.bal, l, b.size(), *u.jobb, r, j->size()));
    }
    return false;
  });
  return hiba;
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

megallas eredmeny_sorait_ir(kimenet& k, const utolso_lepes& u,
                            const std::vector<std::size_t>& sorrend, std::size_t eleje,
                            std::size_t vege, std::size_t kihagy, std::uint64_t& sorok,
                            std::uint64_t korlat) {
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
        if (b.size() != bal_db || (j != nullptr && j->size() != jobb_db) ||
            !terv_szerint_ir(k, terv, b, j)) {
          if (j != nullptr) join_sort_epit(b, *j, u.terv, sor);
          rendezett_sor(j != nullptr ? sor : b, sorrend, ki);
          sort_ir(k, ki);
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

void eredmenyt_ir(kimenet& k, const utolso_lepes& u, const std::vector<std::size_t>& sorrend) {
  constexpr std::uint64_t korlatlan = std::numeric_limits<std::uint64_t>::max();
  const std::size_t n = u.bal.sorok;
  const std::size_t darabok = (n + eredmeny_darab_sorai - 1) / eredmeny_darab_sorai;
  if (szalak_szama() <= 1 || darabok < 2) {
    eredmeny_sorait_ir(k, u, sorrend, 0, n, 0, haladas_eredmeny_sorai, korlatlan);
    return;
  }
  sorrendben<eredmeny_darab>(
      darabok,
      [&](std::size_t i, eredmeny_darab& d) {
        d.bajtok.clear();
        d.sorok = 0;
        memoriaba_nyit(d.k, d.bajtok);
        const std::size_t eleje = i * eredmeny_darab_sorai;
        d.hol =
            eredmeny_sorait_ir(d.k, u, sorrend, eleje, std::min(n, eleje + eredmeny_darab_sorai), 0,
                               d.sorok, eredmeny_darab_korlat);
        kimenet_zar(d.k);
      },
      [&](std::size_t i, eredmeny_darab& d) {
        kimenet_tovabb(k, d.bajtok);
        haladas_eredmeny_sorai += d.sorok;
        const std::size_t vege = std::min(n, (i + 1) * eredmeny_darab_sorai);
        if (d.hol.sor < vege) {
          eredmeny_sorait_ir(k, u, sorrend, d.hol.sor, vege, d.hol.kihagy, haladas_eredmeny_sorai,
                             korlatlan);
        }
        return !k.hibas;
      });
}

}  // namespace

hibauzenet osszekapcsol(const std::vector<std::string>& join_lista,
                        const std::vector<tabla>& tablak, const kimenet_cel& cel, bool szukitve) {
  haladas_szakasz(szakasz::osszekapcsolas);
  std::unordered_map<std::string_view, const tabla*, szoveg_hash> elso_ilyen;
  elso_ilyen.reserve(tablak.size());
  for (const tabla& t : tablak) elso_ilyen.try_emplace(t.nev, &t);
  // The entries' tables up to the first that is missing; that one is named when the run gets to it.
  std::vector<const tabla*> b;
  for (const std::string& nev : join_lista) {
    const auto talalt = elso_ilyen.find(nev);
    if (talalt == elso_ilyen.end()) break;
    b.push_back(talalt->second);
  }

  utolso_lepes u;
  std::unique_ptr<tabla> koztes;  // a long chain turned into a table, which u.bal starts from
  if (!join_lista.empty()) {
    // A join of two needs no reduction: it makes no rows that a later step could drop.
    std::optional<szukites> sz;
    // Row numbers of a table too large to number are refused by the step that reaches it.
    const bool szamozhato = std::all_of(
        b.begin(), b.end(), [](const tabla* t) { return sorok_szama(t->sorok) <= sorszam_korlat; });
    if (szukitve && szamozhato && b.size() == join_lista.size() && b.size() >= 3) sz = szukit(b);
    // After the reduction no row is short, so a step only pairs and indexes what is left.
    const auto elokeszit = [&](std::size_t i, join_terv& terv) -> join_akadaly {
      if (!sz) return join_elokeszit(u.bal, *b[i], terv);
      if (const tabla* t = tul_sok_soros_tabla(u.bal, *b[i])) return {std::nullopt, t};
      join_parokat_keres(u.bal, *b[i], terv);
      join_indexel(*b[i], terv, sorai_ha_kevesebb(*sz, i));
      return {};
    };
    if (b.empty()) return hianyzo_tabla(join_lista[0]);
    u.bal =
        sz && sz->sorai[0] ? lanc_soraibol(*b[0], std::move(*sz->sorai[0])) : lanc_tablabol(*b[0]);
    for (std::size_t i = 1; i + 1 < join_lista.size(); ++i) {
      if (i >= b.size()) return hianyzo_tabla(join_lista[i]);
      join_terv terv;
      if (const join_akadaly h = elokeszit(i, terv)) return join_hiba(h, u.bal, *b[i]);
      u.bal = lancot_bovit(u.bal, *b[i], terv);
      // Each row of a chain is assembled from all its tables; a long chain becomes a table.
      if (u.bal.tablak.size() >= 8) {
        auto uj = std::make_unique<tabla>(lancot_tablava(u.bal));
        u.bal = lanc_tablabol(*uj, false);
        koztes = std::move(uj);
      }
    }
    if (join_lista.size() == 1) {
      u.oszlopok = u.bal.oszlopok;
    } else {
      if (b.size() < join_lista.size()) return hianyzo_tabla(join_lista.back());
      u.jobb = b.back();
      if (const join_akadaly h = elokeszit(b.size() - 1, u.terv))
        return join_hiba(h, u.bal, *u.jobb);
      u.oszlopok = u.terv.oszlopok;
    }
    if (hibauzenet h = rovid_eredmeny_sort_keres(u)) return h;
    // From here on the right rows are only read.
    if (u.jobb != nullptr) sorrend_helyekre(*u.jobb, u.terv);
  }

  const std::vector<std::size_t> sorrend = rendez_sorrend(u.oszlopok);
  std::vector<std::string> rendezett(u.oszlopok.size());
  for (std::size_t j = 0; j < sorrend.size(); ++j) rendezett[j] = u.oszlopok[sorrend[j]];

  kimenet k;
  if (cel.memoria != nullptr) {
    memoriaba_nyit(k, *cel.memoria);
  } else if (hibauzenet h = kimenet_nyit(k, cel.utvonal)) {
    return h;
  }
  haladas_szakasz(szakasz::iras);
  join_listat_ir(k, join_lista);
  for (const tabla& t : tablak) tablat_ir(k, t);
  if (!rendezett.empty()) {
    tablafejet_ir(k, "result", rendezett);
    eredmenyt_ir(k, u, sorrend);
  }
  return kimenet_zar(k);
}
