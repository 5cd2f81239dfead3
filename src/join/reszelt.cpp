// The step cut into parts: each row into the spill file of its key's part under its number,
// each left row's part into one more, every pair of parts joined in memory by the index, the
// right part a block at a time where one key holds more rows than fit, what the kind keeps
// without a partner written after the pairs, and the parts' results merged back led by the
// file of the left rows' parts (the right rows kept alone after them, led by theirs).
#include "join/reszelt.h"

#include <algorithm>
#include <deque>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "alap/haladas.h"
#include "alap/memoriakeret.h"
#include "alap/profil.h"
#include "alap/szalak.h"
#include "join/fajtak.h"
#include "join/kulcsok.h"
#include "join/reszfajl.h"

namespace lemezen_reszletei {

namespace {

// A hash of a row's key of its own, so that the rows of one part still spread over the whole
// index, whose slots the run's key chooses.
std::size_t resze(const char* sor, const char* vege, const std::vector<std::size_t>& poz,
                  std::size_t reszek, std::vector<std::string_view>& cellak) {
  static const hash_allapot kezdet = szam_hash(0x7265737a656b, hash_kezd());
  // Only the cells up to the key's last are cut.
  const std::size_t kell = poz.empty() ? 0 : *std::max_element(poz.begin(), poz.end()) + 1;
  cellak.clear();
  if (kell > 0)
    cellankent(sor, vege, [&](const char* e, const char* v) {
      cellak.emplace_back(e, static_cast<std::size_t>(v - e));
      return cellak.size() < kell;
    });
  return static_cast<std::size_t>(kulcs_hash(cellak, poz, kezdet) % reszek);
}

// The records of a piece's rows [eleje, vege) sorted into their parts by the key at `poz`,
// numbered from `szam` on, and the part of each row: one range of a piece on a worker, on
// cache lines of its own, as its vectors grow at every row beside the other workers' ranges.
struct alignas(64) reszekre_osztott {
  std::vector<std::string> reszek;
  std::vector<std::uint8_t> reszei;
};

void reszekre_oszt(const sortar& d, std::size_t eleje, std::size_t vege,
                   const std::vector<std::size_t>& poz, std::uint64_t szam, reszekre_osztott& ki) {
  // Each part takes about its share of the range's rows, and their heads.
  if (vege > eleje) {
    const std::size_t bajtok = static_cast<std::size_t>(
        (vege < sorok_szama(d) ? d.kezdet[vege] : d.tar->size()) - d.kezdet[eleje]);
    const std::size_t resz = (bajtok + 8 * (vege - eleje)) / ki.reszek.size();
    for (std::string& r : ki.reszek) r.reserve(resz + resz / 4 + 64);
  }
  std::vector<std::string_view> cellak;
  for (std::size_t i = eleje; i < vege; ++i) {
    const std::size_t p = resze(sor_eleje(d, i), szoveg_vege(d), poz, ki.reszek.size(), cellak);
    ki.reszei.push_back(static_cast<std::uint8_t>(p));
    const std::string_view s = sor_szovege(d, i);
    char fej[rekord_feje];
    ki.reszek[p].append(fej, rekord_fejet_ir(fej, szam + (i - eleje), s.size() + 1));
    ki.reszek[p].append(s.data(), s.size() + 1);
  }
}

// Whether the kind writes left rows alone after the pairs of their part: those without a
// partner (left, full, anti) or with one (semi).
bool balokat_is(join_fajta f) {
  return f == join_fajta::bal || f == join_fajta::teljes || szuro(f);
}

// A spill file and the buffer it is written through.
struct irt_fajl {
  ideiglenes_fajl fajl;
  ideiglenes_iro iro;
};

struct reszelt final : fokozat {
  futas& f;
  const folyo_lepes& lp;
  atadas ki;
  std::size_t reszek;
  std::uint64_t par_keret;
  std::vector<ideiglenes_fajl> bal_fajlok, jobb_fajlok;
  std::vector<ideiglenes_iro> irok;
  std::deque<ideiglenes_fajl> eredmenyek;
  std::vector<std::vector<const ideiglenes_fajl*>> futasai;  // per part, its results in order
  std::vector<std::vector<const ideiglenes_fajl*>> jobb_futasai;  // right rows kept alone
  irt_fajl sorrend, jobb_sorrend;  // the part of each left row, and of each right row kept
  std::vector<std::string_view> cellak;
  std::uint64_t sorszam = 0;
  // Reads ahead while pairs are joined; last, so that it has ended before the files go.
  std::unique_ptr<hatter_szal> hatter;

  reszelt(futas& fu, const folyo_lepes& l, atadas a, std::size_t db, std::uint64_t keret)
      : f(fu), lp(l), ki(std::move(a)), reszek(db), par_keret(keret) {}

