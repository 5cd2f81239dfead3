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

#include "csv/futtatas.h"
#include "alap/haladas.h"
#include "alap/kimenet.h"
#include "alap/profil.h"
#include "alap/szalak.h"
#include "tablafajl/olvaso.h"
#include "verzio.h"

namespace {

constexpr const char* kesz = "Kesz!";
constexpr const char* hianyzo_parameter = "Hianyzo parameter!";
constexpr const char* elfogyott_a_memoria = "Elfogyott a memoria!";

constexpr const char* sugo =
    "Hasznalat: tablajoin BEMENET KIMENET\n"
    "           tablajoin --csv [-o KIMENET] [-d JEL] [--] FAJL...\n"
    "           tablajoin -h | --help | --version\n"
    "\n"
    "A BEMENET tablafajl join listajan szereplo tablakat balrol jobbra osszekapcsolja\n"
    "az azonos nevu oszlopaikon (natural join), az eredmeny oszlopait nev szerint\n"
    "rendezi, es a KIMENET fajlba irja a join listat, minden bemeneti tablat es\n"
    "utolsokent az eredmenyt \"result\" neven.\n"
    "\n"
    "A fajl ures sorokkal elvalasztott blokkokbol all. Az elso blokk a join lista,\n"
    "a tobbi egy-egy tabla: a fejlec NEV(oszlop, ...), alatta soronkent a vesszovel\n"
    "elvalasztott cellak. Idezojel nincs; az oszlopnevek es a cellak szelerol csak a\n"
    "szokozok vagodnak le.\n"
    "\n"
    "  join(A, B)\n"
    "\n"
    "  A(x, k)\n"
    "  p, 1\n"
    "\n"
    "  B(k, a)\n"
    "  1, m\n"
    "\n"
    "Egyetlen uzenet a szabvanyos kimeneten, sortores nelkul:\n"
    "  Kesz!               kilepesi kod 0: a kimenet elkeszult\n"
    "  Hianyzo parameter!  kilepesi kod 2: nem ket parameter\n"
    "  minden mas uzenet   kilepesi kod 1: a bemenet hibas vagy nem olvashato, vagy\n"
    "                      a kimenet nem irhato; a kimeneti fajl ilyenkor valtozatlan\n"
    "\n"
    "Figyelmeztetes a szabvanyos hibakimeneten (terminalon, vagy ha\n"
    "TABLAJOIN_FIGYELMEZTETES=1), ahol a formatum szabalya talan mast tesz, mint amit\n"
    "a fajl iroja gondolt: a fejlecnel tobb vagy kevesebb cellas sor, tobb sorra tort\n"
    "fejlec, kozos oszlop nelkuli lepes (szorzat), szokoz vagy BOM a tablanev szelen,\n"
    "csak szokozokbol allo sor, 0x1A a fajl kozepen, ket azonos nevu tabla. A\n"
    "kimenetet, az uzenetet es a kilepesi kodot nem valtoztatja.\n"
    "\n"
    "A \"-\" bemenet a szabvanyos bemenet, a \"-\" kimenet a szabvanyos kimenet; a\n"
    "/dev/stdout es a /dev/fd/N utvonalak a mar megnyitott leiroba irnak. Ilyenkor az\n"
    "uzenet a szabvanyos hibakimenetre kerul. A \"-\" nevu fajl: ./-\n"
    "\n"
    "  gen | tablajoin - out.txt\n"
    "  tablajoin in.txt - | next-step\n"
    "\n"
    "A --csv alak (harom vagy tobb parameter) CSV fajlokat kapcsol ossze: minden FAJL\n"
    "a join lista egy eleme, sorrendben; az elso rekord a fejlec. A kimenet csak az\n"
    "eredmeny CSV-kent, a szabvanyos kimenetre, ha nincs -o (az uzenet ekkor a\n"
    "szabvanyos hibakimenetre kerul).\n"
    "  -o, --output=KIMENET    a kimeneti fajl, ugyanazokkal a garanciakkal\n"
    "  -d, --delimiter=JEL     elvalaszto minden fajlhoz; '\\t' a tabulator. Alapbol\n"
    "                          vesszo, .tsv es .tab nevu fajlnal tabulator\n"
    "  --                      a kapcsolok vege\n"
    "Idezett mezoben lehet elvalaszto, sortores es \"\" (egy idezojel); a szokozok\n"
    "megmaradnak.\n"
    "\n"
    "  tablajoin --csv -o ki.csv airports.csv runways.csv\n"
    "\n"
    "Reszletek: man tablajoin (telepites elott: man ./doc/tablajoin.1)\n";

}  // namespace

futas_eredmeny osszekapcsol_es_ir(const std::vector<std::string>& join_lista,
                                  const std::vector<tabla>& tablak, const kimenet_cel& cel,
                                  figyelmeztetesek* figy, const beallitasok& beall) {
  if (hibauzenet h = osszekapcsol(join_lista, tablak, cel, true, figy, beall))
    return {1, std::move(*h)};
  return {0, kesz};
}

