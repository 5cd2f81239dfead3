// The spilling join's run: the budget shared out, a stage for each step wired from the last to
// the first (a step whose right table fits in half of the budget held whole and joined a
// piece of left rows at a time, any other cut into parts), the first table's pieces sent
// through them, and the output opened when the first row reaches it.
#include "join/lemezen.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "alap/profil.h"
#include "alap/szalak.h"
#include "join/fajtak.h"
#include "join/lanc.h"
#include "join/lepesek.h"
#include "join/osszekapcsolas.h"
#include "join/par_nelkul.h"
#include "join/reszelt.h"

namespace {

using namespace lemezen_reszletei;

keretek keretet_oszt(const beallitasok& b) {
  const std::uint64_t k = b.memoria_keret != 0 ? b.memoria_keret : std::uint64_t{1} << 40;
  const std::uint64_t szalak = szalak_szama(b.szalak);
  // The floors matter only to budgets far below any a run is given, such as the tests'. A
  // worker's piece is one of two slots per thread (see sorrendben).
  return {k, kozott(k / 16, kib, 16 * mib), k / 8, kozott(k / (16 * szalak), 256, 4 * mib)};
}

// A run with parts of many steps holds many spill files open at once.
void fajlkorlatot_emel() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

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

// A step whose right table is held whole: the chain's rows are gathered a piece at a time and
// joined against it by the step's kind; the right rows that the kind keeps alone follow them.
struct memoriaban_lepes final : fokozat {
  futas& f;
  const folyo_lepes& lp;
  atadas ki;
  tabla r, bal;
  join_terv terv;
  std::vector<std::atomic<std::uint8_t>> jobb_parja;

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
    if (h) return h;
    if (sorok_szama(r.sorok) > 0) latta(f, lp, latott_jobb_sor);
    indexel(lp, r, terv, f);
    if (jobbat_megtart(lp.fajta))
      jobb_parja = std::vector<std::atomic<std::uint8_t>>(sorok_szama(r.sorok));
    return {};
  }
  bool illeszt_es_urit() {
    gyujtest_zar(bal);
    const std::size_t n = sorok_szama(bal.sorok);
    std::atomic<std::uint8_t>* jobbak = jobb_parja.empty() ? nullptr : jobb_parja.data();
    bool ok = true;
    if (n != 0) {
      latta(f, lp, latott_bal_sor);
      parokat_keres(f, lp, bal, r, terv);
    }
    if (n == 0) {
    } else if (lp.fajta == join_fajta::bal || lp.fajta == join_fajta::teljes) {
      ok = bal_kulso_illeszt(bal, r, lp, terv, ki.ir, f, jobbak, ki.bajtok);
    } else if (szuro(lp.fajta)) {
      std::vector<std::uint8_t> parja(n);
      ok = darabot_illeszt(bal, nullptr, r, terv, ki.ir, f, {false, parja.data(), nullptr},
                           [](std::string_view) { return true; }) &&
           balokat_ir(bal, parja.data(), nullptr, lp, ki.ir, f, ki.bajtok);
    } else {
      ok = darabot_illeszt(bal, nullptr, r, terv, ki.ir, f, {true, nullptr, jobbak}, ki.bajtok);
    }
    gyujtest_urit(bal);
    return ok;
  }
  bool sor(std::string_view s) override {
    sort_gyujt(bal, s);
    return bal.sorok.tar->size() < f.k.darab || illeszt_es_urit();
  }
  bool vege() override {
    if (!illeszt_es_urit()) return false;
    if (!jobb_parja.empty() &&
        !jobbakat_ir(r, jobb_parja.data(), nullptr, lp, terv, ki.ir, f, ki.bajtok))
      return false;
    return ki.tovabb.vege();
  }
};

}  // namespace

std::vector<std::string> lemezen_oszlopai(const std::vector<folyo_tabla>& tablak,
                                          join_fajta fajta) {
  if (tablak.empty()) return {};
  const std::vector<folyo_lepes> l = lepeseket_tervez(tablak, fajta);
  return l.empty() ? tablak[0].oszlopok : l.back().oszlopai;
}

hibauzenet lemezen_osszekapcsol(const std::vector<folyo_tabla>& tablak, const beallitasok& b,
                                const sor_iro& ir, const std::function<kimenet*()>& kimenetet_ad,
                                figyelmeztetesek* figy, lemezen_meresek* meresek) {
  if (tablak.empty()) return {};
  haladas_szakasz(szakasz::osszekapcsolas);
  fajlkorlatot_emel();
  futas f{b, ir, kimenetet_ad, keretet_oszt(b), {}, {}};
  const std::vector<folyo_lepes> lepesek = lepeseket_tervez(tablak, b.fajta);
  if (figy != nullptr) f.latott = std::make_unique<std::atomic<std::uint8_t>[]>(lepesek.size());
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
  // A pair of parts is joined while the next pair's first right block is read ahead.
  const std::uint64_t par_keret =
      std::max<std::uint64_t>((f.k.osszes - std::min(tartott, f.k.osszes)) / 4, kib);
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
      const auto reszek =
          static_cast<std::size_t>(kozott((kell + par_keret - 1) / par_keret, 1, 255));
      fokozatok.push_back(reszelt_lepes(f, lp, std::move(a), reszek, par_keret));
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
  // A step with keys that met rows on both sides and paired none, as the join in memory tells.
  for (std::size_t i = 0; f.latott && !h && !f.hiba && i < lepesek.size(); ++i) {
    const folyo_lepes& lp = lepesek[i];
    if (lp.terv.bal_poz.empty() || f.latott[i].load() != (latott_bal_sor | latott_jobb_sor))
      continue;
    std::vector<std::string> kulcsok;
    for (const std::size_t p : lp.terv.bal_poz) kulcsok.push_back(lp.bal_fej.oszlopok[p]);
    figy->push_back(par_nelkuli_uzenet(lp.jobb_fej.nev, kulcsok));
  }
  profil_meret("kiirt_bajtok", f.m.kiirt_bajtok);
  profil_meret("reszek", f.m.reszek);
  if (meresek != nullptr) *meresek = f.m;
  if (h) return h;
  return f.hiba;
}
