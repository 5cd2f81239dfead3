// The sink: where an output path leads (descriptor paths, symbolic links), the temporary file
// and its rename, permissions and owner kept, and the signals that must not leave it behind.
#include "alap/kimenet.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "alap/haladas.h"

namespace {

const char* const letrehozasi_hiba = "A kimeneti fajl nem hozhato letre!";
const char* const irasi_hiba = "A kimeneti fajl irasa nem sikerult!";
const char* const nem_irhato = "A kimeneti fajl nem irhato!";

// The failure to create the output, with the cause where the system names one.
const char* letrehozas_hibaja(int ok) {
  switch (ok) {
    case EACCES:
    case EPERM:
      // The file itself may be writable: it is only ever replaced whole, which takes the folder.
      return "A kimeneti fajl nem hozhato letre: a mappa nem irhato!";
    case ENOENT:
    case ENOTDIR:
      return "A kimeneti fajl nem hozhato letre: nincs ilyen mappa!";
    case EISDIR:
      return "A kimeneti fajl nem hozhato letre: az utvonal egy mappa!";
    case EROFS:
      return "A kimeneti fajl nem hozhato letre: csak olvashato fajlrendszer!";
    case ENOSPC:
    case EDQUOT:
      return "A kimeneti fajl nem hozhato letre: megtelt a lemez!";
    default:
      return letrehozasi_hiba;
  }
}

// The temporary file being written, so that running out of memory or a signal can still
// remove it: their handlers are handed nothing, so this alone is the process's, not the sink's.
char elvetendo_ut[PATH_MAX + 1];

// Writes into fd; on failure marks the sink failed with the cause.
void fajlba(kimenet& k, const char* p, std::size_t n) {
  if (mind_kiir(k.fd, {p, n})) return;
  k.hibas = true;
  k.hiba_oka = errno;
  if (errno == EPIPE) k.olvaso_nelkul = true;
}

void urit(kimenet& k) {
  if (k.hossz == 0) return;
  if (!k.hibas) {
    if (k.memoria != nullptr) {
      k.memoria->append(k.puffer.get(), k.hossz);
    } else {
      fajlba(k, k.puffer.get(), k.hossz);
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

// A name beside `cel` that no file has: "." + its name + ".tablajoin-" + six random letters.
std::string ideiglenes_nev(const std::string& cel) {
  static const char betuk[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t perjel = cel.rfind('/');
  const std::string mappa = perjel == std::string::npos ? "." : cel.substr(0, perjel + 1);
  const std::string nev = perjel == std::string::npos ? cel : cel.substr(perjel + 1);
  unsigned char veletlen[6] = {};
  if (::getrandom(veletlen, sizeof veletlen, GRND_NONBLOCK) != sizeof veletlen) {
    const auto t = reinterpret_cast<std::uintptr_t>(&cel) ^ static_cast<std::uintptr_t>(::getpid());
    for (std::size_t i = 0; i < sizeof veletlen; ++i) veletlen[i] ^= static_cast<unsigned char>(t >> (8 * i));
  }
  std::string ut = mappa + "/." + (nev.size() <= 200 ? nev : std::string()) + ".tablajoin-";
  for (const unsigned char b : veletlen) ut += betuk[b % (sizeof betuk - 1)];
  return ut;
}

// Gives the file without a name behind fd the name `ut`; false with errno set when it cannot.
bool nevet_ad(int fd, const std::string& ut) {
  // Without privilege a file is linked through its entry in /proc; with it, directly.
  if (::linkat(fd, "", AT_FDCWD, ut.c_str(), AT_EMPTY_PATH) == 0) return true;
  const std::string leiro = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, leiro.c_str(), AT_FDCWD, ut.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A file without a name in the folder of `cel`; -1 with errno set, EOPNOTSUPP where the file
// system or the kernel has no such files or /proc cannot name them later.
int nevtelent_nyit(const std::string& cel, bool nevtelen_fajllal) {
  if (!nevtelen_fajllal || ::access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = ::open(mappaja(cel).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  errno = EOPNOTSUPP;
  return -1;
}

}  // namespace

bool mind_kiir(int fd, std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

const char* iras_hibaja(int ok) {
  switch (ok) {
    case ENOSPC:
    case EDQUOT:
      return "A kimeneti fajl irasa nem sikerult: megtelt a lemez!";
    case EFBIG:
      return "A kimeneti fajl irasa nem sikerult: tul nagy a fajl!";
    case EIO:
      return "A kimeneti fajl irasa nem sikerult: I/O hiba!";
    default:
      return irasi_hiba;
  }
}

void kimenet_urit(kimenet& k) {
  urit(k);
}

void kimenet_tovabb(kimenet& k, std::string_view bajtok) {
  urit(k);
  // A small piece waits in the buffer for the next; a larger one is written as it is, which
  // spares the writing thread, through which every byte of a result passes, a copy of it.
  if (bajtok.size() < kimenet_puffer / 16) {
    std::memcpy(k.puffer.get(), bajtok.data(), bajtok.size());
    k.hossz = bajtok.size();
    return;
  }
  k.kiirt += bajtok.size();
  if (k.hibas) return;
  if (k.memoria != nullptr) {
    k.memoria->append(bajtok);
  } else {
    fajlba(k, bajtok.data(), bajtok.size());
  }
}

void memoriaba_nyit(kimenet& k, std::string& cel) {
  std::unique_ptr<char[]> puffer = std::move(k.puffer);
  k = kimenet{};
  k.puffer = puffer ? std::move(puffer) : std::make_unique_for_overwrite<char[]>(kimenet_puffer);
  k.memoria = &cel;
}

hibauzenet kimenet_nyit(kimenet& k, const std::string& utvonal, const beallitasok& b) {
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
  if (!van && errno != ENOENT) return letrehozas_hibaja(errno);
  if (van && !S_ISREG(st.st_mode)) {
    // A pipe, a terminal or a device cannot be replaced; it is written as it is.
    k.fd = ::open(cel->ut.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (k.fd < 0) return letrehozas_hibaja(errno);
    return {};
  }
  // Replacing needs only the folder's permission; the file's own must allow it too. A file
  // system mounted read-only refuses every file on it, which is no fault of the file.
  if (van && ::faccessat(AT_FDCWD, cel->ut.c_str(), W_OK, AT_EACCESS) != 0)
    return errno == EROFS ? letrehozas_hibaja(EROFS) : nem_irhato;
  k.cel = cel->ut;
  k.cel_volt = van;
  int fd = nevtelent_nyit(cel->ut, b.nevtelen_fajllal);
  if (fd >= 0) {
    k.nevtelen = true;
  } else if (errno == EOPNOTSUPP) {
    std::string minta = ideiglenes_nev(cel->ut);
    minta.replace(minta.size() - 6, 6, "XXXXXX");
    if (minta.size() > PATH_MAX) return letrehozasi_hiba;
    // The file is noted for removal before anything can fail or interrupt the run.
    megszakitasok(SIG_BLOCK);
    fd = ::mkostemp(minta.data(), O_CLOEXEC);
    if (fd >= 0) std::memcpy(elvetendo_ut, minta.c_str(), minta.size() + 1);
    megszakitasok(SIG_UNBLOCK);
    if (fd >= 0) k.ideiglenes = minta;
  }
  if (fd < 0) return letrehozas_hibaja(errno);
  k.fd = fd;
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
    return iras_hibaja(k.hiba_oka);
  }
  if (k.nevtelen) {
    // Named only now, every byte written. A new output gets its own name at once; an old one
    // is replaced by a rename, from a name that stands for the moments in between.
    megszakitasok(SIG_BLOCK);
    bool nevet_kapott = !k.cel_volt && nevet_ad(k.fd, k.cel);
    if (nevet_kapott) {
      k.ideiglenes.clear();
    } else {
      for (int proba = 0; proba < 100 && !nevet_kapott; ++proba) {
        k.ideiglenes = ideiglenes_nev(k.cel);
        nevet_kapott = nevet_ad(k.fd, k.ideiglenes);
        if (!nevet_kapott && errno != EEXIST) break;
      }
      if (nevet_kapott && k.ideiglenes.size() <= PATH_MAX)
        std::memcpy(elvetendo_ut, k.ideiglenes.c_str(), k.ideiglenes.size() + 1);
    }
    const int ok = errno;
    megszakitasok(SIG_UNBLOCK);
    k.nevtelen = false;
    if (!nevet_kapott) {
      k.ideiglenes.clear();
      kimenet_elvet(k);
      return iras_hibaja(ok);
    }
    if (k.ideiglenes.empty()) {
      // Named in place: a failing close still takes the name back.
      const int fd = k.fd;
      k.fd = -1;
      if (::close(fd) != 0) {
        const int ok_zar = errno;
        ::unlink(k.cel.c_str());
        return iras_hibaja(ok_zar);
      }
      return {};
    }
  }
  const int fd = k.fd;
  k.fd = -1;
  if (k.sajat_fd && ::close(fd) != 0) {
    const int ok = errno;
    kimenet_elvet(k);
    return iras_hibaja(ok);
  }
  if (k.ideiglenes.empty()) return {};
  // Once renamed, the file is no longer the handlers' to remove.
  megszakitasok(SIG_BLOCK);
  const bool atnevezve = ::rename(k.ideiglenes.c_str(), k.cel.c_str()) == 0;
  const int ok = errno;
  if (atnevezve) {
    k.ideiglenes.clear();
    elvetendo_ut[0] = '\0';
  }
  megszakitasok(SIG_UNBLOCK);
  if (!atnevezve) {
    kimenet_elvet(k);
    return iras_hibaja(ok);
  }
  return {};
}
