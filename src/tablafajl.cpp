#include "tablafajl.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>

#include "haladas.h"
#include "szalak.h"

namespace {

const char* const hibas_fajlnev = "Hibas fajlnev!";
const char* const olvasasi_hiba = "Olvasasi hiba a bemeneti fajlban!";
const char* const letrehozasi_hiba = "A kimeneti fajl nem hozhato letre!";
const char* const irasi_hiba = "A kimeneti fajl irasa nem sikerult!";
const char* const nem_irhato = "A kimeneti fajl nem irhato!";

// The temporary file being written, so that running out of memory can still remove it.
char elvetendo_ut[PATH_MAX + 1];

std::string hiba_a_sorban(const char* mi, std::uint64_t sor, const char* mi_hianyzik) {
  return std::string("Hibas ") + mi + " a(z) " + std::to_string(sor) + ". sorban: nincs \"" +
         mi_hianyzik + "\"!";
}

// Drops every CR that stands directly before an LF; any other CR stays.
void cr_lf_bol_lf(std::string& s) {
  const std::size_t elso = s.find('\r');
  if (elso == std::string::npos) return;
  char* b = s.data();
  const std::size_t n = s.size();
  std::size_t ir = elso;
  std::size_t olvas = ir;
  while (olvas < n) {
    const void* cr = std::memchr(b + olvas, '\r', n - olvas);
    const std::size_t kov = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - b) : n;
    std::memmove(b + ir, b + olvas, kov - olvas);
    ir += kov - olvas;
    olvas = kov;
    if (olvas == n) break;
    if (olvas + 1 < n && b[olvas + 1] == '\n') {
      ++olvas;
    } else {
      b[ir++] = '\r';
      ++olvas;
    }
  }
  s.resize(ir);
}

std::vector<std::string> tisztitott_darabok(std::string_view szoveg) {
  std::vector<std::string_view> darabok = darabol(szoveg, ",", 0);
  tisztit(darabok);
  return {darabok.begin(), darabok.end()};
}

// Walks the text line by line; lines end at '\n', and the last one may lack it.
struct sorjaro {
  const char* b;
  std::size_t n;
  std::size_t poz = 0;       // start of the current line
  std::uint64_t sorszam = 1;  // its 1-based number

  bool vege() const { return poz >= n; }
  bool ures() const { return b[poz] == '\n'; }
  std::size_t sorvege() const {
    const void* lf = std::memchr(b + poz, '\n', n - poz);
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - b) : n;
  }
  // Steps past the line that ends at `vege`.
  void lep(std::size_t vege) {
    poz = vege + 1;
    ++sorszam;
  }
  // True when the line after the one ending at `vege` is still in the same block.
  bool folytatodik(std::size_t vege) const { return vege + 1 < n && b[vege + 1] != '\n'; }
  // How many lines the block holds from the current line on.
  std::size_t blokk_sorai() const {
    std::size_t db = 1;
    for (std::size_t p = poz;; ++db) {
      const void* lf = std::memchr(b + p, '\n', n - p);
      if (lf == nullptr) return db;
      const auto vege = static_cast<std::size_t>(static_cast<const char*>(lf) - b);
      if (!folytatodik(vege)) return db;
      p = vege + 1;
    }
  }
  void ureseket_atlep() {
    while (!vege() && ures()) lep(poz);
  }
};

// Writes row [eleje, vege) back at `ir` with its cells stripped, joined by ',', closed by '\n'.
// `ir` never passes `eleje`, so the text can be rewritten in place. Returns the cell count.
std::size_t sort_tomorit(char* b, std::size_t& ir, std::size_t eleje, std::size_t vege) {
  const std::size_t hossz = vege - eleje;
  std::size_t cellak = 1;
  if (std::memchr(b + eleje, ' ', hossz) == nullptr) {
    cellak += static_cast<std::size_t>(std::count(b + eleje, b + vege, ','));
    if (ir != eleje) std::memmove(b + ir, b + eleje, hossz);
    ir += hossz;
  } else {
    std::size_t p = eleje;
    for (;;) {
      const void* vesszo = std::memchr(b + p, ',', vege - p);
      const std::size_t cella_vege =
          vesszo ? static_cast<std::size_t>(static_cast<const char*>(vesszo) - b) : vege;
      const std::string_view cella = tisztitott({b + p, cella_vege - p});
      std::memmove(b + ir, cella.data(), cella.size());
      ir += cella.size();
      if (cella_vege == vege) break;
      b[ir++] = ',';
      ++cellak;
      p = cella_vege + 1;
    }
  }
  b[ir++] = '\n';
  return cellak;
}

}  // namespace