  std::size_t puffer() const { return kozott(f.k.fajlokra / reszek, 4 * kib, mib); }

  bool sorrendet_nyit(irt_fajl& s) {
    if (!f.nyit(s.fajl)) return false;
    ideiglenes_iro_nyit(s.iro, s.fajl, mib);
    return true;
  }
  bool fajlokat_nyit(std::vector<ideiglenes_fajl>& fajlok, irt_fajl* s) {
    fajlok.assign(reszek, {});
    irok.assign(reszek, {});
    for (std::size_t p = 0; p < reszek; ++p) {
      if (!f.nyit(fajlok[p])) return false;
      ideiglenes_iro_nyit(irok[p], fajlok[p], puffer());
    }
    return s == nullptr || sorrendet_nyit(*s);
  }
  bool balt_nyit() {
    haladas_szakasz(szakasz::reszekre);
    return !f.hiba && fajlokat_nyit(bal_fajlok, &sorrend);
  }
  bool fajlokat_zar(irt_fajl* s) {
    if (s != nullptr && s->iro.f != nullptr) {
      ideiglenes_urit(s->iro);
      if (!f.rendben(s->iro)) return false;
      s->iro = {};
    }
    for (ideiglenes_iro& w : irok) {
      ideiglenes_urit(w);
      if (!f.rendben(w)) return false;
      f.m.kiirt_bajtok += w.f->meret;
    }
    irok.clear();
    return true;
  }
  bool irva(const irt_fajl* s) {
    return (s == nullptr || f.rendben(s->iro)) &&
           std::all_of(irok.begin(), irok.end(), [&](const ideiglenes_iro& w) { return f.rendben(w); });
  }
  bool sor(std::string_view s) override {
    if (irok.empty() && !balt_nyit()) return false;
    const std::size_t p = resze(s.data(), s.data() + s.size(), lp.terv.bal_poz, reszek, cellak);
    const char c = static_cast<char>(p);
    ideiglenesbe_ir(sorrend.iro, {&c, 1});
    rekordot_ir(irok[p], sorszam++, s);
    haladas_all(sorszam);
    return (irok[p].hiba_oka == 0 && sorrend.iro.hiba_oka == 0) || irva(&sorrend);
  }
  // The rows of a piece read, each into its part, on the workers a range of rows each; the
  // ranges are written in order, so each part keeps its rows' order.
  void darabot_oszt(const tabla& d, const std::vector<std::size_t>& poz, std::uint64_t& szam,
                    irt_fajl* s) {
    const std::size_t n = sorok_szama(d.sorok), darab = 16384;
    std::vector<reszekre_osztott> darabok((n + darab - 1) / darab);
    parhuzamosan(f.b.szalak, darabok.size(), [&](std::size_t c) {
      darabok[c].reszek.resize(reszek);
      darabok[c].reszei.reserve(darab);
      reszekre_oszt(d.sorok, c * darab, std::min(n, (c + 1) * darab), poz, szam + c * darab,
                    darabok[c]);
    });
    if (s != nullptr)
      for (const reszekre_osztott& o : darabok)
        ideiglenesbe_ir(s->iro, {reinterpret_cast<const char*>(o.reszei.data()), o.reszei.size()});
    // Each part's file written by one worker, the ranges in order.
    parhuzamosan(f.b.szalak, reszek, [&](std::size_t p) {
      for (const reszekre_osztott& o : darabok) ideiglenesbe_ir(irok[p], o.reszek[p]);
    });
    szam += n;
    haladas_all(szam);
  }
  bool darab(const tabla& d) override {
    if (irok.empty() && !balt_nyit()) return false;
    darabot_oszt(d, lp.terv.bal_poz, sorszam, &sorrend);
    return irva(&sorrend);
  }
  bool jobbat_oszt() {
    haladas_szakasz(szakasz::reszekre);
    irt_fajl* s = jobbat_megtart(lp.fajta) ? &jobb_sorrend : nullptr;
    if (!fajlokat_nyit(jobb_fajlok, s)) return false;
    std::uint64_t n = 0;
    hibauzenet h = lp.jobb->olvas(f.k.darab, [&](const tabla& d) {
      darabot_oszt(d, lp.terv.jobb_poz, n, s);
      return irva(s);
    });
    if (h && !f.hiba) f.hiba = std::move(h);
    return fajlokat_zar(s);
  }
  // One more file of results in `hova`, its bytes handed over by `keszit` through the function
  // it is given; false where a file failed.
  template <class F>
  bool eredmenybe(std::vector<const ideiglenes_fajl*>& hova, F&& keszit) {
    ideiglenes_fajl& e = eredmenyek.emplace_back();
    if (!f.nyit(e)) return false;
    hova.push_back(&e);
    ideiglenes_iro w;
    ideiglenes_iro_nyit(w, e, puffer());
    keszit([&](std::string_view bajtok) {
      ideiglenesbe_ir(w, bajtok);
      return w.hiba_oka == 0;
    });
    ideiglenes_urit(w);
    if (!f.rendben(w)) return false;
    f.m.kiirt_bajtok += e.meret;
    return true;
  }
  // Left part p a piece at a time: darab(rows, their numbers, the part's rows before them),
  // until it returns false; with `parja` given, room for the marks of every row read. The
  // next piece is read while one is joined.
  // Rows of a part's file read from byte `hol` on, as many as fit `korlat` bytes, under
  // their numbers; `hol` moved past them.
  struct betoltott {
    tabla t;
    std::vector<std::uint64_t> szamok;
    std::uint64_t hol = 0;
    bool jo = true;
    int hiba_oka = 0;
  };
  static betoltott betolt(const ideiglenes_fajl& fajl, std::uint64_t hol, std::uint64_t korlat,
                          const std::vector<std::string>& oszlopok) {
    betoltott b;
    b.t.oszlopok = oszlopok;
    b.hol = hol;
    b.jo = rekordokat_betolt(fajl, b.hol, korlat, *b.t.sorok.tar, b.t.sorok.kezdet, b.szamok,
                             b.hiba_oka);
    return b;
  }
  betoltott balt_tolt(std::size_t p, std::uint64_t hol) const {
    betoltott d = betolt(bal_fajlok[p], hol, f.k.darab, lp.bal_fej.oszlopok);
    gyujtest_zar(d.t);
    return d;
  }
  template <class F>
  bool balt_darabonkent(std::size_t p, std::vector<std::uint8_t>* parja, F&& darab) {
    if (bal_fajlok[p].meret == 0) return true;
    std::size_t hanyadik = 0;
    for (betoltott d = balt_tolt(p, 0);;) {
      if (!d.jo) return f.olvasva(d.hiba_oka);
      std::future<betoltott> kovetkezo;
      if (d.hol < bal_fajlok[p].meret)
        kovetkezo = hatter->indit([this, p, hol = d.hol] { return balt_tolt(p, hol); });
      const std::size_t n = sorok_szama(d.t.sorok);
      if (parja != nullptr && parja->size() < hanyadik + n) parja->resize(hanyadik + n);
      if (!darab(d.t, d.szamok, hanyadik) || !kovetkezo.valid()) {
        // The piece read ahead reads this part's file: it must end before the file may go.
        if (kovetkezo.valid()) kovetkezo.wait();
        break;
      }
      hanyadik += n;
      d = kovetkezo.get();
    }
    return true;
  }
  // A block of right part p's rows from byte `hol` on, as many as fit the pair's share of
  // the budget: a row held costs its text and about as much again, and some words in the
  // index.
  betoltott jobbat_tolt(std::size_t p, std::uint64_t hol) const {
    return betolt(jobb_fajlok[p], hol, std::max<std::uint64_t>(par_keret / 3, 256),
                  lp.jobb_fej.oszlopok);
  }
  // The left part p joined with its right part a block at a time, the first block read ahead
  // where `elso` holds it; then the left rows the kind keeps alone.
  bool part_illeszt(std::size_t p, std::optional<betoltott> elso) {
    std::vector<std::uint8_t> bal_parja;  // per row of the left part, over all blocks
    std::size_t blokkok = 0;
    for (std::uint64_t hol = 0; hol < jobb_fajlok[p].meret;) {
      betoltott b = elso ? std::move(*elso) : jobbat_tolt(p, hol);
      elso.reset();
      if (!b.jo) return f.olvasva(b.hiba_oka);
      hol = b.hol;
      join_terv terv;
      indexel(lp, b.t, terv, f);
      if (++blokkok == 2) ++f.m.blokkok;
      if (!blokkot_illeszt(p, b.t, b.szamok, terv, bal_parja)) return false;
    }
    return !balokat_is(lp.fajta) || balokat_irja(p, bal_parja);
  }
  // Every row of left part p joined with the block `r`, whose rows' numbers are `jobb_szamok`:
  // one more file of results, and one of the block's rows the kind keeps alone.
  bool blokkot_illeszt(std::size_t p, const tabla& r, const std::vector<std::uint64_t>& jobb_szamok,
                       const join_terv& terv, std::vector<std::uint8_t>& bal_parja) {
    std::vector<std::atomic<std::uint8_t>> jobb_parja(
        jobbat_megtart(lp.fajta) ? sorok_szama(r.sorok) : 0);
    const bool balok = balokat_is(lp.fajta);
    const bool parok = eredmenybe(futasai[p], [&](const auto& ir) {
      return balt_darabonkent(
          p, balok ? &bal_parja : nullptr,
          [&](const tabla& bal, const std::vector<std::uint64_t>& szamok, std::size_t hanyadik) {
            const jelek j{!szuro(lp.fajta), balok ? bal_parja.data() + hanyadik : nullptr,
                          jobb_parja.empty() ? nullptr : jobb_parja.data()};
            parokat_keres(f, lp, bal, r, terv);
            return darabot_illeszt(bal, szamok.data(), r, terv, ki.ir, f, j, ir);
          });
    });
    if (!parok || f.hiba || jobb_parja.empty()) return parok && !f.hiba;
    return eredmenybe(jobb_futasai[p], [&](const auto& ir) {
      return jobbakat_ir(r, jobb_parja.data(), jobb_szamok.data(), lp, terv, ki.ir, f, ir);
    });
  }
  // The rows of left part p that the kind keeps alone, by their marks: the part's last file.
  bool balokat_irja(std::size_t p, std::vector<std::uint8_t>& bal_parja) {
    return eredmenybe(futasai[p], [&](const auto& ir) {
      return balt_darabonkent(
          p, &bal_parja,
          [&](const tabla& bal, const std::vector<std::uint64_t>& szamok, std::size_t hanyadik) {
            return balokat_ir(bal, bal_parja.data() + hanyadik, szamok.data(), lp, ki.ir, f, ir);
          });
    }) && !f.hiba;
  }
  bool vege() override {
    if (f.hiba) return false;
    if (irok.empty() && !balt_nyit()) return false;
    profil_pont("jobb reszekre");
    if (!fajlokat_zar(&sorrend) || !jobbat_oszt()) return false;
    if (sorszam > 0) latta(f, lp, latott_bal_sor);
    if (std::any_of(jobb_fajlok.begin(), jobb_fajlok.end(), [](const auto& j) { return j.meret > 0; }))
      latta(f, lp, latott_jobb_sor);
    futasai.assign(reszek, {});
    jobb_futasai.assign(reszek, {});
    profil_pont("reszek osszekapcsolasa");
    f.m.reszek += reszek;
    // While a pair is joined, the first block of the next pair's right part is read.
    const auto kell = [&](std::size_t p) {
      const bool bal_van = bal_fajlok[p].meret > 0, jobb_van = jobb_fajlok[p].meret > 0;
      return (bal_van && jobb_van) || (jobb_van && jobbat_megtart(lp.fajta)) ||
             (bal_van && balokat_is(lp.fajta));
    };
    hatter = std::make_unique<hatter_szal>();
    std::future<betoltott> elore;
    std::size_t elore_resze = reszek;
    for (std::size_t p = 0; p < reszek; ++p) {
      if (p == 0) haladas_szakasz(szakasz::reszek, reszek);
      haladas_all(p + 1);
      if (kell(p)) {
        std::optional<betoltott> elso;
        if (elore_resze == p) elso = elore.get();
        std::size_t q = p + 1;
        while (q < reszek && !kell(q)) ++q;
        elore_resze = reszek;
        if (q < reszek && jobb_fajlok[q].meret > 0) {
          elore = hatter->indit([this, q] { return jobbat_tolt(q, 0); });
          elore_resze = q;
        }
        if (!part_illeszt(p, std::move(elso))) return false;
      }
      bal_fajlok[p] = {};
      jobb_fajlok[p] = {};
    }
    hatter.reset();
    szabadot_visszaad();
    profil_pont("osszefesules");
    const std::size_t olvaso_puffer =
        kozott(f.k.fajlokra / std::max<std::size_t>(1, eredmenyek.size() + 1), 4 * kib, mib);
    int hiba_oka = 0;
    haladas_szakasz(szakasz::osszefesules, sorszam);
    bool vegig = sorrendben_fesul(sorrend.fajl, futasai, olvaso_puffer, ki.bajtok, hiba_oka);
    if (vegig && jobbat_megtart(lp.fajta))
      vegig = sorrendben_fesul(jobb_sorrend.fajl, jobb_futasai, olvaso_puffer, ki.bajtok, hiba_oka);
    eredmenyek.clear();
    futasai.clear();
    jobb_futasai.clear();
    sorrend = {};
    jobb_sorrend = {};
    if (!vegig) return f.olvasva(hiba_oka) && false;
    return ki.tovabb.vege();
  }
};

}  // namespace

std::unique_ptr<fokozat> reszelt_lepes(futas& f, const folyo_lepes& lp, atadas ki,
                                       std::size_t reszek, std::uint64_t par_keret) {
  return std::make_unique<reszelt>(f, lp, std::move(ki), reszek, par_keret);
}

}  // namespace lemezen_reszletei
