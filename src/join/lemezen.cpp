// The spilling join's steps, each a stage that the rows of the chain so far pass through in
// order: a step whose right table fits is joined a piece of left rows at a time against that
// table held whole; any other is cut into parts by the key's hash, its parts joined pair by
// pair, the right part in blocks where one key holds more rows than fit, and the results
// merged back by left-row number into the next stage.
#include "join/lemezen.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <span>

#include "alap/ideiglenes.h"
#include "alap/profil.h"
#include "alap/szalak.h"
#include "join/index.h"
#include "join/kereses.h"
#include "join/kulcsok.h"
#include "join/lanc.h"
#include "join/lancolas.h"
#include "join/osszekapcsolas.h"
#include "join/reszfajl.h"

namespace {

constexpr std::uint64_t kib = 1024, mib = kib * kib;

std::uint64_t kozott(std::uint64_t x, std::uint64_t also, std::uint64_t felso) {
  return std::min(std::max(x, also), felso);
}

// What the memory is shared out as: the pieces a table is read and a chain's rows joined in,
// the buffers of each spill file, and the right rows that a pair of parts holds.
struct keretek {
  std::uint64_t osszes;
  std::uint64_t darab;     // bytes of rows read or gathered at a time
  std::uint64_t fajlokra;  // buffers of the spill files a stage writes or reads at once
  std::uint64_t munkara;   // result bytes a worker's piece may grow to
};

keretek keretet_oszt(const beallitasok& b) {
  const std::uint64_t k = b.memoria_keret != 0 ? b.memoria_keret : std::uint64_t{1} << 40;
  const std::uint64_t szalak = szalak_szama(b.szalak);
  // The floors matter only to budgets far below any a run is given, such as the tests'. A
  // worker's piece is one of two slots per thread (see sorrendben).
  return {k, kozott(k / 16, kib, 16 * mib), k / 8, kozott(k / (8 * szalak), 256, 4 * mib)};
}

// A right table held in memory costs about its text again in row starts, slots and groups.
std::uint64_t tartott_meret(std::uint64_t szoveg, std::uint64_t sorok) {
  return 2 * szoveg + 48 * sorok;
}

// A run with parts of many steps holds many spill files open at once.
void fajlkorlatot_emel() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

// Rows gathered into a table of their own, each holding exactly its header's cells (as the
// rows of every table the spilling join reads do).
void sort_gyujt(tabla& t, std::string_view sor) {
  t.sorok.kezdet.push_back(t.sorok.tar->size());
  t.sorok.tar->append(sor);
}

void gyujtest_zar(tabla& t) {
  if (!t.sorok.kezdet.empty()) t.sorok.legrovidebb = t.sorok.leghosszabb = t.oszlopok.size();
}

void gyujtest_urit(tabla& t) {
  t.sorok.tar->clear();
  t.sorok.kezdet.clear();
  t.sorok.legrovidebb = std::numeric_limits<std::size_t>::max();
  t.sorok.leghosszabb = 0;
}

// The state that every stage of a run shares.
struct futas {
  const beallitasok& b;
  const sor_iro& ir;
  const std::function<kimenet*()>& kimenetet_ad;
  keretek k;
  lemezen_meresek m;
  hibauzenet hiba;