hibauzenet szovegbol_beolvas(std::string szoveg, std::vector<std::string>& join_lista,
                             std::vector<tabla>& tablak) {
  auto tar = std::make_shared<std::string>(std::move(szoveg));
  std::string& s = *tar;
  if (const std::size_t veg = s.find('\x1a'); veg != std::string::npos) s.resize(veg);
  cr_lf_bol_lf(s);

  char* const b = s.data();
  sorjaro sj{b, s.size()};
  sj.ureseket_atlep();
  if (sj.vege()) return "Ures a bemeneti fajl!";

  // The join list block.
  const std::size_t join_eleje = sj.poz;
  const std::uint64_t join_sora = sj.sorszam;
  std::size_t vege = sj.sorvege();
  while (sj.folytatodik(vege)) {
    sj.lep(vege);
    vege = sj.sorvege();
  }
  const std::string_view join_blokk(b + join_eleje, vege - join_eleje);
  if (vege < sj.n) sj.lep(vege); else sj.poz = sj.n;
  const std::size_t nyito = join_blokk.find('(');
  if (nyito == std::string_view::npos) return hiba_a_sorban("join lista", join_sora, "(");
  std::string_view nevek = join_blokk.substr(nyito + 1);
  nevek = nevek.substr(0, nevek.find(')'));
  std::vector<std::string> uj_join_lista = tisztitott_darabok(nevek);

  // The table blocks. Rows are rewritten in place at `ir`, behind everything already read.
  std::vector<tabla> uj_tablak;
  std::size_t ir = 0;
  for (;;) {
    sj.ureseket_atlep();
    if (sj.vege()) break;
    const std::size_t blokk_eleje = sj.poz;
    const std::uint64_t blokk_sora = sj.sorszam;
    // The header runs to the first ')' that a line break inside the block follows.
    std::string_view fej;
    bool van_torzs = false;
    for (;;) {
      vege = sj.sorvege();
      const bool folytatodik = sj.folytatodik(vege);
      if (b[vege - 1] == ')') {
        // A last line ending in ')' is a header without rows: how a table without rows is written.
        fej = {b + blokk_eleje, vege - 1 - blokk_eleje};
        van_torzs = folytatodik;
        if (folytatodik) sj.lep(vege);
        break;
      }
      if (!folytatodik) return hiba_a_sorban("tablafej", blokk_sora, ")");
      sj.lep(vege);
    }
    const std::size_t fej_nyito = fej.find('(');
    if (fej_nyito == std::string_view::npos) return hiba_a_sorban("tablafej", blokk_sora, "(");

    tabla t;
    t.nev = std::string(fej.substr(0, fej_nyito));
    t.oszlopok = tisztitott_darabok(fej.substr(fej_nyito + 1));
    t.sorok.tar = tar;
    if (van_torzs) {
      t.sorok.elso_sor = sj.sorszam;
      const std::size_t sorok = sj.blokk_sorai();
      t.sorok.kezdet.reserve(sorok);
      nagy_lapokat_ker(t.sorok.kezdet.data(), sorok * sizeof(std::uint64_t));
      for (;;) {
        haladas_all(sj.sorszam);
        vege = sj.sorvege();
        t.sorok.kezdet.push_back(ir);
        const std::size_t cellak = sort_tomorit(b, ir, sj.poz, vege);
        t.sorok.legrovidebb = std::min(t.sorok.legrovidebb, cellak);
        t.sorok.leghosszabb = std::max(t.sorok.leghosszabb, cellak);
        if (!sj.folytatodik(vege)) break;
        sj.lep(vege);
      }
    }
    if (vege < sj.n) sj.lep(vege); else sj.poz = sj.n;
    uj_tablak.push_back(std::move(t));
  }
  s.resize(ir);

  join_lista = std::move(uj_join_lista);
  tablak.insert(tablak.end(), std::make_move_iterator(uj_tablak.begin()),
                std::make_move_iterator(uj_tablak.end()));
  return {};
}

