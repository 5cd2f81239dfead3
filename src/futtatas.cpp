#include "futtatas.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <new>

#include "haladas.h"
#include "tablafajl.h"
#include "verzio.h"

namespace {

constexpr const char* kesz = "Kesz!";
constexpr const char* hianyzo_parameter = "Hianyzo parameter!";
constexpr const char* elfogyott_a_memoria = "Elfogyott a memoria!";

constexpr const char* sugo =
    "Hasznalat: tablajoin BEMENET KIMENET\n"
    "           tablajoin --help | --version\n"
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
    "Reszletek: man tablajoin\n";

}  // namespace

futas_eredmeny osszekapcsol_es_ir(const std::vector<std::string>& join_lista,
                                  const std::vector<tabla>& tablak, const kimenet_cel& cel) {
  if (hibauzenet h = osszekapcsol(join_lista, tablak, cel)) return {1, std::move(*h)};
  return {0, kesz};
}

futas_eredmeny memoriaban_futtat(std::string bemenet, std::string& kimenet) {
  std::vector<std::string> join_lista;
  std::vector<tabla> tablak;
  if (hibauzenet h = szovegbol_beolvas(std::move(bemenet), join_lista, tablak)) return {1, *h};
  kimenet_cel cel;
  cel.memoria = &kimenet;
  return osszekapcsol_es_ir(join_lista, tablak, cel);
}

namespace {

[[noreturn]] void elfogyott() {
  kimenet_veszhelyzetben_elvet();
  haladas_torol();
  const std::string_view uzenet = elfogyott_a_memoria;
  if (::write(STDOUT_FILENO, uzenet.data(), uzenet.size()) < 0) {
    // Nothing is left to tell it with.
  }
  ::_exit(1);
}

futas_eredmeny fajlokkal_futtat(int argc, char** argv) {
  // Options count only alone: with two arguments "--help" is a file name like any other.
  if (argc == 2 && std::string_view(argv[1]) == "--help") return {0, sugo};
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    return {0, "tablajoin " TABLAJOIN_VERZIO "\n"};
  }
  if (argc != 3) return {2, hianyzo_parameter};
  std::vector<std::string> join_lista;
  std::vector<tabla> tablak;
  if (hibauzenet h = fajlt_beolvas(argv[1], join_lista, tablak)) return {1, *h};
  kimenet_cel cel;
  cel.utvonal = argv[2];
  return osszekapcsol_es_ir(join_lista, tablak, cel);
}

}  // namespace

int futtat(int argc, char** argv) {
  std::set_new_handler(elfogyott);
  // A closed pipe or a file-size limit must surface as a failed write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  haladas_indul();
  const futas_eredmeny e = fajlokkal_futtat(argc, argv);
  haladas_torol();
  std::fwrite(e.uzenet.data(), 1, e.uzenet.size(), stdout);
  std::fflush(stdout);
  return e.kod;
}