  bool nyit(ideiglenes_fajl& f) {
    if (!hiba) hiba = ideiglenest_nyit(b.ideiglenes_mappa, f);
    return !hiba;
  }
  bool rendben(const ideiglenes_iro& w) {
    if (w.hiba_oka != 0 && !hiba) hiba = ideiglenes_irasi_hiba(b.ideiglenes_mappa, w.hiba_oka);
    return !hiba;
  }
  bool olvasva(int hiba_oka) {
    if (hiba_oka != 0 && !hiba) hiba = ideiglenes_irasi_hiba(b.ideiglenes_mappa, hiba_oka);
    return !hiba;
  }
};

// A stage that the chain's rows pass through in order, each row's text closed by '\n'.
struct fokozat {
  virtual ~fokozat() = default;
  virtual bool sor(std::string_view sor) = 0;
  virtual bool vege() = 0;
  // The rows of a piece read from a table, in order.
  virtual bool darab(const tabla& d) {
    for (std::size_t i = 0; i < sorok_szama(d.sorok); ++i) {
      const std::string_view s = sor_szovege(d.sorok, i);
      if (!sor({s.data(), s.size() + 1})) return false;
    }
    return true;
  }
};

// The output: bytes the last step made already, or rows of a join list of one table, which
// are written here.
struct kimeneti_fokozat final : fokozat {
  futas& f;
  kimenet* k = nullptr;
  std::vector<std::string_view> cellak;
  explicit kimeneti_fokozat(futas& fu) : f(fu) {}
  bool nyitva() { return k != nullptr || (k = f.kimenetet_ad()) != nullptr; }
  bool bajtok(std::string_view b) {
    if (!nyitva()) return false;
    nyersen_ir(*k, b);
    return !k->hibas;
  }
  bool sor(std::string_view s) override {
    if (!nyitva()) return false;
    sort_bont(s.data(), s.data() + s.size(), cellak);
    f.ir(*k, cellak);
    return !k->hibas;
  }
  bool vege() override { return true; }
};

// A row of a step before the last, as the next step reads it: its cells joined by ','.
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

// Hands each row of `bajtok`, whole rows closed by '\n', to `t`.
bool sorokra(std::string_view bajtok, fokozat& t) {
  while (!bajtok.empty()) {
    const std::size_t lf = bajtok.find('\n');
    if (!t.sor(bajtok.substr(0, lf + 1))) return false;
    bajtok.remove_prefix(lf + 1);
  }
  return true;
}

// Where a step's result goes: the rows of a step before the last to the next step, the last
// step's bytes, written by the run's writer, into the output.
struct atadas {
  const sor_iro& ir;
  std::function<bool(std::string_view)> bajtok;
  fokozat& tovabb;
};

const sor_iro koztes_iro = koztes_sort_ir;

// A step of the chain: its two sides' columns and its pairs.
struct folyo_lepes {
  const folyo_tabla* jobb;
  tabla bal_fej, jobb_fej;  // their headers alone
  join_terv terv;
};

std::vector<folyo_lepes> lepeseket_tervez(const std::vector<folyo_tabla>& tablak) {
  std::vector<folyo_lepes> l(tablak.size() > 1 ? tablak.size() - 1 : 0);
  std::vector<std::string> oszlopok = tablak.empty() ? std::vector<std::string>{}
                                                     : tablak[0].oszlopok;
  for (std::size_t i = 0; i < l.size(); ++i) {
    l[i].jobb = &tablak[i + 1];
    l[i].bal_fej.oszlopok = oszlopok;
    l[i].jobb_fej.nev = tablak[i + 1].nev;
    l[i].jobb_fej.oszlopok = tablak[i + 1].oszlopok;
    join_parokat_keres(lanc_tablabol(l[i].bal_fej), l[i].jobb_fej, l[i].terv);
    oszlopok = l[i].terv.oszlopok;
  }
  return l;
}

// Where a piece of left rows stopped: the left row, and the matches of it already handed out.
struct megallas {
  std::size_t sor, kihagy;
};

// The result rows of the left rows [eleje, vege) of `l` with the indexed right table `r`,
// from match `kihagy` of the first, written by `ir` through `k` (which writes into `ki`):
// under the left rows' numbers `szamok`, a record per left row, where given. Stops once `ki`
// holds `korlat` bytes, or hands them to `tovabb` there and goes on where that is given.
megallas illeszt(const lanc& l, const tabla& r, const join_terv& terv, const std::uint64_t* szamok,
                 std::size_t eleje, std::size_t vege, std::size_t kihagy, std::uint64_t korlat,
                 const sor_iro& ir, kimenet& k, std::string& ki,
                 const std::function<bool(std::string_view)>* tovabb) {
  std::vector<std::string_view> j, sor;
  megallas m{vege, 0};
  bool leallt = false;
  std::size_t fej = 0;
  std::uint64_t szam = 0;
  const auto nyit = [&] {
    if (szamok == nullptr) return;
    fej = ki.size();
    ki.append(rekord_feje, '\0');
  };
  const auto zar = [&] {
    kimenet_urit(k);
    if (szamok != nullptr) rekord_fejet_ir(ki.data() + fej, szam, ki.size() - fej - rekord_feje);
  };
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
        const std::size_t tol = bal == eleje ? std::min(kihagy, jobbak.size()) : 0;
        if (tol == jobbak.size()) return true;
        if (ki.size() >= korlat && !tele(bal, tol)) return false;
        if (szamok != nullptr) szam = szamok[bal];
        nyit();
        for (std::size_t i = tol; i < jobbak.size(); ++i) {
          if (i > tol && ki.size() + k.hossz >= korlat) {
            zar();
            if (!tele(bal, i)) return false;
            nyit();
          }
          sort_bont(jobb_sor_eleje(r, terv, jobbak[i]), szoveg_vege(r.sorok), j);
          join_sort_epit(cellak, j, terv, sor);
          ir(k, sor);
        }
        zar();
        return true;
      },
      eleje, vege);
  if (leallt) m = {vege, 0};
  return m;
}