hibauzenet fajlt_beolvas(const std::string& utvonal, std::vector<std::string>& join_lista,
                         std::vector<tabla>& tablak) {
  // "-" is standard input; a file named "-" is still reachable as "./-".
  const bool szabvanyos = utvonal == "-";
  const int fd = szabvanyos ? STDIN_FILENO : ::open(utvonal.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return hibas_fajlnev;
  const auto lezar = [&] {
    if (!szabvanyos) ::close(fd);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    lezar();
    return hibas_fajlnev;
  }
  // A pipe, a FIFO or a device has no size to go by: it is read to its end all the same.
  const bool meret_ismert = S_ISREG(st.st_mode);
  const std::size_t vart = meret_ismert ? static_cast<std::size_t>(st.st_size) : std::size_t{1} << 20;
  std::string szoveg;
  szoveg.reserve(vart + 1);
  nagy_lapokat_ker(szoveg.data(), szoveg.capacity());
  szoveg.resize(vart + 1);
  std::size_t olvasott = 0;
  haladas_szakasz(szakasz::olvasas, meret_ismert ? static_cast<std::uint64_t>(st.st_size) : 0);
  for (;;) {
    if (olvasott == szoveg.size()) szoveg.resize(szoveg.size() * 2);
    // Blocks of 64 MiB let the progress line follow a slow disk.
    const ssize_t n = ::read(fd, szoveg.data() + olvasott,
                             std::min(szoveg.size() - olvasott, std::size_t{64} << 20));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      lezar();
      return olvasasi_hiba;
    }
    olvasott += static_cast<std::size_t>(n);
    haladas_all(olvasott);
  }
  lezar();
  szoveg.resize(olvasott);
  haladas_szakasz(szakasz::feldolgozas, olvasott);
  return szovegbol_beolvas(std::move(szoveg), join_lista, tablak);
}

// ---- Output ----

