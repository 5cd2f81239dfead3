#include "futtatas.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "alap/bemenet.h"
#include "alap/haladas.h"
#include "alap/kimenet.h"
#include "alap/memoriakeret.h"
#include "alap/profil.h"
#include "alap/szalak.h"
#include "csv/futtatas.h"
#include "parancssor.h"
#include "tablafajl/futtatas.h"
#include "tablafajl/olvaso.h"

namespace {

constexpr const char* kesz = "Kesz!";
constexpr const char* elfogyott_a_memoria = "Elfogyott a memoria!";

// A run that wrote into `cel` as its outcome: done, or failed with its message, and whether
// the output's reader had gone.
template <class Futas>
futas_eredmeny kimenetele(kimenet_cel cel, Futas&& futas) {
  bool olvaso_nelkul = false;
  cel.olvaso_nelkul = &olvaso_nelkul;
  if (hibauzenet h = futas(cel)) return {1, std::move(*h), false, olvaso_nelkul};
  return {0, kesz};
}

}  // namespace

futas_eredmeny osszekapcsol_es_ir(const std::vector<std::string>& join_lista,
                                  const std::vector<tabla>& tablak, const kimenet_cel& cel,
                                  const beallitasok& b, figyelmeztetesek* figy) {
  return kimenetele(cel, [&](const kimenet_cel& c) {
    return fajlba_ir(join_lista, tablak, c, b, figy);
  });
}

futas_eredmeny memoriaban_futtat(std::string bemenet, std::string& kimenet,
                                 const beallitasok& b) {
  std::vector<std::string> join_lista;
  std::vector<tabla> tablak;
  if (hibauzenet h = szovegbol_beolvas(std::move(bemenet), join_lista, tablak, b))
    return {1, *h};
  kimenet_cel cel;
  cel.memoria = &kimenet;
  return osszekapcsol_es_ir(join_lista, tablak, cel, b);
}

namespace {

// Where the run's message goes: standard output, unless the output itself goes there. The
// process's, as the out-of-memory handler, which is handed nothing, tells it there too.
int uzenet_fd = STDOUT_FILENO;

[[noreturn]] void elfogyott() {
  // Workers may run out of memory at the same moment: one tells it, the others wait for the end.
  static std::atomic_flag mar_jelezve = ATOMIC_FLAG_INIT;
  if (mar_jelezve.test_and_set()) {
    for (;;) ::pause();
  }
  kimenet_veszhelyzetben_elvet();
  haladas_torol();
  if (!mind_kiir(uzenet_fd, elfogyott_a_memoria)) {
    // Nothing is left to tell it with.
  }
  ::_exit(1);
}

// Ctrl-C, a terminal hang-up or a kill: the temporary file goes, and the run ends by the same
// signal so that the caller sees how it ended.
extern "C" void megszakitva(int jel) {
  kimenet_veszhelyzetben_elvet();
  haladas_torol();
  std::signal(jel, SIG_DFL);
  std::raise(jel);
}

void megszakitasra_takarit() {
  for (const int jel : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction regi {};
    ::sigaction(jel, nullptr, &regi);
    // A signal ignored by the caller (nohup, a background job) stays ignored.
    if (regi.sa_handler == SIG_IGN) continue;
    struct sigaction uj {};
    uj.sa_handler = megszakitva;
    sigemptyset(&uj.sa_mask);
    ::sigaction(jel, &uj, nullptr);
  }
}

// Warnings are shown where someone watches: on a terminal, or where TABLAJOIN_FIGYELMEZTETES
// is 1 (0 turns them off on a terminal too); never where the output itself goes to standard
// error.
bool figyelmeztet(const std::string& kimenet) {
  if (ugyanaz_a_fajl(kimenet, STDERR_FILENO)) return false;
  if (const char* v = std::getenv("TABLAJOIN_FIGYELMEZTETES")) {
    if (std::string_view(v) == "1") return true;
    if (std::string_view(v) == "0") return false;
  }
  return ::isatty(STDERR_FILENO) == 1;
}

// The warnings of a run and how many of them are on standard error already: those known
// before the result are told before its first byte, while Ctrl-C still helps, the rest at the
// end.
struct figyelmeztetes_kiiro {
  figyelmeztetesek lista;
  std::size_t kiirva = 0;

