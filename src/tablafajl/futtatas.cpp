#include "tablafajl/futtatas.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "alap/bemenet.h"
#include "alap/elolvasas.h"
#include "alap/haladas.h"
#include "alap/memoriakeret.h"
#include "alap/profil.h"
#include "join/kulcsok.h"
#include "join/lemezen.h"
#include "join/osszekapcsolas.h"
#include "tablafajl/folyam.h"
#include "tablafajl/iro.h"
#include "tablafajl/olvaso.h"

namespace {

// The pieces in which a spilling run reads and copies the file.
std::size_t darab_bajtjai(const beallitasok& b) {
  return static_cast<std::size_t>(
      std::clamp<std::uint64_t>(b.memoria_keret / 16, std::uint64_t{1} << 10, std::uint64_t{16} << 20));
}

// The writer of a spilling run: the join list and each input table copied from the file a
// piece at a time, then the result. A read that fails in the copy stops the output, which is
// then abandoned, and leaves its message in `olvasas_hibaja`.
struct folyo_iro : tablafajl_eredmeny_iro {
  const tablafajl_vaza& v;
  int fd;
  const beallitasok& b;
  hibauzenet* olvasas_hibaja;

  folyo_iro(const tablafajl_vaza& va, int f, const beallitasok& be, hibauzenet* h)
      : v(va), fd(f), b(be), olvasas_hibaja(h) {}
  void kezd(kimenet& k) const {
    profil_pont("bemeneti tablak irasa");
    join_listat_ir(k, v.join_lista);
    for (const tabla_helye& t : v.tablak) {
      tablafejet_ir(k, t.fej.nev, t.fej.oszlopok);
      if (hibauzenet h = sorokat_olvas(fd, v, t, darab_bajtjai(b), b, [&](const tabla& d) {
            tabla_sorait_ir(k, d, b);
            return !k.hibas;
          })) {
        *olvasas_hibaja = std::move(h);
        k.hibas = true;
        k.hiba_oka = EIO;
        return;
      }
      sortores(k);
    }
  }
};

hibauzenet memoriaban_futtat(std::string szoveg, const kimenet_cel& cel, const beallitasok& b,
                             figyelmeztetesek* figy) {
  haladas_szakasz(szakasz::feldolgozas, szoveg.size());
  std::vector<std::string> join_lista;
  std::vector<tabla> tablak;
  if (hibauzenet h = szovegbol_beolvas(std::move(szoveg), join_lista, tablak, b, figy)) return h;
  return fajlba_ir(join_lista, tablak, cel, b, figy);
}

hibauzenet fajlbol_futtat(const std::string& ut, const kimenet_cel& cel, const beallitasok& b,
                          figyelmeztetesek* figy) {
  std::vector<std::string> join_lista;
  std::vector<tabla> tablak;
  if (hibauzenet h = fajlt_beolvas(ut, join_lista, tablak, b, figy)) return h;
  return fajlba_ir(join_lista, tablak, cel, b, figy);
}

// The spilling run over the file open at `fd`, whose path is `ut`. A table of the join list
// whose rows are not all as wide as its header is joined in memory, as the rows' widths
// decide what its join means.
hibauzenet lemezen_futtat(int fd, const std::string& ut, const kimenet_cel& cel,
                          const beallitasok& b, figyelmeztetesek* figy) {
  tablafajl_vaza v;
  figyelmeztetesek olvasasi;
  figyelmeztetesek* const sajat = figy != nullptr ? &olvasasi : nullptr;
  const auto elmond = [&](const figyelmeztetesek& f) {
    if (figy != nullptr) figy->insert(figy->end(), f.begin(), f.end());
  };
  profil_pont("szerkezet");
  if (hibauzenet h = vazat_olvas(fd, darab_bajtjai(b), b, v, sajat)) {
    elmond(olvasasi);
    return h;
  }
  std::unordered_map<std::string_view, const tabla_helye*, szoveg_hash> elso_ilyen;
  for (const tabla_helye& t : v.tablak) elso_ilyen.try_emplace(t.fej.nev, &t);
  for (const std::string& nev : v.join_lista) {
    const auto it = elso_ilyen.find(nev);
    if (it != elso_ilyen.end() && !pontos_szelessegu(*it->second))
      return fajlbol_futtat(ut, cel, b, figy);
  }
  // The plan over the headers alone fails as the run in memory would: a missing table, and
  // the warnings up to it.
  {
    std::vector<tabla> fejek;
    for (const tabla_helye& t : v.tablak) fejek.push_back({t.fej.nev, t.fej.oszlopok, {}});
    figyelmeztetesek tervi;
    osszekapcsolt o;
    if (hibauzenet h = osszekapcsolast_tervez(v.join_lista, fejek, b, &tervi, o)) {
      elmond(olvasasi);
      elmond(tervi);
      return h;
    }
  }
  elmond(olvasasi);
  std::vector<folyo_tabla> tablak;
  for (const std::string& nev : v.join_lista) {
    const tabla_helye& t = *elso_ilyen.at(nev);
    folyo_tabla& f = tablak.emplace_back();
    f.nev = t.fej.nev;
    f.oszlopok = t.fej.oszlopok;
    f.meret = std::max<std::uint64_t>(t.vege - t.eleje, 1);
    f.olvas = [fd, &v, &t, &b](std::size_t darab, const std::function<bool(const tabla&)>& cb) {
      return sorokat_olvas(fd, v, t, darab, b, cb);
    };
  }
  hibauzenet olvasas;
  const folyo_iro iro{v, fd, b, &olvasas};
  hibauzenet h = lemezen_osszekapcsol_es_ir(tablak, cel, iro, b, figy);
  return olvasas ? olvasas : h;
}

}  // namespace

hibauzenet fajlba_ir(const std::vector<std::string>& join_lista, const std::vector<tabla>& tablak,
                     const kimenet_cel& cel, const beallitasok& b, figyelmeztetesek* figy) {
  return osszekapcsol(join_lista, tablak, cel, tablafajl_iro{join_lista, tablak, b}, b, figy);
}

hibauzenet tablafajlt_futtat(const std::string& ut, const kimenet_cel& cel, const beallitasok& b,
                             figyelmeztetesek* figy) {
  profil_pont("olvasas");
  struct stat st {};
  const bool szabalyos = ut != "-" && ::stat(ut.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (b.memoria_keret == 0 ||
      (szabalyos && memoriaban_fer(static_cast<std::uint64_t>(st.st_size), b.memoria_keret)))
    return fajlbol_futtat(ut, cel, b, figy);
  if (szabalyos) {
    bemeneti_folyam f;
    if (const bemenet_hiba h = folyamot_nyit(ut, f); h != bemenet_hiba::nincs)
      return bemenet_hibaja(h, ut, false);
    return lemezen_futtat(f.fd, ut, cel, b, figy);
  }
  elolvasott e;
  if (hibauzenet h = elore_olvas(ut, b.memoria_keret / 4, b.ideiglenes_mappa, false, e))
    return h;
  if (e.szoveg) return memoriaban_futtat(std::move(*e.szoveg), cel, b, figy);
  return lemezen_futtat(*e.masolat.fd, e.ut(), cel, b, figy);
}
