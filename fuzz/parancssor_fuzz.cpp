// The whole tool as a user calls it: the input picks the form, the options (kind, keys,
// column order, the missing cell's text, delimiter) and the files' bytes, written into a
// folder of its own, and the program's own entry runs on them, its two streams caught. What
// holds for every input: a status of 0, 1 or 2; one message, "Kesz!" exactly where the status
// is 0, and only warnings beside it; an output that is there exactly when the run succeeded,
// and nothing else left in the folder; and the same status, message, warnings and bytes on one
// thread, on four, and within a budget of a few KiB that spills (the warnings there only of a
// run that succeeds); and a CSV run that succeeds gives the bytes of the plain rules of
// tests/referencia.h, keys chosen or not.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "csv/cellak.h"
#include "csv/olvaso.h"
#include "ellenorzes.h"
#include "futtatas.h"
#include "parancssor.h"
#include "referencia.h"

namespace {

namespace fs = std::filesystem;

std::string mappa;          // the folder of the inputs and the output
int kimenet_fd = -1, hiba_fd = -1;  // what the run's standard output and error are caught in

void kiir(const std::string& ut, std::string_view szoveg) {
  const int fd = ::open(ut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ellenoriz(fd >= 0 && ::write(fd, szoveg.data(), szoveg.size()) == static_cast<ssize_t>(szoveg.size()));
  ::close(fd);
}

std::string beolvas_fd(int fd) {
  std::string s(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  ellenoriz(::pread(fd, s.data(), s.size(), 0) == static_cast<ssize_t>(s.size()));
  return s;
}

struct kimenetel {
  int kod;
  std::string uzenet, figyelmeztetesek, kimenet;
  bool operator==(const kimenetel&) const = default;
};

// One call of the program, standard output and error caught, the output read and removed.
kimenetel futtatva(const std::vector<std::string>& args, const std::string& ki) {
  std::vector<std::string> szovegek{"tablajoin"};
  szovegek.insert(szovegek.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : szovegek) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (const int fd : {kimenet_fd, hiba_fd}) ellenoriz(::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0);
  const int regi_ki = ::dup(STDOUT_FILENO), regi_hiba = ::dup(STDERR_FILENO);
  ::dup2(kimenet_fd, STDOUT_FILENO);
  ::dup2(hiba_fd, STDERR_FILENO);
  kimenetel e;
  e.kod = futtat(static_cast<int>(szovegek.size()), argv.data());
  ::dup2(regi_ki, STDOUT_FILENO);
  ::dup2(regi_hiba, STDERR_FILENO);
  ::close(regi_ki);
  ::close(regi_hiba);
  e.uzenet = beolvas_fd(kimenet_fd);
  e.figyelmeztetesek = beolvas_fd(hiba_fd);
  if (fs::exists(ki)) {
    const int fd = ::open(ki.c_str(), O_RDONLY);
    e.kimenet = beolvas_fd(fd);
    ::close(fd);
    fs::remove(ki);
  } else {
    e.kimenet = "(nincs)";
  }
  return e;
}

// What every run must give, whatever its input.
void ellenoriz_kimenetelt(const kimenetel& e, std::size_t bemenetek) {
  ellenoriz(e.kod == 0 || e.kod == 1 || e.kod == 2);
  ellenoriz(uzenet_alaku(e.uzenet) || e.uzenet == "Kesz!");
  ellenoriz((e.kod == 0) == (e.uzenet == "Kesz!"));
  ellenoriz((e.kod == 0) == (e.kimenet != "(nincs)"));
  // Warnings alone beside the message, each a line of its own.
  for (std::size_t eleje = 0; eleje < e.figyelmeztetesek.size();) {
    const std::size_t vege = e.figyelmeztetesek.find('\n', eleje);
    ellenoriz(vege != std::string::npos &&
              std::string_view(e.figyelmeztetesek).substr(eleje).starts_with("Figyelem: "));
    eleje = vege + 1;
  }
  // No spill file, no hidden temporary output left beside the inputs.
  std::size_t fajlok = 0;
  for ([[maybe_unused]] const auto& f : fs::directory_iterator(mappa)) ++fajlok;
  ellenoriz(fajlok == bemenetek);
}

// A CSV file as the plain rules see it: its cells, the stored form undone.
hianyos_tabla tablaja(std::string_view szoveg, char d) {
  tabla t;
  ellenoriz(!csv_szovegbol_beolvas(std::string(szoveg), d, "f", t, beallitasok{}));
  return hianyosan(egyszeru_tabla{t.oszlopok, cellai(t)});
}

// KEYS of --on as pairs of names, cut by the command line's own reader (tested on its own).
std::vector<std::pair<std::string, std::string>> kulcsai(std::string_view s) {
  const std::string ertek(s);
  const char* const argv[] = {"tablajoin", "--csv", "--on", ertek.c_str(), "a", "b", nullptr};
  const parancs p = parancssort_olvas(6, argv);
  ellenoriz(p.fajta == parancs_fajta::csv && p.csv.kulcsok.size() == 1);
  std::vector<std::pair<std::string, std::string>> ki;
  for (const kulcspar& k : p.csv.kulcsok[0]) ki.emplace_back(k.lanc, k.jobb);
  return ki;
}

// The bytes of a CSV run that succeeded, by the plain rules folded along the chain; none
// where the chain would grow too large for the nested scans.
std::optional<std::string> szabaly_szerint(const std::vector<std::string_view>& fajlok,
                                           const std::optional<std::string_view>& kulcsok,
                                           join_fajta fajta, bool nev_szerint,
                                           const std::optional<std::string>& hianyzo, char d) {
  hianyos_tabla e = tablaja(fajlok[0], d);
  for (std::size_t i = 1; i < fajlok.size(); ++i) {
    const hianyos_tabla jobb = tablaja(fajlok[i], d);
    if (e.sorok.size() * std::max<std::size_t>(1, jobb.sorok.size()) > 20000) return std::nullopt;
    e = kulcsok ? referencia_kulcsokkal(e, jobb, kulcsai(*kulcsok), i + 1, fajta)
                : referencia_fajtaval(e, jobb, fajta);
  }
  if (nev_szerint) referencia_rendez(e);
  return csvkent(e.oszlopok, e.sorok, hianyzo, d);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string minta = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                      "/tablajoin-fuzz-XXXXXX";
  ellenoriz(::mkdtemp(minta.data()) != nullptr);
  mappa = minta;
  kimenet_fd = ::memfd_create("kimenet", 0);
  hiba_fd = ::memfd_create("hibak", 0);
  ellenoriz(kimenet_fd >= 0 && hiba_fd >= 0);
  // Warnings are compared too; the budget and the threads are the options' alone.
  ::setenv("TABLAJOIN_FIGYELMEZTETES", "1", 1);
  ::unsetenv("TABLAJOIN_MEMORIA");
  ::unsetenv("TMPDIR");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* adat, std::size_t meret) {
  if (meret < 2) return 0;
  const std::uint8_t a = adat[0], b = adat[1];
  // The rest: the keys' text, then the files, each part ending at a byte 0x01.
  std::vector<std::string_view> reszek;
  std::string_view maradek(reinterpret_cast<const char*>(adat) + 2, meret - 2);
  for (std::size_t hol; (hol = maradek.find('\x01')) != std::string_view::npos;) {
    reszek.push_back(maradek.substr(0, hol));
    maradek.remove_prefix(hol + 1);
  }
  reszek.push_back(maradek);
  for (const auto& f : fs::directory_iterator(mappa)) fs::remove_all(f.path());
  const std::string ki = mappa + "/ki.csv";
  std::vector<std::string> args;
  std::size_t bemenetek = 0;
  if ((a & 0x80) != 0) {
    // The table file: its budget comes from the environment, its threads from the start.
    kiir(mappa + "/be.txt", reszek.back());
    bemenetek = 1;
    args = {mappa + "/be.txt", ki};
    const kimenetel e = futtatva(args, ki);
    ellenoriz_kimenetelt(e, bemenetek);
    ::setenv("TABLAJOIN_MEMORIA", "4K", 1);
    const kimenetel keretben = futtatva(args, ki);
    ::unsetenv("TABLAJOIN_MEMORIA");
    ellenoriz_kimenetelt(keretben, bemenetek);
    ellenoriz(keretben == e);
    return 0;
  }
  args.push_back("--csv");
  static const char* const fajtak[] = {"", "--left", "--right", "--full", "--semi", "--anti", "", ""};
  static constexpr join_fajta fajtai[] = {join_fajta::belso,  join_fajta::bal,   join_fajta::jobb,
                                          join_fajta::teljes, join_fajta::felig, join_fajta::anti,
                                          join_fajta::belso,  join_fajta::belso};
  if (*fajtak[a & 7] != '\0') args.push_back(fajtak[a & 7]);
  if ((a & 0x08) != 0) args.push_back("--input-order");
  if ((a & 0x10) != 0) args.insert(args.end(), {"-e", "NA"});
  static const char* const hatarolok[] = {"", ";", "\\t", ""};
  static constexpr char hatarolo[] = {',', ';', '\t', ','};
  if (*hatarolok[b & 3] != '\0') args.insert(args.end(), {"-d", hatarolok[b & 3]});
  const std::size_t fajl_db = reszek.size() < 3 ? 2 : std::min<std::size_t>(reszek.size() - 1, 4);
  std::vector<std::string_view> fajlok;  // each entry's bytes
  if ((a & 0x20) != 0) {
    // One list for every step, or the same once per step.
    for (std::size_t i = 0; i < ((b & 4) != 0 ? fajl_db - 1 : 1); ++i)
      args.insert(args.end(), {"--on", std::string(reszek[0])});
  }
  args.insert(args.end(), {"-o", ki});
  for (std::size_t i = 0; i < fajl_db; ++i) {
    const std::string ut = mappa + "/f" + std::to_string(i) + ".csv";
    if (i + 1 < reszek.size()) {
      kiir(ut, reszek[i + 1]);
      ++bemenetek;
    }
    // A path named twice is a table joined with itself; one never written is a wrong path.
    const bool ketszer = (b & 8) != 0 && i + 1 == fajl_db && i > 0;
    args.push_back(ketszer ? mappa + "/f0.csv" : ut);
    if (const std::size_t hol = ketszer ? 1 : i + 1; hol < reszek.size()) fajlok.push_back(reszek[hol]);
  }
  std::vector<std::string> egy = args, negy = args, keretben = args;
  egy.insert(egy.begin() + 1, "--parallel=1");
  negy.insert(negy.begin() + 1, "--parallel=4");
  keretben.insert(keretben.begin() + 1, {"--parallel=2", "-S", "4K", "-T", mappa});
  const kimenetel e = futtatva(egy, ki);
  ellenoriz_kimenetelt(e, bemenetek);
  ellenoriz(futtatva(negy, ki) == e);
  // A run that fails may have told warnings of the headers it read before its fault, which the
  // run within a budget reads first.
  kimenetel k = futtatva(keretben, ki);
  ellenoriz_kimenetelt(k, bemenetek);
  if (e.kod != 0) k.figyelmeztetesek = e.figyelmeztetesek;
  if (!(k == e) && std::getenv("PARANCSSOR_FUZZ_KIIR") != nullptr)
    std::fprintf(stderr, "%d %s\n%s%zu\n-- %d %s\n%s%zu\n", e.kod, e.uzenet.c_str(),
                 e.figyelmeztetesek.c_str(), e.kimenet.size(), k.kod, k.uzenet.c_str(),
                 k.figyelmeztetesek.c_str(), k.kimenet.size());
  ellenoriz(k == e);
  // A run that succeeded gives the bytes of the plain rules.
  if (e.kod == 0) {
    const std::optional<std::string> vart = szabaly_szerint(
        fajlok, (a & 0x20) != 0 ? std::optional<std::string_view>(reszek[0]) : std::nullopt,
        fajtai[a & 7], (a & 0x08) == 0,
        (a & 0x10) != 0 ? std::optional<std::string>("NA") : std::nullopt, hatarolo[b & 3]);
    ellenoriz(!vart || *vart == e.kimenet);
  }
  return 0;
}