  // One line each not yet told, so many at most in the run; at the end how many more there
  // were.
  void kiir(bool vegul) {
    std::string ki;
    for (; kiirva < std::min(lista.size(), figyelmeztetesek_korlatja); ++kiirva)
      ki += lista[kiirva] + "\n";
    if (vegul && lista.size() > figyelmeztetesek_korlatja)
      ki += "Figyelem: es meg " + std::to_string(lista.size() - figyelmeztetesek_korlatja) +
            " figyelmeztetes!\n";
    if (ki.empty()) return;
    haladas_torol();
    if (!mind_kiir(STDERR_FILENO, ki)) {
      // A warning that cannot be shown changes nothing of the run.
    }
  }
};

// The output of a run: its path, and the warnings so far told when it opens.
kimenet_cel kimenete(const parancs& p, figyelmeztetes_kiiro* figy) {
  kimenet_cel cel;
  cel.utvonal = p.kimenet;
  if (figy != nullptr) cel.nyitas_elott = [figy] { figy->kiir(false); };
  return cel;
}

futas_eredmeny tablafajllal_futtat(const parancs& p, const beallitasok& b,
                                   figyelmeztetes_kiiro* figy) {
  futas_eredmeny e = kimenetele(kimenete(p, figy), [&](const kimenet_cel& c) {
    return tablafajlt_futtat(p.bemenet, c, b, figy ? &figy->lista : nullptr);
  });
  // `tablajoin --csv a.csv` is the table file's form, whose input is "--csv".
  if (e.kod == 1 && p.bemenet == "--csv" &&
      e.uzenet == bemenet_hibaja(bemenet_hiba::fajlnev, p.bemenet))
    e.uzenet = "Hibas fajlnev: \"--csv\" (a --csv alakhoz ket vagy tobb fajl kell)!";
  return e;
}

// The CSV form: its files joined and the result written as CSV.
futas_eredmeny csvvel_futtat(const parancs& p, const beallitasok& b, figyelmeztetes_kiiro* figy) {
  return kimenetele(kimenete(p, figy), [&](const kimenet_cel& c) {
    return csv_futtat(p.csv, c, b, figy ? &figy->lista : nullptr);
  });
}

// The run's settings: the defaults; the thread count TABLAJOIN_SZALAK's or the cores'; the
// memory budget and the temporary folder as the command line and the environment have them,
// else the budget that the system's limits leave for that many threads, and /tmp. Before any
// worker starts, glibc is kept to the arenas that an address-space limit leaves room for.
beallitasok futas_beallitasai(const parancs& p) {
  beallitasok b;
  if (p.szalak) b.szalak = std::min(*p.szalak, szalak_felso_hatara());
  const std::size_t szalak = szalak_szama(b.szalak);
  const memoriakorlatok k = korlatokat_olvas("");
  arenakat_korlatoz(k, szalak);
  b.memoria_keret = p.memoria_keret ? *p.memoria_keret : alap_memoriakeret(k, szalak);
  if (p.ideiglenes_mappa) b.ideiglenes_mappa = *p.ideiglenes_mappa;
  return b;
}

// The output's reader has gone (a pipe into head): the run ends quietly, by the signal of a
// closed pipe, as other tools of a pipeline do.
[[noreturn]] void csovel_veget_er() {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t cso;
  sigemptyset(&cso);
  sigaddset(&cso, SIGPIPE);
  ::pthread_sigmask(SIG_UNBLOCK, &cso, nullptr);
  std::raise(SIGPIPE);
  ::_exit(1);
}

}  // namespace

int futtat(int argc, char** argv) {
  std::set_new_handler(elfogyott);
  // A thread that cannot be started for want of memory ends the run the same way.
  std::set_terminate(elfogyott);
  // A closed pipe or a file-size limit must surface as a failed write, not end the process:
  // the temporary file must go first, and a closed pipe is then told by its signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  megszakitasra_takarit();
  haladas_indul();
  uzenet_fd = STDOUT_FILENO;
  parancs p = parancssort_olvas(argc, argv);
  const bool futas = p.fajta == parancs_fajta::tablafajl || p.fajta == parancs_fajta::csv;
  if (futas) {
    // Output on standard output: the message must not land behind its last row, and the
    // progress line must not land among the rows on a terminal.
    if (ugyanaz_a_fajl(p.kimenet, STDOUT_FILENO)) uzenet_fd = STDERR_FILENO;
    if (ugyanaz_a_fajl(p.kimenet, STDERR_FILENO)) haladas_kikapcsol();
  }
  // A wrong call of the CSV form whose result would have gone to standard output tells it
  // where the data would not be, as a run does.
  if (p.hibas_kimenete && ugyanaz_a_fajl(*p.hibas_kimenete, STDOUT_FILENO))
    uzenet_fd = STDERR_FILENO;
  figyelmeztetes_kiiro figy;
  figyelmeztetes_kiiro* const figy_ha = futas && figyelmeztet(p.kimenet) ? &figy : nullptr;
  futas_eredmeny e{2, p.uzenet};
  // A thread count or a memory budget that the caller got wrong is a wrong call, before
  // anything is read; --parallel leaves TABLAJOIN_SZALAK unread.
  hibauzenet hiba = futas && !p.szalak ? szalak_hibaja() : std::nullopt;
  if (futas && !hiba)
    hiba = kornyezetbol_kiegeszit(p, std::getenv("TABLAJOIN_MEMORIA"), std::getenv("TMPDIR"));
  if (hiba) e = {2, *hiba};
  const beallitasok b = futas && !hiba ? futas_beallitasai(p) : beallitasok{};
  switch (hiba ? parancs_fajta::hibas : p.fajta) {
    case parancs_fajta::tablafajl:
      e = tablafajllal_futtat(p, b, figy_ha);
      break;
    case parancs_fajta::csv:
      e = csvvel_futtat(p, b, figy_ha);
      break;
    case parancs_fajta::szoveg:
      e = {0, p.uzenet, true};
      break;
    case parancs_fajta::hibas:
      break;
  }
  haladas_torol();
  figy.kiir(true);
  profil_kiir();
  if (e.kod != 0 && e.olvaso_nelkul) csovel_veget_er();
  // On a terminal the message ends its line, so that the prompt starts one of its own.
  if (!e.szoveg && ::isatty(uzenet_fd) == 1) e.uzenet += '\n';
  if (!mind_kiir(uzenet_fd, e.uzenet)) {
    const int ok = errno;
    if (ok == EPIPE && e.szoveg) csovel_veget_er();
    // The usage text and the version are what those runs produce: failing to write them fails.
    if (e.szoveg) {
      e.kod = 1;
      e.uzenet = iras_hibaja(ok);
    }
    // A failure that standard output cannot take (closed, full) is told where the caller
    // still looks, as other tools tell their write errors; a reader gone wants no word.
    if (e.kod != 0 && uzenet_fd == STDOUT_FILENO && ok != EPIPE &&
        !mind_kiir(STDERR_FILENO, e.uzenet)) {
      // Nothing is left to tell it with.
    }
  }
  return e.kod;
}