futas_eredmeny memoriaban_futtat(std::string bemenet, std::string& kimenet,
                                 const beallitasok& beall) {
  std::vector<std::string> join_lista;
  std::vector<tabla> tablak;
  if (hibauzenet h = szovegbol_beolvas(std::move(bemenet), join_lista, tablak)) return {1, *h};
  kimenet_cel cel;
  cel.memoria = &kimenet;
  return osszekapcsol_es_ir(join_lista, tablak, cel, nullptr, beall);
}

namespace {

// Where the run's message goes: standard output, unless the output itself goes there.
int uzenet_fd = STDOUT_FILENO;

bool mind_kiir(int fd, std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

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
bool figyelmeztet(int argc, char** argv) {
  if (argc != 3 || ugyanaz_a_fajl(argv[2], STDERR_FILENO)) return false;
  if (const char* v = std::getenv("TABLAJOIN_FIGYELMEZTETES")) {
    if (std::string_view(v) == "1") return true;
    if (std::string_view(v) == "0") return false;
  }
  return ::isatty(STDERR_FILENO) == 1;
}

// One line each on standard error, so many at most, then how many more there were.
void figyelmeztetest_ir(const figyelmeztetesek& figy) {
  std::string ki;
  for (std::size_t i = 0; i < std::min(figy.size(), figyelmeztetesek_korlatja); ++i)
    ki += figy[i] + "\n";
  if (figy.size() > figyelmeztetesek_korlatja)
    ki += "Figyelem: es meg " + std::to_string(figy.size() - figyelmeztetesek_korlatja) +
          " figyelmeztetes!\n";
  if (!mind_kiir(STDERR_FILENO, ki)) {
    // A warning that cannot be shown changes nothing of the run.
  }
}

futas_eredmeny fajlokkal_futtat(int argc, char** argv, figyelmeztetesek* figy) {
  // Options count only alone: with two arguments "--help" is a file name like any other.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h"))
    return {0, sugo, true};
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    return {0, "tablajoin " TABLAJOIN_VERZIO "\n", true};
  }
  if (argc != 3) return {2, hianyzo_parameter};
  // A thread count that the caller got wrong is a wrong call, before anything is read.
  if (std::optional<std::string> h = szalak_hibaja()) return {2, std::move(*h)};
  std::vector<std::string> join_lista;
  std::vector<tabla> tablak;
  profil_pont("olvasas");
  if (hibauzenet h = fajlt_beolvas(argv[1], join_lista, tablak, figy)) return {1, *h};
  kimenet_cel cel;
  cel.utvonal = argv[2];
  return osszekapcsol_es_ir(join_lista, tablak, cel, figy);
}

// The CSV form: its files joined and the result written as CSV.
futas_eredmeny csvvel_futtat(const csv_parancs& p) {
  if (std::optional<std::string> h = szalak_hibaja()) return {2, std::move(*h)};
  if (hibauzenet h = csv_futtat(p)) return {1, std::move(*h)};
  return {0, kesz};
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
  csv_parancs csv;
  const hibauzenet csv_hiba =
      csv_hivas(argc, argv) ? csv_parancsot_olvas(argc, argv, csv) : std::nullopt;
  const bool csv_futas = csv_hivas(argc, argv) && !csv_hiba;
  if (argc == 3 || csv_futas) {
    const std::string kimenet = csv_futas ? csv.kimenet : argv[2];
    // Output on standard output: the message must not land behind its last row, and the
    // progress line must not land among the rows on a terminal.
    if (ugyanaz_a_fajl(kimenet, STDOUT_FILENO)) uzenet_fd = STDERR_FILENO;
    if (ugyanaz_a_fajl(kimenet, STDERR_FILENO)) haladas_kikapcsol();
  }
  figyelmeztetesek figy;
  futas_eredmeny e = csv_hiba    ? futas_eredmeny{2, *csv_hiba}
                     : csv_futas ? csvvel_futtat(csv)
                                 : fajlokkal_futtat(argc, argv,
                                                    figyelmeztet(argc, argv) ? &figy : nullptr);
  haladas_torol();
  figyelmeztetest_ir(figy);
  profil_kiir();
  if (e.kod != 0 && olvaso_nelkul) {
    // The output's reader has gone (a pipe into head): the run ends quietly, by the signal of
    // a closed pipe, as other tools of a pipeline do.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t cso;
    sigemptyset(&cso);
    sigaddset(&cso, SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &cso, nullptr);
    std::raise(SIGPIPE);
  }
  // The usage text and the version are what those runs produce: failing to write them fails.
  if (!mind_kiir(uzenet_fd, e.uzenet) && e.szoveg) e.kod = 1;
  return e.kod;
}
