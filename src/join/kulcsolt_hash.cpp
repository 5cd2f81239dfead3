#include "join/kulcsolt_hash.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

namespace {

// Reads into the bytes until they are full or `olvas` gives none, trying again when a signal
// cut a read short; returns the bytes left unfilled.
template <class F>
std::size_t tolt(unsigned char*& p, std::size_t n, F&& olvas) {
  while (n > 0) {
    const ssize_t k = olvas(p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return n;
}

// Fills the bytes from the kernel; false when it has none to give. GRND_NONBLOCK so that a run
// early in boot falls through to /dev/urandom rather than waiting on the pool.
bool kernelbol(unsigned char* p, std::size_t n) {
  n = tolt(p, n, [](unsigned char* q, std::size_t m) { return getrandom(q, m, GRND_NONBLOCK); });
  if (n == 0) return true;
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  n = tolt(p, n, [fd](unsigned char* q, std::size_t m) { return read(fd, q, m); });
  close(fd);
  return n == 0;
}

std::uint64_t kever(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

hash_kulcs elso_kulcs() {
  const int hiba = errno;  // drawing the key before main must leave no trace
  hash_kulcs k = hash_kulcsot_sorsol();
  errno = hiba;
  return k;
}

// The run's key, one for the process: every index, filter and map of a run hashes under it,
// and a key that a test fixes must reach them all.
hash_kulcs futasi_kulcs = elso_kulcs();

}  // namespace

sip_allapot futasi_sip_kezdet = sip_kezd(futasi_kulcs);

// Without the kernel's randomness (no getrandom, no /dev/urandom in a bare chroot) the key is
// still one that no input can have been written for: it would take the start time to the
// nanosecond, the process id and where the address space put the stack and the code. The key
// guards only the run's speed, never a secret, so that is enough.
hash_kulcs hash_kulcsot_sorsol() {
  unsigned char b[16];
  hash_kulcs k;
  if (kernelbol(b, sizeof b)) {
    std::memcpy(&k.k0, b, 8);
    std::memcpy(&k.k1, b + 8, 8);
    return k;
  }
  timespec fal{}, mono{};
  clock_gettime(CLOCK_REALTIME, &fal);
  clock_gettime(CLOCK_MONOTONIC, &mono);
  int helyi = 0;
  std::uint64_t x = kever(static_cast<std::uint64_t>(fal.tv_sec) * 1000000000u +
                          static_cast<std::uint64_t>(fal.tv_nsec));
  x = kever(x ^ (static_cast<std::uint64_t>(mono.tv_sec) * 1000000000u +
                 static_cast<std::uint64_t>(mono.tv_nsec)));
  x = kever(x ^ static_cast<std::uint64_t>(getpid()));
  x = kever(x ^ reinterpret_cast<std::uintptr_t>(&helyi));
  k.k0 = kever(x ^ reinterpret_cast<std::uintptr_t>(&hash_kulcsot_sorsol));
  k.k1 = kever(k.k0 ^ reinterpret_cast<std::uintptr_t>(&futasi_kulcs));
  return k;
}

const hash_kulcs& hash_kulcsa() {
  return futasi_kulcs;
}

void hash_kulcsot_rogzit(const hash_kulcs& k) {
  futasi_kulcs = k;
  futasi_sip_kezdet = sip_kezd(k);
}
