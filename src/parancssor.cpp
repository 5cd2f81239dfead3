// The command line of both forms: the table file's two paths, the CSV form's GNU-style
// options and files, --help and --version, and the message of every wrong call.
#include "parancssor.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "alap/memoriakeret.h"
#include "alap/uzenet.h"
#include "sugo.h"
#include "verzio.h"

namespace {

constexpr const char* hianyzo_parameter = "Hianyzo parameter!";

hibauzenet hatarolot_olvas(std::string_view ertek, char& d) {
  // A tab is hard to type in a shell: "\t" stands for it too.
  if (ertek == "\\t") ertek = "\t";
  if (ertek.size() != 1 || ertek[0] == '"' || ertek[0] == '\r' || ertek[0] == '\n')
    return "Hibas elvalaszto: \"" + kiirhato(ertek) + "\"!";
  d = ertek[0];
  return {};
}

// A SIZE of -S or of TABLAJOIN_MEMORIA; a share in "%" is of the machine's physical memory.
std::optional<std::uint64_t> memoriameret(std::string_view ertek) {
  return meretet_olvas(ertek, fizikai_memoria(""));
}

// The codes of the long options that have no letter.
enum : int {
  bemeneti_sorrend = 256,
  parhuzamos,
  bal_kapcsolo,
  jobb_kapcsolo,
  teljes_kapcsolo,
  felig_kapcsolo,
  anti_kapcsolo,
};

constexpr const char* rovid_kapcsolok = "-:o:d:S:T:j:e:";

constexpr option hosszu_kapcsolok[] = {
    {"output", required_argument, nullptr, 'o'},
    {"delimiter", required_argument, nullptr, 'd'},
    {"buffer-size", required_argument, nullptr, 'S'},
    {"temporary-directory", required_argument, nullptr, 'T'},
    {"on", required_argument, nullptr, 'j'},
    {"missing", required_argument, nullptr, 'e'},
    {"input-order", no_argument, nullptr, bemeneti_sorrend},
    {"parallel", required_argument, nullptr, parhuzamos},
    {"left", no_argument, nullptr, bal_kapcsolo},
    {"right", no_argument, nullptr, jobb_kapcsolo},
    {"full", no_argument, nullptr, teljes_kapcsolo},
    {"semi", no_argument, nullptr, felig_kapcsolo},
    {"anti", no_argument, nullptr, anti_kapcsolo},
    {nullptr, 0, nullptr, 0},
};

std::optional<join_fajta> fajta_kodja(int kod) {
  switch (kod) {
    case bal_kapcsolo:
      return join_fajta::bal;
    case jobb_kapcsolo:
      return join_fajta::jobb;
    case teljes_kapcsolo:
      return join_fajta::teljes;
    case felig_kapcsolo:
      return join_fajta::felig;
    case anti_kapcsolo:
      return join_fajta::anti;
    default:
      return std::nullopt;
  }
}

// KEYS of -j: keys NAME or CHAIN=RIGHT separated by commas, none empty, no column named twice
// on either side.
hibauzenet kulcslistat_olvas(std::string_view ertek, kulcslista& ki) {
  const std::string hibas = "Hibas kulcslista: \"" + kiirhato(ertek) + "\"!";
  std::string_view maradek = ertek;
  for (bool tovabb = true; tovabb;) {
    const std::size_t vesszo = maradek.find(',');
    tovabb = vesszo != std::string_view::npos;
    const std::string_view kulcs = maradek.substr(0, vesszo);
    if (tovabb) maradek.remove_prefix(vesszo + 1);
    const std::size_t egyenlo = kulcs.find('=');
    const std::string_view lanc = kulcs.substr(0, egyenlo);
    const std::string_view jobb = egyenlo == std::string_view::npos ? lanc : kulcs.substr(egyenlo + 1);
    if (lanc.empty() || jobb.empty()) return hibas;
    for (const kulcspar& k : ki)
      if (k.lanc == lanc || k.jobb == jobb)
        return "Ketszer szerepel a(z) \"" + kiirhato(k.lanc == lanc ? lanc : jobb) +
               "\" oszlop a(z) \"" + kiirhato(ertek) + "\" kulcslistaban!";
    ki.push_back({std::string(lanc), std::string(jobb)});
  }
  return {};
}

// N of --parallel, as TABLAJOIN_SZALAK's: a whole number from 1 up; one too large for the type
// is a number all the same.
std::optional<std::size_t> szalak_szamat_olvas(std::string_view ertek) {
  std::size_t n = 0;
  const auto [p, hiba] = std::from_chars(ertek.data(), ertek.data() + ertek.size(), n);
  if (p != ertek.data() + ertek.size() || ertek.empty()) return std::nullopt;
  if (hiba == std::errc::result_out_of_range) return std::numeric_limits<std::size_t>::max();
  if (hiba != std::errc{} || n == 0) return std::nullopt;
  return n;
}

// The option as it was written, its value behind "=" left out.
std::string_view kapcsolo_neve(std::string_view a) {
  return a.starts_with("--") ? a.substr(0, a.find('=')) : a.substr(0, 2);
}

// The options and files behind `--csv`, read by getopt_long in the order given, so that files
// and options may mix however POSIXLY_CORRECT is set; the message of the first usage error
// otherwise. Reading goes on past it, to learn where the output would have gone.
hibauzenet csv_parancsot_olvas(int argc, const char* const* argv, parancs& p) {
  p.kimenet.assign(1, '-');  // standard output unless -o names another
  hibauzenet hiba;
  const auto hibas = [&hiba](std::string uzenet) {
    if (!hiba) hiba = std::move(uzenet);
  };
  // getopt_long takes its own copy, which it may reorder; argv[1] ("--csv") stands in for the
  // program's name.
  std::vector<std::string> szovegek(argv + 1, argv + argc);
  std::vector<char*> args;
  for (std::string& a : szovegek) args.push_back(a.data());
  args.push_back(nullptr);
  const int n = argc - 1;
  std::string_view fajta_kapcsolo;  // the option that chose the kind, if one did
  opterr = 0;
  optind = 0;  // starts afresh, as for a command line of its own
  for (;;) {
    int hol = -1;
    const int kod = getopt_long(n, args.data(), rovid_kapcsolok, hosszu_kapcsolok, &hol);
    if (kod == -1) break;
    if (kod == 1) {
      p.csv.fajlok.emplace_back(optarg);
      continue;
    }
    if (kod == '?') {
      // An unknown long option (optopt 0) or one given a value it takes none of (named whole,
      // with the value), both behind getopt's optind; else an unknown letter.
      const std::string_view a = args[optind - 1];
      std::string nev{'-', static_cast<char>(optopt)};
      if (optopt == 0 || optopt >= bemeneti_sorrend) {
        const bool egesz = optopt != 0 && std::any_of(std::begin(hosszu_kapcsolok),
                                                      std::end(hosszu_kapcsolok) - 1,
                                                      [&](const option& o) {
                                                        return kapcsolo_neve(a).substr(2) == o.name;
                                                      });
        nev = egesz ? a : kapcsolo_neve(a);
      }
      hibas("Ismeretlen kapcsolo: \"" + kiirhato(nev) + "\"!");
      continue;
    }
    if (kod == ':') {
      // A value is missing only behind the last argument.
      const std::string_view a = args[n - 1];
      const std::string nev = a.starts_with("--") ? std::string(kapcsolo_neve(a))
                                                  : std::string{'-', static_cast<char>(optopt)};
      hibas("Hianyzo ertek a(z) \"" + kiirhato(nev) + "\" kapcsolo utan!");
      continue;
    }
    // A long option as it was written: the argument before its value where that came apart.
    const std::string_view a =
        hol < 0 ? std::string_view()
                : optarg != nullptr && optarg == args[optind - 1] ? args[optind - 2]
                                                                  : args[optind - 1];
    // Long options only by their whole names: an abbreviation is an option not known.
    if (hol >= 0 && kapcsolo_neve(a).substr(2) != hosszu_kapcsolok[hol].name) {
      hibas("Ismeretlen kapcsolo: \"" + kiirhato(kapcsolo_neve(a)) + "\"!");
      continue;
    }
    const std::string_view ertek = optarg != nullptr ? optarg : "";
    // One kind, however often it is asked for; two are a contradiction, not a later choice.
    if (const std::optional<join_fajta> f = fajta_kodja(kod)) {
      if (!fajta_kapcsolo.empty() && *f != p.csv.fajta)
        hibas("Egyszerre csak egy join fajta adhato meg: \"" + std::string(fajta_kapcsolo) +
              "\" es \"" + std::string(a) + "\"!");
      p.csv.fajta = *f;
      fajta_kapcsolo = a;
      continue;
    }
    switch (kod) {
      case 'o':
        p.kimenet = ertek;
        break;
      case 'd':
        if (hibauzenet h = hatarolot_olvas(ertek, p.csv.hatarolo)) hibas(std::move(*h));
        break;
      case 'S':
        p.memoria_keret = memoriameret(ertek);
        if (!p.memoria_keret) hibas("Hibas memoriameret: \"" + kiirhato(ertek) + "\"!");
        break;
      case 'T':
        p.ideiglenes_mappa = std::string(ertek);
        break;
      case 'j':
        if (hibauzenet h = kulcslistat_olvas(ertek, p.csv.kulcsok.emplace_back()))
          hibas(std::move(*h));
        break;
      case 'e':
        p.csv.hianyzo = std::string(ertek);
        break;
      case bemeneti_sorrend:
        p.csv.bemeneti_sorrend = true;
        break;
      default:  // parhuzamos
        p.szalak = szalak_szamat_olvas(ertek);
        if (!p.szalak)
          hibas("Hibas --parallel ertek: \"" + kiirhato(ertek) + "\" (1-tol egesz szam kell)!");
        break;
    }
  }
  for (int i = optind; i < n; ++i) p.csv.fajlok.emplace_back(args[i]);
  if (hiba) return hiba;
  if (p.csv.fajlok.empty()) return "Nincs bemeneti fajl!";
  if (std::count(p.csv.fajlok.begin(), p.csv.fajlok.end(), "-") > 1)
    return "A szabvanyos bemenet (\"-\") csak egyszer szerepelhet!";
  const std::size_t lepesek = p.csv.fajlok.size() - 1, listak = p.csv.kulcsok.size();
  if (listak > 1 && listak != lepesek) {
    // Where there is one step, one list is both counts.
    const std::string szabad =
        lepesek > 1 ? std::string("1 vagy ").append(std::to_string(lepesek)) : std::string(1, '1');
    return "Kulcslistabol (-j, --on) " + szabad + " kell a(z) " +
           std::to_string(p.csv.fajlok.size()) + " fajlhoz, nem " + std::to_string(listak) + "!";
  }
  return {};
}

// An argument that the CSV form takes as one of its options, on a command line that is not
// the CSV form's; none if no argument is.
std::optional<std::string_view> csv_kapcsoloja(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--") return std::nullopt;
    if (a.starts_with("--")) {
      for (const option& o : hosszu_kapcsolok)
        if (o.name != nullptr && kapcsolo_neve(a).substr(2) == o.name) return a;
    } else if (a.size() >= 2 && a[0] == '-' && a[1] != ':' &&
               std::string_view(rovid_kapcsolok).find(a[1]) != std::string_view::npos) {
      return a;
    }
  }
  return std::nullopt;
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
    if (hibauzenet h = csv_parancsot_olvas(argc, argv, p)) {
      std::string kimenete = std::move(p.kimenet);
      hibas(std::move(*h));
      p.hibas_kimenete = std::move(kimenete);
      return p;
    }
    p.fajta = parancs_fajta::csv;
    return p;
  }
  // An option of the CSV form without `--csv` in front: most likely the form was meant.
  if (argc != 3)
    if (const std::optional<std::string_view> k = csv_kapcsoloja(argc, argv))
      return hibas("A(z) \"" + kiirhato(*k) + "\" kapcsolo csak a --csv alakban ervenyes!");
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