namespace {

bool mind_kiir(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t irt = ::write(fd, p, n);
    if (irt < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += irt;
    n -= static_cast<std::size_t>(irt);
  }
  return true;
}

void urit(kimenet& k) {
  if (k.hossz == 0) return;
  if (!k.hibas) {
    if (k.memoria != nullptr) {
      k.memoria->append(k.puffer.get(), k.hossz);
    } else if (!mind_kiir(k.fd, k.puffer.get(), k.hossz)) {
      k.hibas = true;
    }
  }
  k.kiirt += k.hossz;
  k.hossz = 0;
  haladas_all(k.kiirt);
}

// True when `mappa` is this process's own folder of open descriptors, whatever path led there
// (/dev/fd, /proc/self/fd, /proc/thread-self/fd).
bool sajat_leiro_mappa(const std::string& mappa) {
  char valodi[PATH_MAX];
  if (::realpath(mappa.c_str(), valodi) == nullptr) return false;
  const std::string folyamat = "/proc/" + std::to_string(::getpid());
  const std::string_view v(valodi);
  if (v == folyamat + "/fd") return true;
  const std::string szalak = folyamat + "/task/";
  if (!v.starts_with(szalak) || !v.ends_with("/fd")) return false;
  const std::string_view szal = v.substr(szalak.size(), v.size() - szalak.size() - 3);
  return !szal.empty() && std::all_of(szal.begin(), szal.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A descriptor number as its folder entry names it, or -1.
int leiro_szama(std::string_view nev) {
  if (nev.empty() || nev.size() > 9) return -1;
  int n = 0;
  for (const char c : nev) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string mappaja(const std::string& ut) {
  const std::size_t perjel = ut.rfind('/');
  return perjel == std::string::npos ? "." : perjel == 0 ? "/" : ut.substr(0, perjel);
}

// Where an output path leads: one of this process's own open descriptors, which is written as
// it stands (its offset, its append mode), or the file that its symbolic links end at,
// existing or not.
struct kimeneti_cel {
  int fd = -1;
  std::string ut;
};

std::optional<kimeneti_cel> kimenetet_felold(std::string ut) {
  if (ut == "-") return kimeneti_cel{STDOUT_FILENO, {}};
  if (ut.empty()) return std::nullopt;
  for (int lepes = 0; lepes < 40; ++lepes) {
    struct stat st {};
    if (::lstat(ut.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return kimeneti_cel{-1, ut};
    // The links of /proc/self/fd lead to what a descriptor was opened from, which is not the
    // open file itself: following one would replace a file the caller has open.
    const std::size_t perjel = ut.rfind('/');
    if (const int fd = leiro_szama(perjel == std::string::npos ? ut : ut.substr(perjel + 1));
        fd >= 0 && sajat_leiro_mappa(mappaja(ut)))
      return kimeneti_cel{fd, {}};
    std::string cel(PATH_MAX, '\0');
    const ssize_t n = ::readlink(ut.c_str(), cel.data(), cel.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= cel.size()) return std::nullopt;
    cel.resize(static_cast<std::size_t>(n));
    if (cel[0] != '/' && perjel != std::string::npos) cel = ut.substr(0, perjel + 1) + cel;
    ut = std::move(cel);
  }
  return std::nullopt;
}

// The signals that end a run early; their handler removes the temporary file.
void megszakitasok(int hogyan) {
  sigset_t jelek;
  sigemptyset(&jelek);
  sigaddset(&jelek, SIGINT);
  sigaddset(&jelek, SIGTERM);
  sigaddset(&jelek, SIGHUP);
  ::pthread_sigmask(hogyan, &jelek, nullptr);
}

}  // namespace

void kimenet_tovabb(kimenet& k, std::string_view bajtok) {
  urit(k);
  if (bajtok.size() <= kimenet_puffer) {
    std::memcpy(k.puffer.get(), bajtok.data(), bajtok.size());
    k.hossz = bajtok.size();
    return;
  }
  k.kiirt += bajtok.size();
  if (k.hibas) return;
  if (k.memoria != nullptr) {
    k.memoria->append(bajtok);
  } else if (!mind_kiir(k.fd, bajtok.data(), bajtok.size())) {
    k.hibas = true;
  }
}

void memoriaba_nyit(kimenet& k, std::string& cel) {
  std::unique_ptr<char[]> puffer = std::move(k.puffer);
  k = kimenet{};
  k.puffer = puffer ? std::move(puffer) : std::make_unique_for_overwrite<char[]>(kimenet_puffer);
  k.memoria = &cel;
}

hibauzenet kimenet_nyit(kimenet& k, const std::string& utvonal) {
  k = kimenet{};
  k.puffer = std::make_unique_for_overwrite<char[]>(kimenet_puffer);
  const std::optional<kimeneti_cel> cel = kimenetet_felold(utvonal);
  if (!cel) return letrehozasi_hiba;
  if (cel->fd >= 0) {
    const int jelzok = ::fcntl(cel->fd, F_GETFL);
    if (jelzok < 0 || (jelzok & O_ACCMODE) == O_RDONLY) return letrehozasi_hiba;
    k.fd = cel->fd;
    k.sajat_fd = false;
    return {};
  }
  struct stat st {};
  const bool van = ::stat(cel->ut.c_str(), &st) == 0;
  if (!van && errno != ENOENT) return letrehozasi_hiba;
  if (van && !S_ISREG(st.st_mode)) {
    // A pipe, a terminal or a device cannot be replaced; it is written as it is.
    k.fd = ::open(cel->ut.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (k.fd < 0) return letrehozasi_hiba;
    return {};
  }
  // Replacing needs only the folder's permission; the file's own must allow it too.
  if (van && ::faccessat(AT_FDCWD, cel->ut.c_str(), W_OK, AT_EACCESS) != 0) return nem_irhato;
  const std::size_t perjel = cel->ut.rfind('/');
  const std::string mappa = perjel == std::string::npos ? "." : cel->ut.substr(0, perjel + 1);
  const std::string nev = perjel == std::string::npos ? cel->ut : cel->ut.substr(perjel + 1);
  std::string minta = mappa + "/." + (nev.size() <= 200 ? nev : std::string()) + ".tablajoin-XXXXXX";
  if (minta.size() > PATH_MAX) return letrehozasi_hiba;
  // The file is noted for removal before anything can fail or interrupt the run.
  megszakitasok(SIG_BLOCK);
  const int fd = ::mkostemp(minta.data(), O_CLOEXEC);
  if (fd >= 0) std::memcpy(elvetendo_ut, minta.c_str(), minta.size() + 1);
  megszakitasok(SIG_UNBLOCK);
  if (fd < 0) return letrehozasi_hiba;
  k.fd = fd;
  k.ideiglenes = minta;
  k.cel = cel->ut;
  if (van) {
    // The owner first: changing it clears the set-user-ID and set-group-ID bits.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only a privileged process may hand the file to its old owner; the mode is kept anyway.
    }
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    const mode_t maszk = ::umask(0);
    ::umask(maszk);
    ::fchmod(fd, 0666 & ~maszk);
  }
  return {};
}

bool ugyanaz_a_fajl(const std::string& utvonal, int fd) {
  const std::optional<kimeneti_cel> cel = kimenetet_felold(utvonal);
  if (!cel) return false;
  struct stat a {}, b {};
  if (::fstat(fd, &b) != 0) return false;
  if (cel->fd >= 0 ? ::fstat(cel->fd, &a) != 0 : ::stat(cel->ut.c_str(), &a) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void kimenet_elvet(kimenet& k) {
  if (k.fd >= 0 && k.sajat_fd) ::close(k.fd);
  k.fd = -1;
  if (!k.ideiglenes.empty()) ::unlink(k.ideiglenes.c_str());
  k.ideiglenes.clear();
  elvetendo_ut[0] = '\0';
}

void kimenet_veszhelyzetben_elvet() {
  if (elvetendo_ut[0] != '\0') ::unlink(elvetendo_ut);
}

hibauzenet kimenet_zar(kimenet& k) {
  urit(k);
  if (k.memoria != nullptr) return k.hibas ? hibauzenet(irasi_hiba) : std::nullopt;
  if (k.hibas) {
    kimenet_elvet(k);
    return irasi_hiba;
  }
  const int fd = k.fd;
  k.fd = -1;
  if (k.sajat_fd && ::close(fd) != 0) {
    kimenet_elvet(k);
    return irasi_hiba;
  }
  if (k.ideiglenes.empty()) return {};
  // Once renamed, the file is no longer the handlers' to remove.
  megszakitasok(SIG_BLOCK);
  const bool atnevezve = ::rename(k.ideiglenes.c_str(), k.cel.c_str()) == 0;
  if (atnevezve) {
    k.ideiglenes.clear();
    elvetendo_ut[0] = '\0';
  }
  megszakitasok(SIG_UNBLOCK);
  if (!atnevezve) {
    kimenet_elvet(k);
    return irasi_hiba;
  }
  return {};
}

void szoveget_ir(kimenet& k, std::string_view szoveg) {
  for (;;) {
    const std::size_t lf = szoveg.find('\n');
    if (lf == std::string_view::npos) break;
    nyersen_ir(k, szoveg.substr(0, lf));
    sortores(k);
    szoveg.remove_prefix(lf + 1);
  }
  nyersen_ir(k, szoveg);
}

void join_listat_ir(kimenet& k, const std::vector<std::string>& join_lista) {
  nyersen_ir(k, "join(");
  for (std::size_t i = 0; i < join_lista.size(); ++i) {
    if (i > 0) nyersen_ir(k, ",");
    szoveget_ir(k, join_lista[i]);
  }
  nyersen_ir(k, ")");
  sortores(k);
  sortores(k);
}

void tablafejet_ir(kimenet& k, std::string_view nev, const std::vector<std::string>& oszlopok) {
  szoveget_ir(k, nev);
  nyersen_ir(k, "(");
  for (std::size_t i = 0; i < oszlopok.size(); ++i) {
    if (i > 0) nyersen_ir(k, ", ");
    szoveget_ir(k, oszlopok[i]);
  }
  nyersen_ir(k, ")");
  sortores(k);
}

namespace {

void sorokat_ir(kimenet& k, const sortar& sorok, std::size_t eleje, std::size_t vege) {
  for (std::size_t i = eleje; i < vege; ++i) {
    nyersen_ir(k, sor_szovege(sorok, i));
    sortores(k);
  }
}

void mindet_ir(kimenet& k, const std::vector<std::string>& join_lista,
               const std::vector<tabla>& tablak, const tabla& eredmeny) {
  join_listat_ir(k, join_lista);
  for (const tabla& t : tablak) tablat_ir(k, t);
  if (!eredmeny.oszlopok.empty()) {
    tablafejet_ir(k, eredmeny.nev, eredmeny.oszlopok);
    sorokat_ir(k, eredmeny.sorok, 0, sorok_szama(eredmeny.sorok));
  }
}

}  // namespace

namespace {

struct sorok_darabja {
  kimenet k;  // into bajtok
  std::string bajtok;
};

}  // namespace

void tablat_ir(kimenet& k, const tabla& t) {
  tablafejet_ir(k, t.nev, t.oszlopok);
  const std::size_t n = sorok_szama(t.sorok);
  const std::size_t darabok = (n + iras_darab_sorai - 1) / iras_darab_sorai;
  if (szalak_szama() <= 1 || darabok < 2) {
    sorokat_ir(k, t.sorok, 0, n);
  } else {
    // The rows are put into their written form on the workers, a piece at a time, while this
    // thread writes the pieces before them.
    sorrendben<sorok_darabja>(
        darabok,
        [&](std::size_t i, sorok_darabja& d) {
          d.bajtok.clear();
          memoriaba_nyit(d.k, d.bajtok);
          sorokat_ir(d.k, t.sorok, i * iras_darab_sorai, std::min(n, (i + 1) * iras_darab_sorai));
          kimenet_zar(d.k);
        },
        [&](std::size_t, sorok_darabja& d) {
          kimenet_tovabb(k, d.bajtok);
          return !k.hibas;
        });
  }
  sortores(k);
}

void sort_ir(kimenet& k, const std::vector<std::string_view>& cellak) {
  // Cells that stand side by side in one stored row, one ',' apart, go out as one piece.
  const char* eleje = cellak.empty() ? nullptr : cellak[0].data();
  const char* vege = cellak.empty() ? nullptr : eleje + cellak[0].size();
  for (std::size_t i = 1; i < cellak.size(); ++i) {
    if (cellak[i].data() == vege + 1 && *vege == ',') {
      vege = cellak[i].data() + cellak[i].size();
      continue;
    }
    nyersen_ir(k, {eleje, static_cast<std::size_t>(vege - eleje)});
    nyersen_ir(k, ",");
    eleje = cellak[i].data();
    vege = eleje + cellak[i].size();
  }
  if (eleje != nullptr) nyersen_ir(k, {eleje, static_cast<std::size_t>(vege - eleje)});
  sortores(k);
}

hibauzenet fajlba_ir(const std::string& utvonal, const std::vector<std::string>& join_lista,
                     const std::vector<tabla>& tablak, const tabla& eredmeny) {
  kimenet k;
  if (hibauzenet h = kimenet_nyit(k, utvonal)) return h;
  mindet_ir(k, join_lista, tablak, eredmeny);
  return kimenet_zar(k);
}

std::string szovegbe_ir(const std::vector<std::string>& join_lista,
                        const std::vector<tabla>& tablak, const tabla& eredmeny) {
  std::string cel;
  kimenet k;
  memoriaba_nyit(k, cel);
  mindet_ir(k, join_lista, tablak, eredmeny);
  kimenet_zar(k);
  return cel;
}
