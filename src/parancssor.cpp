// The command line of both forms: the table file's two paths, the CSV form's GNU-style
// options and files, --help and --version, and the message of every wrong call.
#include "parancssor.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "alap/memoriakeret.h"
#include "alap/uzenet.h"
#include "verzio.h"

namespace {

constexpr const char* hianyzo_parameter = "Hianyzo parameter!";

constexpr const char* sugo =
    "Hasznalat: tablajoin BEMENET KIMENET\n"
    "           tablajoin --csv [-o KIMENET] [-d JEL] [-S MERET] [-T MAPPA] [FAJTA]\n"
    "                     [--] FAJL...\n"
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
    "  -S, --buffer-size=MERET\n"
    "                          a memoriakeret (lasd lent)\n"
    "  -T, --temporary-directory=MAPPA\n"
    "                          az ideiglenes fajlok mappaja (lasd lent)\n"
    "  --                      a kapcsolok vege\n"
    "Idezett mezoben lehet elvalaszto, sortores es \"\" (egy idezojel); a szokozok\n"
    "megmaradnak.\n"
    "Figyelmeztetes itt is, ugyanugy: szokoz vagy BOM egy oszlopnev szelen, ket fajl\n"
    "csak kis- es nagybetuben vagy szelso szokozben eltero oszlopnevei, egymezos\n"
    "fejlec tabulatorral, pontosvesszovel vagy \"|\" jellel.\n"
    "\n"
    "FAJTA a join fajtaja, minden lepesre (legfeljebb egy; alapbol belso join):\n"
    "  --left   a bal minden sora marad; par nelkul a jobb tobbi oszlopa hianyzik\n"
    "  --right  a parok, majd a jobb par nelkuli sorai; a bal tobbi oszlopa hianyzik\n"
    "  --full   a --left sorai, majd a jobb par nelkuli sorai\n"
    "  --semi   a bal sorai, amelyeknek van parja, egyszer; a jobb nem ad oszlopot\n"
    "  --anti   a bal sorai, amelyeknek nincs parja\n"
    "A hianyzo cella ures mezo, es semmivel sem egyenlo, a kovetkezo lepesben sem.\n"
    "\n"
    "  a.csv  b.csv  --left  --right  --full  --semi  --anti\n"
    "  k,x    k,y    k,x,y   k,x,y    k,x,y   k,x     k,x\n"
    "  1,p    1,m    1,p,m   1,p,m    1,p,m   1,p     2,q\n"
    "  2,q    3,n    2,q,    3,,n     2,q,\n"
    "                                 3,,n\n"
    "\n"
    "  tablajoin --csv -o ki.csv airports.csv runways.csv\n"
    "\n"
    "A memoriakeret (-S MERET, vagy mindket alaknal TABLAJOIN_MEMORIA=MERET; a -S\n"
    "erosebb) ennyi adatot enged a memoriaban; ami nem fer el, az ideiglenes\n"
    "fajlokba kerul (-T MAPPA, kulonben TMPDIR, kulonben /tmp). MERET bajtszam,\n"
    "utana K, M, G vagy T (1024 hatvanyai), b (bajt) vagy % (a fizikai memoria\n"
    "szazaleka). Alapbol a rendszer korlatai (ulimit -v, cgroup, szabad memoria)\n"
    "kozul a legkisebb, tartalekkal.\n"
    "\n"
    "Reszletek: man tablajoin (telepites elott: man ./doc/tablajoin.1)\n";

hibauzenet hatarolot_olvas(std::string_view ertek, char& d) {
  // A tab is hard to type in a shell: "\t" stands for it too.
  if (ertek == "\\t") ertek = "\t";
  if (ertek.size() != 1 || ertek[0] == '"' || ertek[0] == '\r' || ertek[0] == '\n')
    return "Hibas elvalaszto: \"" + kiirhato(ertek) + "\"!";
  d = ertek[0];
  return {};
}

// The options of the CSV form: each by its letter, `-X`, and by its long name.
constexpr std::pair<char, std::string_view> csv_kapcsolok[] = {
    {'o', "--output"},
    {'d', "--delimiter"},
    {'S', "--buffer-size"},
    {'T', "--temporary-directory"},
};

// A SIZE of -S or of TABLAJOIN_MEMORIA; a share in "%" is of the machine's physical memory.
std::optional<std::uint64_t> memoriameret(std::string_view ertek) {
  return meretet_olvas(ertek, fizikai_memoria(""));
}

// The options that choose the kind of join, which take no value.
std::optional<join_fajta> fajta_kapcsoloja(std::string_view a) {
  if (a == "--left") return join_fajta::bal;
  if (a == "--right") return join_fajta::jobb;
  if (a == "--full") return join_fajta::teljes;
  if (a == "--semi") return join_fajta::felig;
  if (a == "--anti") return join_fajta::anti;
  return std::nullopt;
}

// The options and files behind `--csv`; the message of a usage error otherwise.
hibauzenet csv_parancsot_olvas(int argc, const char* const* argv, parancs& p) {
  bool kapcsolok = true;
  p.kimenet.assign(1, '-');         // standard output unless -o names another
  std::string_view fajta_kapcsolo;  // the option that chose the kind, if one did
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (!kapcsolok || a.size() < 2 || a[0] != '-') {
      p.csv.fajlok.emplace_back(a);
      continue;
    }
    if (a == "--") {
      kapcsolok = false;
      continue;
    }
    // One kind, however often it is asked for; two are a contradiction, not a later choice.
    if (const std::optional<join_fajta> f = fajta_kapcsoloja(a)) {
      if (!fajta_kapcsolo.empty() && *f != p.csv.fajta)
        return "Egyszerre csak egy join fajta adhato meg: \"" + std::string(fajta_kapcsolo) +
               "\" es \"" + std::string(a) + "\"!";
      p.csv.fajta = *f;
      fajta_kapcsolo = a;
      continue;
    }
    // The option's name and its value: glued to it, behind "=", or the next argument.
    std::string_view nev = a, ertek;
    bool van_ertek = false;
    const bool hosszu = a.starts_with("--");
    if (hosszu) {
      if (const std::size_t egyenlo = a.find('='); egyenlo != std::string_view::npos) {
        nev = a.substr(0, egyenlo);
        ertek = a.substr(egyenlo + 1);
        van_ertek = true;
      }
      // A kind given a value is named whole: its name alone is an option that is known.
      if (fajta_kapcsoloja(nev)) return "Ismeretlen kapcsolo: \"" + kiirhato(a) + "\"!";
    } else {
      nev = a.substr(0, 2);
      if (a.size() > 2) {
        ertek = a.substr(2);
        van_ertek = true;
      }
    }
    char betu = 0;
    for (const auto& [b, hosszu_nev] : csv_kapcsolok)
      if (hosszu ? nev == hosszu_nev : nev[1] == b) betu = b;
    if (betu == 0) return "Ismeretlen kapcsolo: \"" + kiirhato(nev) + "\"!";
    if (!van_ertek) {
      if (i + 1 == argc) return "Hianyzo ertek a(z) \"" + kiirhato(nev) + "\" kapcsolo utan!";
      ertek = argv[++i];
    }
    if (betu == 'o') {
      p.kimenet = ertek;
    } else if (betu == 'd') {
      if (hibauzenet h = hatarolot_olvas(ertek, p.csv.hatarolo)) return h;
    } else if (betu == 'S') {
      p.memoria_keret = memoriameret(ertek);
      if (!p.memoria_keret) return "Hibas memoriameret: \"" + kiirhato(ertek) + "\"!";
    } else {
      p.ideiglenes_mappa = std::string(ertek);
    }
  }
  if (p.csv.fajlok.empty()) return "Nincs bemeneti fajl!";
  if (std::count(p.csv.fajlok.begin(), p.csv.fajlok.end(), "-") > 1)
    return "A szabvanyos bemenet (\"-\") csak egyszer szerepelhet!";
  return {};
}

}  // namespace

