// Running out of memory at every allocation of a run in turn: whichever one fails, the run ends
// with its message and status 1, the old output stays as it was and no temporary file is left.
// The global allocator of this test program is replaced so that allocation N can be made to fail.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "futtatas.h"
#include "segito.h"

namespace {

// 0: no allocation fails; otherwise the allocation that this counts down to. Atomic, as the
// reader's and the join's workers allocate too.
std::atomic<long> hatravan{0};

bool ez_hibazik() {
  long h = hatravan.load(std::memory_order_relaxed);
  while (h != 0) {
    if (hatravan.compare_exchange_weak(h, h - 1, std::memory_order_relaxed)) return h == 1;
  }
  return false;
}

void* foglal(std::size_t n) {
  for (;;) {
    if (!ez_hibazik()) {
      if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    }
    const std::new_handler kezelo = std::get_new_handler();
    if (kezelo == nullptr) std::abort();
    kezelo();
  }
}

}  // namespace

void* operator new(std::size_t n) { return foglal(n); }
void* operator new[](std::size_t n) { return foglal(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct kimenetel {
  int kod;
  std::string uzenet;
};

// A whole run in a child process whose allocation `hanyadik` fails.
kimenetel gyerekben_futtat(const segito::mappa& m, long hanyadik) {
  const std::string uzenet_ut = (m / ".uzenet").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(uzenet_ut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    if (::chdir(m.ut.c_str()) != 0) ::_exit(99);
    char nev[] = "tablajoin", be[] = "be.txt", ki[] = "ki.txt";
    char* argv[] = {nev, be, ki, nullptr};
    hatravan.store(hanyadik, std::memory_order_relaxed);
    const int kod = futtat(3, argv);
    ::_exit(kod);
  }
  int allapot = 0;
  ::waitpid(pid, &allapot, 0);
  kimenetel k{WIFEXITED(allapot) ? WEXITSTATUS(allapot) : -1, segito::beolvas(uzenet_ut)};
  std::filesystem::remove(uzenet_ut);
  return k;
}

TEST(Memoriahiba, EveryFailingAllocationLeavesTheOldOutputAndNoTemporaryFile) {
  segito::mappa m;
  segito::kiir(m / "be.txt",
               "join(A, B)\n\nA(x, k)\np, 1\nq, 2\n\nB(k, a)\n1, m\n1, n\n3, o\n");
  long hanyadik = 1;
  for (;; ++hanyadik) {
    segito::kiir(m / "ki.txt", "old");
    const kimenetel k = gyerekben_futtat(m, hanyadik);
    if (k.kod == 0) {
      EXPECT_EQ(k.uzenet, "Kesz!");
      break;
    }
    ASSERT_EQ(k.kod, 1) << "allocation " << hanyadik;
    EXPECT_EQ(k.uzenet, "Elfogyott a memoria!") << "allocation " << hanyadik;
    EXPECT_EQ(segito::beolvas(m / "ki.txt"), "old") << "allocation " << hanyadik;
    EXPECT_EQ(m.nevek().size(), 2u) << "a temporary file was left after allocation " << hanyadik;
    ASSERT_LT(hanyadik, 100000);
  }
  EXPECT_GT(hanyadik, 10) << "the run allocates, so some allocation must have failed";
}

}  // namespace
