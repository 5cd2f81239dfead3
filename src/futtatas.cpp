#include "futtatas.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>

#include "haladas.h"
#include "muveletek.h"
#include "szalak.h"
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
    "A \"-\" bemenet a szabvanyos bemenet, a \"-\" kimenet a szabvanyos kimenet; a\n"
    "/dev/stdout es a /dev/fd/N utvonalak a mar megnyitott leiroba irnak. Ilyenkor az\n"
    "uzenet a szabvanyos hibakimenetre kerul. A \"-\" nevu fajl: ./-\n"
    "\n"
    "  gen | tablajoin - out.txt\n"
    "  tablajoin in.txt - | next-step\n"
    "\n"
    "Reszletek: man tablajoin\n";

// A name as it may appear in a message: control bytes are shown escaped, so that a name
// cannot move the cursor or end the line of the terminal that shows the message.
std::string kiirhato(std::string_view nev) {
  std::string ki;
  for (const char c : nev) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\n') {
      ki += "\\n";
    } else if (c == '\r') {
      ki += "\\r";
    } else if (c == '\t') {
      ki += "\\t";
    } else if (b < 0x20 || b == 0x7f) {
      static const char jegy[] = "0123456789abcdef";
      ki += "\\x";
      ki += jegy[b >> 4];
      ki += jegy[b & 15];
    } else {
      ki += c;
    }
  }
  return ki;
}

std::string hianyzo_tabla(std::string_view nev) {
  return "Nincs \"" + kiirhato(nev) + "\" nevu tabla!";
}

// A row too short for a position that must be read: a row of an input table, or one of a
// join result, known by the input line it was built from.
std::string rovid_sor_uzenet(const tabla* bemeneti, std::uint64_t hely) {
  const std::string sor = std::to_string(hely);
  if (bemeneti == nullptr) {
    if (hely == 0) return "Tul rovid sor a join eredmenyeben!";
    return "Tul rovid sor a join eredmenyeben (a bemeneti fajl " + sor + ". sorabol)!";
  }
  const std::string nev = kiirhato(bemeneti->nev);
  if (hely == 0) return "Tul rovid sor a(z) \"" + nev + "\" tablaban!";
  return "Tul rovid sor a bemeneti fajl " + sor + ". soraban (\"" + nev + "\" tabla)!";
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
    return rovid_sor_uzenet(bal.tablak[0], lanc_sor_helye(bal, h.sor));
  return rovid_sor_uzenet(nullptr, lanc_sor_helye(bal, h.sor));
}

// Where the last step of the run takes its rows from: one table alone (a one-entry join
// list) or the join of the run so far with the last table.
struct utolso_lepes {
  lanc bal;
  const tabla* jobb = nullptr;  // null: the rows of bal alone
  join_terv terv;
  std::vector<std::string> oszlopok;
};

