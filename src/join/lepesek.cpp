// The spilling join's shared parts: the steps planned, a right block indexed, and gathered
// left rows joined with it by the step's kind on the workers, each piece's rows written into
// memory of its own up to a bound and the rest of a piece that outgrows it by this thread.
#include "join/lepesek.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "alap/szalak.h"
#include "join/fajtak.h"
#include "join/kereses.h"
#include "join/lanc.h"
#include "join/lancolas.h"
#include "join/par_nelkul.h"
#include "join/reszfajl.h"

namespace lemezen_reszletei {

bool futas::nyit(ideiglenes_fajl& f) {
  if (!hiba) hiba = ideiglenest_nyit(b.ideiglenes_mappa, f);
  return !hiba;
}

bool futas::rendben(const ideiglenes_iro& w) {
  if (w.hiba_oka != 0 && !hiba) hiba = ideiglenes_irasi_hiba(b.ideiglenes_mappa, w.hiba_oka);
  return !hiba;
}

bool futas::olvasva(int hiba_oka) {
  if (hiba_oka != 0 && !hiba) hiba = ideiglenes_irasi_hiba(b.ideiglenes_mappa, hiba_oka);
  return !hiba;
}

bool fokozat::darab(const tabla& d) {
  for (std::size_t i = 0; i < sorok_szama(d.sorok); ++i) {
    const std::string_view s = sor_szovege(d.sorok, i);
    if (!sor({s.data(), s.size() + 1})) return false;
  }
  return true;
}

bool sorokra(std::string_view bajtok, fokozat& t) {
  while (!bajtok.empty()) {
    const std::size_t lf = bajtok.find('\n');
    if (!t.sor(bajtok.substr(0, lf + 1))) return false;
    bajtok.remove_prefix(lf + 1);
  }
  return true;
}

namespace {

void koztes_sort_ir(kimenet& k, const std::vector<std::string_view>& cellak) {
  std::size_t hossz = cellak.size();
  for (const std::string_view c : cellak) hossz += c.size();
  if (hossz > kimenet_puffer) {
    for (std::size_t i = 0; i < cellak.size(); ++i) {
      nyersen_ir(k, cellak[i]);
      nyersen_ir(k, i + 1 < cellak.size() ? "," : "\n");
    }
    return;
  }
  char* p = helyet_ad(k, hossz);
  for (const std::string_view c : cellak) {
    std::memcpy(p, c.data(), c.size());
    p += c.size();
    *p++ = ',';
  }
  p[-1] = '\n';
  k.hossz += hossz;
}

// Rows written through a sink in memory into `ki`, a record per call of `nyit` and `zar`
// where numbers are given; `tele` hands `ki` on where it holds `korlat` bytes.
struct iras {
  kimenet& k;
  std::string& ki;
  const std::uint64_t* szamok;
  std::size_t fej = 0;
  std::uint64_t szam = 0;
  void nyit(std::size_t sor) {
    if (szamok == nullptr) return;
    szam = szamok[sor];
    fej = ki.size();
    ki.append(rekord_feje, '\0');
  }
  void zar() {
    kimenet_urit(k);
    if (szamok == nullptr) return;
    // The head takes what its numbers need of the room kept for it; the text moves up to it.
    char h[rekord_feje];
    const std::size_t n = rekord_fejet_ir(h, szam, ki.size() - fej - rekord_feje);
    std::memcpy(ki.data() + fej + rekord_feje - n, h, n);
    ki.erase(fej, rekord_feje - n);
  }
};

// Where a piece of left rows stopped: the left row, and the matches of it already handed out.
struct megallas {
  std::size_t sor, kihagy;
};

// The pairs of the left rows [eleje, vege) of `l` with the indexed right block `r`, from
// match `kihagy` of the first, written by `ir` (see iras), marked as `j` asks. Stops once
// `ki` holds `korlat` bytes, or hands them to `tovabb` there and goes on where that is given.
megallas illeszt(const lanc& l, const tabla& r, const join_terv& terv, const std::uint64_t* szamok,
                 std::size_t eleje, std::size_t vege, std::size_t kihagy, std::uint64_t korlat,
                 const sor_iro& ir, kimenet& k, std::string& ki, jelek jel,
                 const std::function<bool(std::string_view)>* tovabb) {
  std::vector<std::string_view> j, sor;
  megallas m{vege, 0};
  bool leallt = false;
  iras w{k, ki, szamok};
  // Where `ki` is full: false where this piece stops there.
  const auto tele = [&](std::size_t bal, std::size_t i) {
    if (tovabb == nullptr) {
      m = {bal, i};
      return false;
    }
    if (!(*tovabb)(ki)) {
      leallt = true;
      return false;
    }
    ki.clear();
    return true;
  };
  join_bejar(
      l, r, terv,
      [&](std::size_t bal, std::span<const std::uint32_t> jobbak,
          const std::vector<std::string_view>& cellak) {
        if (jel.bal != nullptr) jel.bal[bal] = 1;
        if (jel.jobb != nullptr)
          for (const std::uint32_t s : jobbak) jel.jobb[s].store(1, std::memory_order_relaxed);
        if (!jel.parokat) return true;
        const std::size_t tol = bal == eleje ? std::min(kihagy, jobbak.size()) : 0;
        if (tol == jobbak.size()) return true;
        if (ki.size() >= korlat && !tele(bal, tol)) return false;
        w.nyit(bal);
        for (std::size_t i = tol; i < jobbak.size(); ++i) {
          if (i > tol && ki.size() + k.hossz >= korlat) {
            w.zar();
            if (!tele(bal, i)) return false;
            w.nyit(bal);
          }
          sort_bont(jobb_sor_eleje(r, terv, jobbak[i]), jobb_szoveg_vege(r, terv), j);
          join_sort_epit(cellak, j, terv, sor);
          ir(k, sor);
        }
        w.zar();
        return true;
      },
      eleje, vege);
  if (leallt) m = {vege, 0};
  return m;
}

// The bytes of `ki` handed on whenever they reach the bound, and at the end.
struct sorozat {
  std::string ki;
  kimenet k;
  sorozat() { memoriaba_nyit(k, ki); }
  bool ha_tele(const futas& f, const std::function<bool(std::string_view)>& tovabb) {
    if (ki.size() < f.k.munkara) return true;
    const bool ok = tovabb(ki);
    ki.clear();
    return ok;
  }
};

}  // namespace

const sor_iro koztes_iro = koztes_sort_ir;

std::vector<folyo_lepes> lepeseket_tervez(const std::vector<folyo_tabla>& tablak,
                                          join_fajta fajta) {
  std::vector<folyo_lepes> l(tablak.size() > 1 ? tablak.size() - 1 : 0);
  std::vector<std::string> oszlopok = tablak.empty() ? std::vector<std::string>{}
                                                     : tablak[0].oszlopok;
  for (std::size_t i = 0; i < l.size(); ++i) {
    l[i].hanyadik = i;
    l[i].jobb = &tablak[i + 1];
    l[i].fajta = fajta;
    l[i].bal_fej.oszlopok = oszlopok;
    l[i].jobb_fej.nev = tablak[i + 1].nev;
    l[i].jobb_fej.oszlopok = tablak[i + 1].oszlopok;
    join_parokat_keres(lanc_tablabol(l[i].bal_fej), l[i].jobb_fej, l[i].terv);
    if (!szuro(fajta)) oszlopok = l[i].terv.oszlopok;
    l[i].oszlopai = oszlopok;
  }
  return l;
}

void parokat_keres(const futas& f, const folyo_lepes& lp, const tabla& bal, const tabla& r,
                   const join_terv& terv) {
  if (!f.latott || (f.latott[lp.hanyadik].load(std::memory_order_relaxed) & latott_par) != 0 ||
      terv.bal_poz.empty() || sorok_szama(bal.sorok) == 0 || kiadott_sorok(terv).empty())
    return;
  if (van_par(lanc_tablabol(bal), r, terv, f.b)) latta(f, lp, latott_par);
}

void indexel(const folyo_lepes& lp, tabla& r, join_terv& terv, const futas& f) {
  gyujtest_zar(r);
  terv = join_terv{};
  join_elokeszit(lanc_tablabol(lp.bal_fej), r, terv, f.b, false, szukitett_sorok{true, nullptr});
  if (!jobbat_megtart(lp.fajta)) sorrend_helyekre(r, terv, f.b);
}

bool darabot_illeszt(const tabla& bal, const std::uint64_t* szamok, const tabla& r,
                     const join_terv& terv, const sor_iro& ir, const futas& f, jelek jel,
                     const std::function<bool(std::string_view)>& tovabb) {
  const lanc l = lanc_tablabol(bal);
  // Pieces a quarter of the last step's in memory: a left row may have many matches, and a
  // piece that outgrows its bound, smaller than in memory, is finished by this thread alone.
  const std::size_t n = l.sorok,
                    darab = std::max<std::size_t>(
                        1, std::min(f.b.lanc_darab_sorai, f.b.eredmeny_darab_sorai / 4));
  const std::size_t darabok = (n + darab - 1) / darab;
  struct resz {
    sorozat s;
    megallas hol{};
  };
  if (szalak_szama(f.b.szalak) <= 1 || darabok < 2) {
    resz d;
    illeszt(l, r, terv, szamok, 0, n, 0, f.k.munkara, ir, d.s.k, d.s.ki, jel, &tovabb);
    return tovabb(d.s.ki);
  }
  bool rendben = true;
  resz folytatas;
  sorrendben<resz>(
      f.b.szalak, darabok,
      [&](std::size_t i, resz& d) {
        d.s.ki.clear();
        d.hol = illeszt(l, r, terv, szamok, i * darab, std::min(n, (i + 1) * darab), 0,
                        f.k.munkara, ir, d.s.k, d.s.ki, jel, nullptr);
      },
      [&](std::size_t i, resz& d) {
        rendben = tovabb(d.s.ki);
        const std::size_t vege = std::min(n, (i + 1) * darab);
        if (rendben && d.hol.sor < vege) {
          folytatas.s.ki.clear();
          illeszt(l, r, terv, szamok, d.hol.sor, vege, d.hol.kihagy, f.k.munkara, ir,
                  folytatas.s.k, folytatas.s.ki, jel, &tovabb);
          rendben = tovabb(folytatas.s.ki);
        }
        return rendben;
      });
  return rendben;
}

bool balokat_ir(const tabla& bal, const std::uint8_t* parja, const std::uint64_t* szamok,
                const folyo_lepes& lp, const sor_iro& ir, const futas& f,
                const std::function<bool(std::string_view)>& tovabb) {
  const bool kulso_lepes = kulso(lp.fajta);
  const std::uint8_t kell = lp.fajta == join_fajta::felig ? 1 : 0;
  const std::vector<std::string_view> nincs(lp.jobb_fej.oszlopok.size(), hianyzo_cella);
  std::vector<std::string_view> cellak, sor;
  sorozat s;
  iras w{s.k, s.ki, szamok};
  for (std::size_t i = 0; i < sorok_szama(bal.sorok); ++i) {
    if (parja[i] != kell) continue;
    sort_bont(bal.sorok, i, cellak);
    w.nyit(i);
    if (kulso_lepes) {
      join_sort_epit(cellak, nincs, lp.terv, sor);
      ir(s.k, sor);
    } else {
      ir(s.k, cellak);
    }
    w.zar();
    if (!s.ha_tele(f, tovabb)) return false;
  }
  return tovabb(s.ki);
}

bool jobbakat_ir(const tabla& r, const std::atomic<std::uint8_t>* parja,
                 const std::uint64_t* szamok, const folyo_lepes& lp, const join_terv& terv,
                 const sor_iro& ir, const futas& f,
                 const std::function<bool(std::string_view)>& tovabb) {
  const lanc bal = lanc_tablabol(lp.bal_fej);
  const lepes l{bal, r, terv, lp.fajta, {}};
  std::vector<std::string_view> j, b, sor;
  sorozat s;
  iras w{s.k, s.ki, szamok};
  for (std::size_t i = 0; i < sorok_szama(r.sorok); ++i) {
    if (parja[i].load(std::memory_order_relaxed) != 0) continue;
    sort_bont(r.sorok, i, j);
    parnelkuli_bal_cellai(l, j, b);
    join_sort_epit(b, j, terv, sor);
    w.nyit(i);
    ir(s.k, sor);
    w.zar();
    if (!s.ha_tele(f, tovabb)) return false;
  }
  return tovabb(s.ki);
}

bool bal_kulso_illeszt(const tabla& bal, const tabla& r, const folyo_lepes& lp,
                       const join_terv& terv, const sor_iro& ir, const futas& f,
                       std::atomic<std::uint8_t>* jobb_parja,
                       const std::function<bool(std::string_view)>& tovabb) {
  const lanc l = lanc_tablabol(bal);
  const lepes s{l, r, terv, lp.fajta, {}};
  std::vector<std::string_view> sor;
  sorozat ki;
  bool rendben = true;
  lepes_sorait_bejar(
      s,
      [&](const std::vector<std::string_view>& b, const std::vector<std::string_view>* j,
          std::size_t bal_sor, std::uint32_t jobb_sor) {
        // A left row without a partner comes with the right's cells missing, and no right row.
        const bool par = (*j).empty() || (*j)[0].data() != hianyzo_cella.data();
        if (par && jobb_parja != nullptr && bal_sor < l.sorok)
          jobb_parja[jobb_sor].store(1, std::memory_order_relaxed);
        join_sort_epit(b, *j, terv, sor);
        ir(ki.k, sor);
        kimenet_urit(ki.k);
        return rendben = ki.ha_tele(f, tovabb);
      },
      0, l.sorok, 0);
  return rendben && tovabb(ki.ki);
}

}  // namespace lemezen_reszletei