parancs parancssort_olvas(int argc, const char* const* argv) {
  parancs p;
  const auto hibas = [&p](std::string uzenet) {
    p = parancs{};
    p.uzenet = std::move(uzenet);
    return p;
  };
  // Options count only alone: with two arguments "--help" is a file name like any other.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    p.fajta = parancs_fajta::szoveg;
    p.uzenet = sugo;
    return p;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    p.fajta = parancs_fajta::szoveg;
    p.uzenet = "tablajoin " TABLAJOIN_VERZIO "\n";
    return p;
  }
  // Three or more arguments, the first `--csv`: with two, both are the table file's paths.
  if (argc >= 4 && std::string_view(argv[1]) == "--csv") {
    if (hibauzenet h = csv_parancsot_olvas(argc, argv, p)) return hibas(std::move(*h));
    p.fajta = parancs_fajta::csv;
    return p;
  }
  if (argc != 3) return hibas(hianyzo_parameter);
  p.fajta = parancs_fajta::tablafajl;
  p.bemenet = argv[1];
  p.kimenet = argv[2];
  return p;
}

hibauzenet kornyezetbol_kiegeszit(parancs& p, const char* memoria, const char* mappa) {
  if (!p.memoria_keret && memoria != nullptr && *memoria != '\0') {
    p.memoria_keret = memoriameret(memoria);
    if (!p.memoria_keret)
      return "Hibas memoriameret a TABLAJOIN_MEMORIA valtozoban: \"" + kiirhato(memoria) + "\"!";
  }
  if (!p.ideiglenes_mappa && mappa != nullptr && *mappa != '\0') p.ideiglenes_mappa = mappa;
  return {};
}