// Joins every row of the gathered table `bal` with the indexed right table, writing the
// result by `ir` in left-row order to `tovabb` (records under `szamok` where given), on the
// workers a piece of left rows each; false when `tovabb` stopped it.
bool darabot_illeszt(const tabla& bal, const std::uint64_t* szamok, const tabla& r,
                     const join_terv& terv, const sor_iro& ir, const futas& f,
                     const std::function<bool(std::string_view)>& tovabb) {
  const lanc l = lanc_tablabol(bal);
  // Pieces as small as the last step's in memory: a left row may have many matches, and a
  // piece that outgrows its bound is finished by this thread alone.
  const std::size_t n = l.sorok, darab = std::min(f.b.lanc_darab_sorai, f.b.eredmeny_darab_sorai);
  const std::size_t darabok = (n + darab - 1) / darab;
  struct resz {
    std::string ki;
    kimenet k;
    megallas hol{};
  };
  if (szalak_szama(f.b.szalak) <= 1 || darabok < 2) {
    resz d;
    memoriaba_nyit(d.k, d.ki);
    illeszt(l, r, terv, szamok, 0, n, 0, f.k.munkara, ir, d.k, d.ki, &tovabb);
    return tovabb(d.ki);
  }
  bool rendben = true;
  resz folytatas;
  memoriaba_nyit(folytatas.k, folytatas.ki);
  sorrendben<resz>(
      f.b.szalak, darabok,
      [&](std::size_t i, resz& d) {
        d.ki.clear();
        memoriaba_nyit(d.k, d.ki);
        d.hol = illeszt(l, r, terv, szamok, i * darab, std::min(n, (i + 1) * darab), 0,
                        f.k.munkara, ir, d.k, d.ki, nullptr);
      },
      [&](std::size_t i, resz& d) {
        rendben = tovabb(d.ki);
        const std::size_t vege = std::min(n, (i + 1) * darab);
        if (rendben && d.hol.sor < vege) {
          folytatas.ki.clear();
          illeszt(l, r, terv, szamok, d.hol.sor, vege, d.hol.kihagy, f.k.munkara, ir,
                  folytatas.k, folytatas.ki, &tovabb);
          rendben = tovabb(folytatas.ki);
        }
        return rendben;
      });
  return rendben;
}

// Indexes the gathered right rows `r` on the step's pairs.
void indexel(const folyo_lepes& lp, tabla& r, join_terv& terv, const futas& f) {
  gyujtest_zar(r);
  terv = join_terv{};
  join_elokeszit(lanc_tablabol(lp.bal_fej), r, terv, f.b, false, szukitett_sorok{true, nullptr});
  sorrend_helyekre(r, terv, f.b);
}

// A step whose right table is held whole: the chain's rows are gathered a piece at a time and
// joined against it.
struct memoriaban_lepes final : fokozat {
  futas& f;
  const folyo_lepes& lp;
  atadas ki;
  tabla r, bal;
  join_terv terv;