// Calls sor(left cells, right cells or null, left row, right row) for each row of the last
// step that comes from the left rows [eleje, vege), in order, until it returns false; the
// first `kihagy` rows of left row eleje are passed over.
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
          cellakra_bont(sor_szovege(u.jobb->sorok, r), j);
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
  const bool lehet_rovid = u.bal.legrovidebb < u.bal.oszlopok.size() ||
                           (u.jobb != nullptr && u.jobb->sorok.legrovidebb < u.jobb->oszlopok.size());
  if (!lehet_rovid) return std::nullopt;
  hibauzenet hiba;
  // A right row that matched holds every paired position, so all of them are left out.
  const std::size_t parok = u.terv.jobb_poz.size();
  sorokat_bejar(u, [&](const std::vector<std::string_view>& b,
                       const std::vector<std::string_view>* j, std::size_t l, std::size_t r) {
    if (b.size() + (j ? j->size() - parok : 0) >= n) return true;
    if (j == nullptr) {
      const tabla* bemeneti = u.bal.tablak.size() == 1 ? u.bal.tablak[0] : nullptr;
      hiba = rovid_sor_uzenet(bemeneti, lanc_sor_helye(u.bal, l));
    } else {
      hiba = rovid_sor_uzenet(nullptr, join_sor_helye(u.bal, l, b.size(), *u.jobb, r, j->size()));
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

megallas eredmeny_sorait_ir(kimenet& k, const utolso_lepes& u, const std::vector<std::size_t>& sorrend,
                            std::size_t eleje, std::size_t vege, std::size_t kihagy,
                            std::uint64_t& sorok, std::uint64_t korlat) {
  std::vector<std::string_view> sor, ki;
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
        if (j != nullptr) join_sort_epit(b, *j, u.terv, sor);
        rendezett_sor(j != nullptr ? sor : b, sorrend, ki);
        sort_ir(k, ki);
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
        d.hol = eredmeny_sorait_ir(d.k, u, sorrend, eleje, std::min(n, eleje + eredmeny_darab_sorai),
                                   0, d.sorok, eredmeny_darab_korlat);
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

futas_eredmeny osszekapcsol_es_ir(const std::vector<std::string>& join_lista,
                                  const std::vector<tabla>& tablak, const kimenet_cel& cel) {
  haladas_szakasz(szakasz::osszekapcsolas);
  std::unordered_map<std::string_view, const tabla*> elso_ilyen;
  elso_ilyen.reserve(tablak.size());
  for (const tabla& t : tablak) elso_ilyen.try_emplace(t.nev, &t);
  const auto keres = [&](const std::string& nev) -> const tabla* {
    const auto talalt = elso_ilyen.find(nev);
    return talalt == elso_ilyen.end() ? nullptr : talalt->second;
  };

  utolso_lepes u;
  std::unique_ptr<tabla> koztes;  // a long chain turned into a table, which u.bal starts from
  if (!join_lista.empty()) {
    const tabla* elso = keres(join_lista[0]);
    if (elso == nullptr) return {1, hianyzo_tabla(join_lista[0])};
    u.bal = lanc_tablabol(*elso);
    for (std::size_t i = 1; i + 1 < join_lista.size(); ++i) {
      const tabla* jobb = keres(join_lista[i]);
      if (jobb == nullptr) return {1, hianyzo_tabla(join_lista[i])};
      join_terv terv;
      if (join_akadaly a = join_elokeszit(u.bal, *jobb, terv))
        return {1, join_hiba(a, u.bal, *jobb)};
      u.bal = lancot_bovit(u.bal, *jobb, terv);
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
      u.jobb = keres(join_lista.back());
      if (u.jobb == nullptr) return {1, hianyzo_tabla(join_lista.back())};
      if (join_akadaly a = join_elokeszit(u.bal, *u.jobb, u.terv))
        return {1, join_hiba(a, u.bal, *u.jobb)};
      u.oszlopok = u.terv.oszlopok;
    }
    if (hibauzenet h = rovid_eredmeny_sort_keres(u)) return {1, *h};
  }

  const std::vector<std::size_t> sorrend = rendez_sorrend(u.oszlopok);
  std::vector<std::string> rendezett(u.oszlopok.size());
  for (std::size_t j = 0; j < sorrend.size(); ++j) rendezett[j] = u.oszlopok[sorrend[j]];

  kimenet k;
  if (cel.memoria != nullptr) {
    memoriaba_nyit(k, *cel.memoria);
  } else if (hibauzenet h = kimenet_nyit(k, cel.utvonal)) {
    return {1, *h};
  }
  haladas_szakasz(szakasz::iras);
  join_listat_ir(k, join_lista);
  for (const tabla& t : tablak) tablat_ir(k, t);
  if (!rendezett.empty()) {
    tablafejet_ir(k, "result", rendezett);
    eredmenyt_ir(k, u, sorrend);
  }
  if (hibauzenet h = kimenet_zar(k)) return {1, *h};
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

futas_eredmeny fajlokkal_futtat(int argc, char** argv) {
  // Options count only alone: with two arguments "--help" is a file name like any other.
  if (argc == 2 && std::string_view(argv[1]) == "--help") return {0, sugo, true};
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    return {0, "tablajoin " TABLAJOIN_VERZIO "\n", true};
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
  megszakitasra_takarit();
  haladas_indul();
  uzenet_fd = STDOUT_FILENO;
  if (argc == 3) {
    // Output on standard output: the message must not land behind its last row, and the
    // progress line must not land among the rows on a terminal.
    if (ugyanaz_a_fajl(argv[2], STDOUT_FILENO)) uzenet_fd = STDERR_FILENO;
    if (ugyanaz_a_fajl(argv[2], STDERR_FILENO)) haladas_kikapcsol();
  }
  futas_eredmeny e = fajlokkal_futtat(argc, argv);
  haladas_torol();
  // The usage text and the version are what those runs produce: failing to write them fails.
  if (!mind_kiir(uzenet_fd, e.uzenet) && e.szoveg) e.kod = 1;
  return e.kod;
}
