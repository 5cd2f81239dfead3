// Reading an input whole: its size from fstat where it is a regular file, else doubling, in
// blocks that let the progress line follow a slow disk; its failures in words, and a
// compressor's magic bytes at its start.
#include "alap/bemenet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "alap/haladas.h"
#include "alap/szalak.h"
#include "alap/tabla.h"
#include "alap/uzenet.h"

bemeneti_folyam::~bemeneti_folyam() {
  if (sajat && fd >= 0) ::close(fd);
}

bemenet_hiba folyamot_nyit(const std::string& utvonal, bemeneti_folyam& f) {
  f.sajat = utvonal != "-";
  f.fd = f.sajat ? ::open(utvonal.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY) : STDIN_FILENO;
  if (f.fd < 0) return bemenet_hiba::fajlnev;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) return bemenet_hiba::fajlnev;
  f.szabalyos = S_ISREG(st.st_mode);
  f.meret = f.szabalyos ? static_cast<std::uint64_t>(st.st_size) : 0;
  return bemenet_hiba::nincs;
}

bemenet_hiba folyambol_olvas(bemeneti_folyam& f, std::string& szoveg, std::size_t n) {
  const std::size_t cel = szoveg.size() + n;
  while (szoveg.size() < cel && !f.vege) {
    const std::size_t volt = szoveg.size();
    // Room for what is read grows with it: a bound far beyond a short input costs nothing, and
    // a small file is not given a MiB to fill.
    std::size_t blokk = std::min(cel - volt, std::max(volt, std::size_t{1} << 20));
    if (f.szabalyos)
      blokk = std::min<std::uint64_t>(blokk, std::max<std::uint64_t>(f.meret + 1, std::uint64_t{64} << 10));
    szoveg.resize(volt + blokk);
    const ssize_t k = ::read(f.fd, szoveg.data() + volt, blokk);
    szoveg.resize(volt + static_cast<std::size_t>(std::max<ssize_t>(k, 0)));
    if (k == 0) f.vege = true;
    if (k < 0 && errno != EINTR) return bemenet_hiba::olvasas;
  }
  return bemenet_hiba::nincs;
}

namespace {

// Reads bytes [0, n) of the regular file fd into p, blocks of 16 MiB on the workers at once:
// the copies out of the page cache (or the disk's reads) go side by side. False when a read
// fails or comes back short, as where the file shrank meanwhile.
bool reszenkent_olvas(int fd, char* p, std::size_t n, std::size_t szalak) {
  constexpr std::size_t blokk = std::size_t{16} << 20;
  const std::size_t blokkok = (n + blokk - 1) / blokk;
  std::atomic<bool> jo = true;
  std::atomic<std::size_t> olvasott = 0;
  const std::thread::id hivo = std::this_thread::get_id();
  parhuzamosan(szalak, blokkok, [&](std::size_t b) {
    std::size_t hol = b * blokk;
    const std::size_t vege = std::min(n, hol + blokk);
    while (hol < vege && jo) {
      const ssize_t k = ::pread(fd, p + hol, vege - hol, static_cast<off_t>(hol));
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) {
        jo = false;
        return;
      }
      hol += static_cast<std::size_t>(k);
      olvasott += static_cast<std::size_t>(k);
      if (std::this_thread::get_id() == hivo) haladas_all(olvasott);
    }
  });
  return jo;
}

}  // namespace

bemenet_hiba fajlt_memoriaba(const std::string& utvonal, std::string& szoveg, std::size_t szalak) {
  bemeneti_folyam f;
  if (const bemenet_hiba h = folyamot_nyit(utvonal, f); h != bemenet_hiba::nincs) return h;
  // A pipe, a FIFO or a device has no size to go by: it is read to its end all the same.
  const std::size_t vart = f.szabalyos ? static_cast<std::size_t>(f.meret) : std::size_t{1} << 20;
  szoveg.clear();
  szoveg.reserve(vart + 1);
  nagy_lapokat_ker(szoveg.data(), szoveg.capacity());
  szoveg.resize(vart + 1);
  std::size_t olvasott = 0;
  haladas_szakasz(szakasz::olvasas, f.meret);
  // A large file's size is read on the workers; whatever it has grown by since goes on below,
  // from where its size ended, as does all of a file that shrank meanwhile, from its start.
  if (f.szabalyos && szalak_szama(szalak) > 1 && vart >= (std::size_t{32} << 20)) {
    if (reszenkent_olvas(f.fd, szoveg.data(), vart, szalak) &&
        ::lseek(f.fd, static_cast<off_t>(vart), SEEK_SET) == static_cast<off_t>(vart)) {
      olvasott = vart;
    } else if (::lseek(f.fd, 0, SEEK_SET) != 0) {
      return bemenet_hiba::olvasas;
    }
  }
  for (;;) {
    if (olvasott == szoveg.size()) szoveg.resize(szoveg.size() * 2);
    // Blocks of 64 MiB let the progress line follow a slow disk.
    const ssize_t n = ::read(f.fd, szoveg.data() + olvasott,
                             std::min(szoveg.size() - olvasott, std::size_t{64} << 20));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return bemenet_hiba::olvasas;
    }
    olvasott += static_cast<std::size_t>(n);
    haladas_all(olvasott);
  }
  szoveg.resize(olvasott);
  haladas_szakasz(szakasz::feldolgozas, olvasott);
  return bemenet_hiba::nincs;
}

std::string bemenet_hibaja(bemenet_hiba h, std::string_view nev, bool olvasasban_is) {
  if (h != bemenet_hiba::fajlnev && !olvasasban_is) return "Olvasasi hiba a bemeneti fajlban!";
  const std::string neve = kiirhato(nev);
  if (h == bemenet_hiba::fajlnev) return "Hibas fajlnev: \"" + neve + "\"!";
  return "Olvasasi hiba a(z) \"" + neve + "\" fajlban!";
}

const char* tomorito_neve(std::string_view s) {
  using namespace std::string_view_literals;
  if (s.starts_with("\x1f\x8b"sv)) return "gzip";
  if (s.starts_with("\x28\xb5\x2f\xfd"sv)) return "zstd";
  // "BZh" alone begins many a name: a block size and the magic of a block or of the end follow.
  if (s.size() >= 10 && s.starts_with("BZh"sv) && s[3] >= '1' && s[3] <= '9' &&
      (s.substr(4, 6) == "1AY&SY"sv || s.substr(4, 6) == "\x17\x72\x45\x38\x50\x90"sv))
    return "bzip2";
  if (s.starts_with("\xfd\x37\x7a\x58\x5a\x00"sv)) return "xz";
  return nullptr;
}