  memoriaban_lepes(futas& fu, const folyo_lepes& l, atadas a) : f(fu), lp(l), ki(std::move(a)) {
    bal.oszlopok = lp.bal_fej.oszlopok;
    r.oszlopok = lp.jobb_fej.oszlopok;
  }
  hibauzenet betolt() {
    hibauzenet h = lp.jobb->olvas(f.k.darab, [&](const tabla& d) {
      for (std::size_t i = 0; i < sorok_szama(d.sorok); ++i) {
        const std::string_view s = sor_szovege(d.sorok, i);
        sort_gyujt(r, {s.data(), s.size() + 1});
      }
      return true;
    });
    if (!h) indexel(lp, r, terv, f);
    return h;
  }
  bool illeszt_es_urit() {
    gyujtest_zar(bal);
    const bool ok = sorok_szama(bal.sorok) == 0 ||
                    darabot_illeszt(bal, nullptr, r, terv, ki.ir, f, ki.bajtok);
    gyujtest_urit(bal);
    return ok;
  }
  bool sor(std::string_view s) override {
    sort_gyujt(bal, s);
    return bal.sorok.tar->size() < f.k.darab || illeszt_es_urit();
  }
  bool vege() override { return illeszt_es_urit() && ki.tovabb.vege(); }
};

// A hash of a row's key of its own, so that the rows of one part still spread over the whole
// index, whose slots the run's key chooses.
std::size_t resze(const std::vector<std::string_view>& cellak, const std::vector<std::size_t>& poz,
                  std::size_t reszek) {
  static const hash_allapot kezdet = szam_hash(0x7265737a656b, hash_kezd());
  return static_cast<std::size_t>(kulcs_hash(cellak, poz, kezdet) % reszek);
}

// The records of a piece's rows [eleje, vege) sorted into their parts by the key at `poz`,
// numbered from `szam` on, and the part of each row: one range of a piece on a worker.
struct reszekre_osztott {
  std::vector<std::string> reszek;
  std::vector<std::uint8_t> reszei;
};

void reszekre_oszt(const sortar& d, std::size_t eleje, std::size_t vege,
                   const std::vector<std::size_t>& poz, std::uint64_t szam, reszekre_osztott& ki) {
  const std::size_t kell = poz.empty() ? 0 : *std::max_element(poz.begin(), poz.end()) + 1;
  // Each part takes about its share of the range's rows, and their heads.
  if (vege > eleje) {
    const std::size_t bajtok = static_cast<std::size_t>(
        (vege < sorok_szama(d) ? d.kezdet[vege] : d.tar->size()) - d.kezdet[eleje]);
    const std::size_t resz = (bajtok + rekord_feje * (vege - eleje)) / ki.reszek.size();
    for (std::string& r : ki.reszek) r.reserve(resz + resz / 4 + 64);
  }
  std::vector<std::string_view> cellak;
  for (std::size_t i = eleje; i < vege; ++i) {
    cellak.clear();
    if (kell > 0)
      cellankent(sor_eleje(d, i), szoveg_vege(d), [&](const char* e, const char* v) {
        cellak.emplace_back(e, static_cast<std::size_t>(v - e));
        return cellak.size() < kell;
      });
    const std::size_t p = resze(cellak, poz, ki.reszek.size());
    ki.reszei.push_back(static_cast<std::uint8_t>(p));
    const std::string_view s = sor_szovege(d, i);
    char fej[rekord_feje + 8];
    ki.reszek[p].append(fej, rekord_fejet_ir(fej, szam + (i - eleje), s.size() + 1));
    ki.reszek[p].append(s.data(), s.size() + 1);
  }
}

// A step cut into parts: the chain's rows and then the right table's are written into the
// part of their key, each row under its number; at the end the parts are joined pair by pair
// and their results merged into the next stage.
struct reszelt_lepes final : fokozat {
  futas& f;
  const folyo_lepes& lp;
  atadas ki;
  std::size_t reszek;
  std::vector<ideiglenes_fajl> bal_fajlok, jobb_fajlok;
  std::deque<ideiglenes_fajl> eredmenyek;
  std::vector<std::vector<const ideiglenes_fajl*>> futasai;  // per part, its blocks' results
  std::vector<ideiglenes_iro> irok;
  ideiglenes_fajl sorrend;  // the part of each left row, a byte each
  ideiglenes_iro sorrend_iro;
  std::vector<std::string_view> cellak;
  std::uint64_t sorszam = 0;
  std::uint64_t par_keret;

