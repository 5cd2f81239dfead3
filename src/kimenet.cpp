// The sink: where an output path leads (descriptor paths, symbolic links), the temporary file
// and its rename, permissions and owner kept, and the signals that must not leave it behind.
#include "kimenet.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "haladas.h"

namespace {

const char* const letrehozasi_hiba = "A kimeneti fajl nem hozhato letre!";
const char* const irasi_hiba = "A kimeneti fajl irasa nem sikerult!";
const char* const nem_irhato = "A kimeneti fajl nem irhato!";

// The temporary file being written, so that running out of memory can still remove it.
char elvetendo_ut[PATH_MAX + 1];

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
  // A text in memory may be a worker's piece; only the output itself is progress.
  if (k.memoria == nullptr) haladas_all(k.kiirt);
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
  return !szal.empty() &&
         std::all_of(szal.begin(), szal.end(), [](char c) { return c >= '0' && c <= '9'; });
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

void kimenet_urit(kimenet& k) {
  urit(k);
}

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
  std::string minta =
      mappa + "/." + (nev.size() <= 200 ? nev : std::string()) + ".tablajoin-XXXXXX";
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
  struct stat a {
  }, b{};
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
