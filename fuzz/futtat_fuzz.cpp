// The whole run held in memory, with the checks that hold for every input: one outcome with
// one message; an output that reads back as the same join list and tables plus the result;
// the fast join and ordering agreeing with the nested scan and the selection sort, rows,
// order and failures alike; the reduced chain, cut into pieces of a few rows or bytes so that a
// small input takes the workers' paths, agreeing with the plain one in whole pieces; and the
// join spilling under a budget of a few KiB, of any kind, where its rows are as wide as their
// headers, agreeing with the join in memory byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "alap/beallitasok.h"
#include "ellenorzes.h"
#include "futtatas.h"
#include "join/eredmeny.h"
#include "join/index.h"
#include "join/kulcsszuro.h"
#include "join/lancolas.h"
#include "join/muveletek.h"
#include "lemezen_segito.h"
#include "referencia.h"
#include "tablafajl/futtatas.h"
#include "tablafajl/iro.h"
#include "tablafajl/olvaso.h"
#include "tablafajl/tartomanyok.h"

namespace {

// Inputs whose join would exceed these are skipped: the nested scan is quadratic and a
// small input can ask for a huge result.
constexpr std::size_t sor_korlat = 5000;
constexpr std::size_t munka_korlat = 250000;

// Pieces of a few rows or bytes, their sizes drawn from the input so that each input is cut
// the same way every time it runs.
beallitasok kis_darabok(std::string_view bemenet) {
  const std::size_t h = std::hash<std::string_view>{}(bemenet);
  beallitasok b;
  b.olvasas_darab_bajtjai = 1 + h % 61;
  b.index_darab_sorai = 1 + (h >> 6) % 5;
  b.szuro_darab_sorai = 1 + (h >> 9) % 5;
  b.lanc_darab_sorai = 1 + (h >> 12) % 5;
  b.iras_darab_sorai = 1 + (h >> 15) % 5;
  b.eredmeny_darab_sorai = 1 + (h >> 18) % 5;
  b.eredmeny_darab_korlat = 1 + (h >> 21) % 200;
  return b;
}

// The number of rows join(bal, jobb) gives, counted up to `korlat`; none when it fails.
std::optional<std::size_t> join_merete(const tabla& bal_tabla, const tabla& jobb,
                                       std::size_t korlat) {
  const lanc bal = lanc_tablabol(bal_tabla);
  join_terv terv;
  if (join_elokeszit(bal, jobb, terv, beallitasok{})) return std::nullopt;
  std::size_t db = 0;
  join_bejar(bal, jobb, terv, [&](std::size_t, std::span<const std::uint32_t> jobbak,
                                  const std::vector<std::string_view>&) {
    db += jobbak.size();
    return db <= korlat;
  });
  return db;
}

const tabla* keres(const std::vector<tabla>& tablak, const std::string& nev) {
  for (const tabla& t : tablak)
    if (t.nev == nev) return &t;
  return nullptr;
}

// A table as its written form reads back. The writer joins column names with ", " and the
// reader keeps a piece of only spaces whole, so a column name of only spaces (or none) after
// the first comes back with one space more.
egyszeru_tabla visszaolvasva(const tabla& t) {
  egyszeru_tabla e = egyszeruen(t);
  for (std::size_t i = 1; i < e.oszlopok.size(); ++i)
    if (e.oszlopok[i].find_first_not_of(' ') == std::string::npos) e.oszlopok[i] += ' ';
  return e;
}

bool egyforma(const tabla& olvasott, const tabla& irt) {
  return olvasott.nev == irt.nev && egyszeruen(olvasott) == visszaolvasva(irt);
}

// The join run done step by step with the fast operations, each step checked against the
// reference. Returns false when the input is too large to check; `eredmeny` stays empty
// when the run fails.
bool kiszamol(const std::vector<std::string>& join_lista, const std::vector<tabla>& tablak,
              std::optional<tabla>& eredmeny) {
  eredmeny.reset();
  if (join_lista.empty()) {
    eredmeny = tabla{};
    return true;
  }
  const tabla* elso = keres(tablak, join_lista[0]);
  if (elso == nullptr) return true;
  tabla t = *elso;
  for (std::size_t i = 1; i < join_lista.size(); ++i) {
    const tabla* jobb = keres(tablak, join_lista[i]);
    if (jobb == nullptr) return true;
    const std::optional<std::size_t> db = join_merete(t, *jobb, sor_korlat);
    if (db && *db > sor_korlat) return false;
    const bool referenciaval = sorok_szama(t.sorok) * sorok_szama(jobb->sorok) <= munka_korlat;
    join_eredmeny gyors = join(t, *jobb);
    ellenoriz(gyors.hiba.has_value() == !db.has_value());
    if (referenciaval) {
      const referencia_eredmeny ref = referencia_join(egyszeruen(t), egyszeruen(*jobb));
      ellenoriz(gyors.hiba == ref.hiba);
      if (!gyors.hiba) ellenoriz(egyszeruen(gyors.eredmeny) == ref.eredmeny);
    }
    if (gyors.hiba) return true;
    t = std::move(gyors.eredmeny);
  }
  egyszeru_tabla ref = egyszeruen(t);
  const std::optional<std::size_t> ref_hiba = referencia_rendez(ref);
  const std::optional<std::size_t> hiba = rendez(t);
  ellenoriz(hiba == ref_hiba);
  if (hiba) return true;
  ellenoriz(egyszeruen(t) == ref);
  t.nev = "result";
  eredmeny = std::move(t);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* adat, std::size_t meret) {
  const std::string bemenet(reinterpret_cast<const char*>(adat), meret);
  const beallitasok kicsiben = kis_darabok(bemenet);
  std::vector<std::string> join_lista;
  std::vector<tabla> tablak;
  const bool olvasott = !szovegbol_beolvas(bemenet, join_lista, tablak, beallitasok{});
  std::optional<tabla> vart;
  if (olvasott && !kiszamol(join_lista, tablak, vart)) return -1;

  std::string kimenet;
  const futas_eredmeny e = memoriaban_futtat(bemenet, kimenet, kicsiben);
  ellenoriz(e.kod == 0 || e.kod == 1);
  if (olvasott) {
    // Without the reduction of the chain, in whole pieces: the same outcome, byte for byte.
    std::string egyben;
    kimenet_cel cel;
    cel.memoria = &egyben;
    beallitasok b;
    b.szukitve = false;
    const hibauzenet h = fajlba_ir(join_lista, tablak, cel, b);
    ellenoriz(h.has_value() == (e.kod != 0) && (!h || *h == e.uzenet) && egyben == kimenet);
  }
  {
    // The same file run within a budget of 1 to 128 KiB, read a window and a piece at a time
    // where its tables allow it: the same bytes, or the same message.
    const int fd = ::memfd_create("tablafajl", 0);
    ellenoriz(fd >= 0 && ::write(fd, bemenet.data(), bemenet.size()) == static_cast<ssize_t>(bemenet.size()));
    beallitasok b = kicsiben;
    b.memoria_keret = std::size_t{1024} << ((std::hash<std::string_view>{}(bemenet) >> 24) % 8);
    const char* tmp = std::getenv("TMPDIR");
    b.ideiglenes_mappa = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    std::string keretben;
    kimenet_cel cel;
    cel.memoria = &keretben;
    const hibauzenet h = tablafajlt_futtat("/proc/self/fd/" + std::to_string(fd), cel, b, nullptr);
    ::close(fd);
    ellenoriz(h.has_value() == (e.kod != 0) && (!h || *h == e.uzenet) && keretben == kimenet);
  }
  ellenoriz(!e.uzenet.empty() && e.uzenet.back() == '!' &&
            e.uzenet.find_first_of("\r\n") == std::string::npos);
  ellenoriz((e.kod == 0) == (e.uzenet == "Kesz!"));
  if (e.kod != 0) {
    ellenoriz(kimenet.empty());
    ellenoriz(!olvasott || !vart.has_value());
    return 0;
  }
  ellenoriz(olvasott && vart.has_value());

  // The spilling join, which takes only rows as wide as their headers, of the join list's
  // tables under a budget of 1 to 128 KiB, with one thread or four.
  std::vector<tabla> bejegyzesek;
  for (const std::string& nev : join_lista)
    for (const tabla& t : tablak)
      if (t.nev == nev) {
        bejegyzesek.push_back(t);
        bejegyzesek.back().nev = "T" + std::to_string(bejegyzesek.size());
        break;
      }
  if (!bejegyzesek.empty() && std::all_of(bejegyzesek.begin(), bejegyzesek.end(), [](const tabla& t) {
        return pontos_szelessegu(t) && !t.oszlopok.empty();
      })) {
    const std::size_t h = std::hash<std::string_view>{}(bemenet);
    std::vector<folyo_tabla> folyok;
    for (const tabla& t : bejegyzesek)
      folyok.push_back(lemezen_segito::folyova(t, 1 + h % 5, t.sorok.tar->size()));
    // Budgets below the tables' own sizes cut the steps into parts, one above them holds
    // their right tables whole.
    beallitasok b;
    b.memoria_keret = std::size_t{256} << ((h >> 3) % 7);
    b.szalak = (h >> 7) % 2 ? 1 : 4;
    b.lanc_darab_sorai = 1 + (h >> 8) % 5;
    constexpr join_fajta fajtak[] = {join_fajta::belso,  join_fajta::bal,   join_fajta::jobb,
                                     join_fajta::teljes, join_fajta::felig, join_fajta::anti};
    b.fajta = fajtak[(h >> 11) % 6];
    if (const char* m = std::getenv("TMPDIR"); m != nullptr && *m != '\0') b.ideiglenes_mappa = m;
    const lemezen_segito::kimenetel vart_bajtok = lemezen_segito::memoriaban(bejegyzesek, b.fajta);
    const lemezen_segito::kimenetel kapott = lemezen_segito::lemezen(folyok, b);
    ellenoriz(!vart_bajtok.uzenet && !kapott.uzenet && kapott.bajtok == vart_bajtok.bajtok);
  }

  // The tool reads its own output: the same join list, the same tables, then the result.
  std::vector<std::string> join_lista2;
  std::vector<tabla> tablak2;
  ellenoriz(!szovegbol_beolvas(kimenet, join_lista2, tablak2, beallitasok{}));
  ellenoriz(join_lista2 == join_lista);
  const bool van_eredmeny = !vart->oszlopok.empty();
  ellenoriz(tablak2.size() == tablak.size() + (van_eredmeny ? 1 : 0));
  for (std::size_t i = 0; i < tablak.size(); ++i) ellenoriz(egyforma(tablak2[i], tablak[i]));
  if (van_eredmeny) ellenoriz(egyforma(tablak2.back(), *vart));
  return 0;
}