  reszelt_lepes(futas& fu, const folyo_lepes& l, atadas a, std::size_t db, std::uint64_t keret)
      : f(fu), lp(l), ki(std::move(a)), reszek(db), par_keret(keret) {}

  std::size_t puffer() const { return kozott(f.k.fajlokra / reszek, 4 * kib, mib); }

  bool fajlokat_nyit(std::vector<ideiglenes_fajl>& fajlok) {
    fajlok.assign(reszek, {});
    irok.assign(reszek, {});
    for (std::size_t p = 0; p < reszek; ++p) {
      if (!f.nyit(fajlok[p])) return false;
      ideiglenes_iro_nyit(irok[p], fajlok[p], puffer());
    }
    return true;
  }
  bool balt_nyit() {
    haladas_szakasz(szakasz::reszekre);
    if (f.hiba || !fajlokat_nyit(bal_fajlok) || !f.nyit(sorrend)) return false;
    ideiglenes_iro_nyit(sorrend_iro, sorrend, mib);
    return true;
  }
  bool fajlokat_zar() {
    if (sorrend_iro.f != nullptr) {
      ideiglenes_urit(sorrend_iro);
      if (!f.rendben(sorrend_iro)) return false;
      sorrend_iro = {};
    }
    for (ideiglenes_iro& w : irok) {
      ideiglenes_urit(w);
      if (!f.rendben(w)) return false;
      f.m.kiirt_bajtok += w.f->meret;
    }
    irok.clear();
    return true;
  }
  bool sor(std::string_view s) override {
    if (irok.empty() && !balt_nyit()) return false;
    sort_bont(s.data(), s.data() + s.size(), cellak);
    const std::size_t p = resze(cellak, lp.terv.bal_poz, reszek);
    const char c = static_cast<char>(p);
    ideiglenesbe_ir(sorrend_iro, {&c, 1});
    rekordot_ir(irok[p], sorszam++, s);
    haladas_all(sorszam);
    return (irok[p].hiba_oka == 0 && sorrend_iro.hiba_oka == 0) ||
           (f.rendben(irok[p]) && f.rendben(sorrend_iro));
  }
  // The rows of a piece read, each into its part, on the workers a range of rows each; the
  // ranges are written in order, so each part keeps its rows' order.
  void darabot_oszt(const tabla& d, const std::vector<std::size_t>& poz, std::uint64_t& szam,
                    bool bal) {
    const std::size_t n = sorok_szama(d.sorok), darab = 16384;
    std::vector<reszekre_osztott> darabok((n + darab - 1) / darab);
    parhuzamosan(f.b.szalak, darabok.size(), [&](std::size_t c) {
      darabok[c].reszek.resize(reszek);
      darabok[c].reszei.reserve(darab);
      reszekre_oszt(d.sorok, c * darab, std::min(n, (c + 1) * darab), poz, szam + c * darab,
                    darabok[c]);
    });
    for (reszekre_osztott& o : darabok) {
      if (bal)
        ideiglenesbe_ir(sorrend_iro,
                        {reinterpret_cast<const char*>(o.reszei.data()), o.reszei.size()});
      for (std::size_t p = 0; p < reszek; ++p) ideiglenesbe_ir(irok[p], o.reszek[p]);
    }
    szam += n;
    haladas_all(szam);
  }
  bool darab(const tabla& d) override {
    if (irok.empty() && !balt_nyit()) return false;
    darabot_oszt(d, lp.terv.bal_poz, sorszam, true);
    return f.rendben(sorrend_iro) &&
           std::all_of(irok.begin(), irok.end(), [&](const ideiglenes_iro& w) { return f.rendben(w); });
  }
  bool jobbat_oszt() {
    haladas_szakasz(szakasz::reszekre);
    if (!fajlokat_nyit(jobb_fajlok)) return false;
    std::uint64_t n = 0;
    hibauzenet h = lp.jobb->olvas(f.k.darab, [&](const tabla& d) {
      darabot_oszt(d, lp.terv.jobb_poz, n, false);
      return std::all_of(irok.begin(), irok.end(), [&](const ideiglenes_iro& w) { return f.rendben(w); });
    });
    if (h && !f.hiba) f.hiba = std::move(h);
    return fajlokat_zar();
  }
  // The left part p joined with its right part, the right rows a block at a time that fits.
  bool part_illeszt(std::size_t p) {
    tabla r;
    r.oszlopok = lp.jobb_fej.oszlopok;
    std::vector<std::uint64_t> szamok;
    std::size_t blokkok = 0;
    int hiba_oka = 0;
    // A row held costs its text and about as much again, and some words in the index.
    const std::uint64_t szoveg_kerete = std::max<std::uint64_t>(par_keret / 3, 256);
    for (std::uint64_t hol = 0; hol < jobb_fajlok[p].meret;) {
      gyujtest_urit(r);
      if (!rekordokat_betolt(jobb_fajlok[p], hol, szoveg_kerete, *r.sorok.tar, r.sorok.kezdet,
                             szamok, hiba_oka))
        return f.olvasva(hiba_oka);
      join_terv terv;
      indexel(lp, r, terv, f);
      if (++blokkok == 2) ++f.m.blokkok;
      if (!balt_illeszt(p, r, terv)) return false;
    }
    return true;
  }
  // Every row of left part p joined with the block `r`: one more file of results.
  bool balt_illeszt(std::size_t p, const tabla& r, const join_terv& terv) {
    ideiglenes_fajl& eredmeny = eredmenyek.emplace_back();
    if (!f.nyit(eredmeny)) return false;
    futasai[p].push_back(&eredmeny);
    ideiglenes_iro w;
    ideiglenes_iro_nyit(w, eredmeny, puffer());
    tabla bal;
    bal.oszlopok = lp.bal_fej.oszlopok;
    std::vector<std::uint64_t> szamok;
    const auto ir = [&](std::string_view bajtok) {
      ideiglenesbe_ir(w, bajtok);
      return w.hiba_oka == 0;
    };
    int hiba_oka = 0;
    for (std::uint64_t hol = 0; hol < bal_fajlok[p].meret;) {
      gyujtest_urit(bal);
      if (!rekordokat_betolt(bal_fajlok[p], hol, f.k.darab, *bal.sorok.tar, bal.sorok.kezdet,
                             szamok, hiba_oka))
        return f.olvasva(hiba_oka);
      gyujtest_zar(bal);
      if (!darabot_illeszt(bal, szamok.data(), r, terv, ki.ir, f, ir)) break;
    }
    ideiglenes_urit(w);
    if (!f.rendben(w)) return false;
    f.m.kiirt_bajtok += eredmeny.meret;
    return true;
  }
  bool vege() override {
    if (f.hiba) return false;
    if (irok.empty() && !balt_nyit()) return false;
    profil_pont("jobb reszekre");
    if (!fajlokat_zar() || !jobbat_oszt()) return false;
    futasai.assign(reszek, {});
    profil_pont("reszek osszekapcsolasa");
    f.m.reszek += reszek;
    for (std::size_t p = 0; p < reszek; ++p) {
      if (p == 0) haladas_szakasz(szakasz::reszek, reszek);
      haladas_all(p + 1);
      if (bal_fajlok[p].meret > 0 && jobb_fajlok[p].meret > 0 && !part_illeszt(p)) return false;
      bal_fajlok[p] = {};
      jobb_fajlok[p] = {};
    }
    profil_pont("osszefesules");
    const std::size_t olvaso_puffer =
        kozott(f.k.fajlokra / std::max<std::size_t>(1, eredmenyek.size() + 1), 4 * kib, mib);
    int hiba_oka = 0;
    haladas_szakasz(szakasz::osszefesules, sorszam);
    const bool vegig = sorrendben_fesul(sorrend, futasai, olvaso_puffer, ki.bajtok, hiba_oka);
    eredmenyek.clear();
    futasai.clear();
    sorrend = {};
    if (!vegig) return f.olvasva(hiba_oka) && false;
    return ki.tovabb.vege();
  }
};

}  // namespace

