// Spill files in the temporary folder: opening one without a name, and the buffered writing
// and reading that every spill file goes through.
#include "alap/ideiglenes.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "alap/uzenet.h"

namespace {

// The deleter of the shared descriptor: it runs when the last copy of the spill file goes, and
// frees the heap-held number too.
void lezar(int* fd) {
  if (*fd >= 0) close(*fd);
  delete fd;
}

// Words a failed opening. Causes not particular to opening go on to ideiglenes_irasi_hiba, so a
// full disk reads the same here as during writing.
std::string mappa_hibaja(const std::string& mappa, int ok) {
  switch (ok) {
    case ENOENT:
    case ENOTDIR:
      return "Nincs \"" + kiirhato(mappa) + "\" ideiglenes mappa!";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Az ideiglenes mappa (\"" + kiirhato(mappa) + "\") nem irhato!";
    default:
      return ideiglenes_irasi_hiba(mappa, ok);
  }
}

}  // namespace

std::string ideiglenes_irasi_hiba(const std::string& mappa, int ok) {
  switch (ok) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Megtelt az ideiglenes mappa (\"" + kiirhato(mappa) + "\")!";
    default:
      return "Az ideiglenes mappa (\"" + kiirhato(mappa) + "\") irasa nem sikerult!";
  }
}

hibauzenet ideiglenest_nyit(const std::string& mappa, ideiglenes_fajl& f) {
  int fd = -1;
#ifdef O_TMPFILE
  // Read and write access, because the same descriptor later serves the reader. A kernel that does
  // not know O_TMPFILE takes this for opening a folder to write, hence EISDIR among the errors
  // below.
  fd = open(mappa.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  // These say only that the file system has no such files; anything else is the folder's.
  const bool nevtelen_nincs = fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
#else
  const bool nevtelen_nincs = true;
#endif
  if (fd < 0 && nevtelen_nincs) {
    std::string ut = mappa + "/tablajoin.XXXXXX";
    // mkostemp puts the chosen letters into `ut` itself, so the unlink below removes the right
    // name; the data lives on until the descriptor is closed.
    fd = mkostemp(ut.data(), O_CLOEXEC);
    if (fd >= 0) unlink(ut.c_str());
  }
  if (fd < 0) {
    struct stat st;
    if (stat(mappa.c_str(), &st) != 0) return mappa_hibaja(mappa, errno);
    if (!S_ISDIR(st.st_mode)) return mappa_hibaja(mappa, ENOTDIR);
    return mappa_hibaja(mappa, errno);
  }
  f.fd = std::shared_ptr<int>(new int(fd), lezar);
  f.meret = 0;
  return {};
}

// The writer keeps a pointer to `f`, which must outlive it and stay where it is. `f.meret` is not
// reset, so writing goes on at the file's end.
void ideiglenes_iro_nyit(ideiglenes_iro& w, ideiglenes_fajl& f, std::size_t puffer) {
  w.f = &f;
  w.meret = puffer;
  w.puffer.clear();
  w.puffer.reserve(puffer);
  w.hiba_oka = 0;
}

namespace {

// Writes at the offset `meret`, not at the descriptor's own position, and advances it by what was
// really written: if 300 of 1000 bytes go out, the next round writes the other 700 right behind
// them.
void fajlba_ir(ideiglenes_iro& w, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t irt = pwrite(*w.f->fd, p, n, static_cast<off_t>(w.f->meret));
    if (irt < 0 && errno == EINTR) continue;
    if (irt <= 0) {
      // A write of zero bytes sets no errno, so it is taken as a full disk.
      w.hiba_oka = irt < 0 ? errno : ENOSPC;
      return;
    }
    p += irt;
    n -= static_cast<std::size_t>(irt);
    w.f->meret += static_cast<std::uint64_t>(irt);
  }
}

}  // namespace

// The buffer is emptied even after a failure, so it cannot grow without end; the bytes are then
// lost, and `hiba_oka` stays set to tell of it.
bool ideiglenes_urit(ideiglenes_iro& w) {
  if (w.hiba_oka == 0 && !w.puffer.empty()) fajlba_ir(w, w.puffer.data(), w.puffer.size());
  w.puffer.clear();
  return w.hiba_oka == 0;
}

// The buffer must have been passed on before, or these bytes would land ahead of older ones.
void ideiglenesbe_kozvetlenul(ideiglenes_iro& w, std::string_view bajtok) {
  if (w.hiba_oka == 0) fajlba_ir(w, bajtok.data(), bajtok.size());
}

// Reading is bounded by `f.meret`, so bytes still waiting in a writer's buffer are not seen until
// ideiglenes_urit has run.
void ideiglenes_olvaso_nyit(ideiglenes_olvaso& r, const ideiglenes_fajl& f, std::size_t puffer,
                            bool elenged) {
  r.f = &f;
  r.elenged = elenged;
  r.elengedve = 0;
  r.meret = puffer;
  r.puffer.clear();
  r.eleje = 0;
  r.hol = 0;
  r.hiba_oka = 0;
}

std::string_view ideiglenesbol_tolt(ideiglenes_olvaso& r, std::size_t n) {
  {
    // What the buffer held before it is read again is read for good.
    const std::uint64_t olvasva = r.hol - (r.puffer.size() - r.eleje);
    // Space is given back in steps of at least 1 MiB, which keeps the calls few for small buffers.
    if (r.elenged && olvasva - r.elengedve >= (std::uint64_t{1} << 20)) {
      // Keeping the size leaves later offsets valid. The hole is in the file itself, so any other
      // reader of it would find zeros there. A failure is ignored, as it only leaves the disk
      // space in use.
      fallocate(*r.f->fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                static_cast<off_t>(r.elengedve), static_cast<off_t>(olvasva - r.elengedve));
      r.elengedve = olvasva;
    }
    // The unread tail moves to the front so that a record cut by the buffer's end comes out in one
    // piece: with a buffer of 8, `eleje` 6 and `n` 4, the 2 bytes left are kept and up to 6 more
    // are read behind them. This invalidates the view returned before.
    r.puffer.erase(0, r.eleje);
    r.eleje = 0;
    // A record longer than the usual buffer enlarges it for this call.
    const std::size_t kell = std::max(n, r.meret);
    while (r.puffer.size() < kell && r.hol < r.f->meret && r.hiba_oka == 0) {
      const std::size_t regi = r.puffer.size();
      const std::size_t kerni =
          static_cast<std::size_t>(std::min<std::uint64_t>(kell - regi, r.f->meret - r.hol));
      r.puffer.resize(regi + kerni);
      const ssize_t olvasott =
          pread(*r.f->fd, r.puffer.data() + regi, kerni, static_cast<off_t>(r.hol));
      if (olvasott < 0 && errno == EINTR) {
        r.puffer.resize(regi);
        continue;
      }
      if (olvasott <= 0) {
        // No more is asked for than `f.meret` promises, so reading nothing means that the file is
        // shorter than recorded, and counts as an I/O error.
        r.hiba_oka = olvasott < 0 ? errno : EIO;
        r.puffer.resize(regi);
        break;
      }
      r.puffer.resize(regi + static_cast<std::size_t>(olvasott));
      r.hol += static_cast<std::uint64_t>(olvasott);
    }
  }
  const std::size_t van = std::min(n, r.puffer.size() - r.eleje);
  const std::string_view v(r.puffer.data() + r.eleje, van);
  r.eleje += van;
  return v;
}