std::vector<std::string> lemezen_oszlopai(const std::vector<folyo_tabla>& tablak) {
  if (tablak.empty()) return {};
  const std::vector<folyo_lepes> l = lepeseket_tervez(tablak);
  return l.empty() ? tablak[0].oszlopok : std::vector<std::string>(l.back().terv.oszlopok);
}

hibauzenet lemezen_osszekapcsol(const std::vector<folyo_tabla>& tablak, const beallitasok& b,
                                const sor_iro& ir, const std::function<kimenet*()>& kimenetet_ad,
                                figyelmeztetesek* figy, lemezen_meresek* meresek) {
  if (tablak.empty()) return {};
  haladas_szakasz(szakasz::osszekapcsolas);
  fajlkorlatot_emel();
  futas f{b, ir, kimenetet_ad, keretet_oszt(b), {}, {}};
  const std::vector<folyo_lepes> lepesek = lepeseket_tervez(tablak);
  for (const folyo_lepes& lp : lepesek)
    szorzatot_figyel(lanc_tablabol(lp.bal_fej), lp.jobb_fej, lp.terv, figy);
  // The stages from the last to the first: each step's right table held whole while what is
  // held stays within half of the memory, the other steps cut into parts.
  kimeneti_fokozat vegso(f);
  std::vector<std::unique_ptr<fokozat>> fokozatok;
  fokozat* kovetkezo = &vegso;
  std::uint64_t tartott = 0;
  std::vector<memoriaban_lepes*> betoltendok;
  std::vector<std::uint64_t> tartando(lepesek.size());
  for (std::size_t i = 0; i < lepesek.size(); ++i) {
    const std::uint64_t meret = lepesek[i].jobb->meret;
    tartando[i] = meret != 0 && tartott + tartott_meret(meret, meret / 16) <= f.k.osszes / 2
                      ? tartott_meret(meret, meret / 16)
                      : 0;
    tartott += tartando[i];
  }
  const std::uint64_t par_keret =
      std::max<std::uint64_t>((f.k.osszes - std::min(tartott, f.k.osszes)) / 3, kib);
  for (std::size_t i = lepesek.size(); i-- > 0;) {
    const folyo_lepes& lp = lepesek[i];
    fokozat& tovabb = *kovetkezo;
    atadas a = i + 1 == lepesek.size()
                   ? atadas{f.ir, [&vegso](std::string_view b) { return vegso.bajtok(b); }, tovabb}
                   : atadas{koztes_iro, [&tovabb](std::string_view b) { return sorokra(b, tovabb); },
                            tovabb};
    if (tartando[i] != 0) {
      auto m = std::make_unique<memoriaban_lepes>(f, lp, std::move(a));
      betoltendok.push_back(m.get());
      kovetkezo = m.get();
      fokozatok.push_back(std::move(m));
      ++f.m.memoriaban;
    } else {
      const std::uint64_t meret = lp.jobb->meret != 0 ? lp.jobb->meret : std::uint64_t{1} << 36;
      const std::uint64_t kell = tartott_meret(meret, meret / 16);
      const auto reszek = static_cast<std::size_t>(kozott((kell + par_keret - 1) / par_keret, 1, 255));
      fokozatok.push_back(std::make_unique<reszelt_lepes>(f, lp, std::move(a), reszek, par_keret));
      kovetkezo = fokozatok.back().get();
    }
  }
  profil_pont("betoltes");
  for (auto it = betoltendok.rbegin(); it != betoltendok.rend(); ++it)
    if (hibauzenet h = (*it)->betolt()) return h;
  fokozat& elso = *kovetkezo;
  profil_pont("elso reszekre");
  bool vegig = true;
  hibauzenet h = tablak[0].olvas(f.k.darab, [&](const tabla& d) { return vegig = elso.darab(d); });
  if (!h && vegig && !f.hiba) elso.vege();
  profil_meret("kiirt_bajtok", f.m.kiirt_bajtok);
  profil_meret("reszek", f.m.reszek);
  if (meresek != nullptr) *meresek = f.m;
  if (h) return h;
  return f.hiba;
}
