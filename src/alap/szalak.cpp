#include "alap/szalak.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "alap/uzenet.h"

namespace {

// The processors this process may run on: a run pinned to two of eight (taskset, a cpuset)
// has two, where hardware_concurrency counts the machine's.
std::size_t magok() {
  cpu_set_t halmaz;
  if (sched_getaffinity(0, sizeof halmaz, &halmaz) == 0) {
    const int n = CPU_COUNT(&halmaz);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

// TABLAJOIN_SZALAK as a number; 0 when it is unset or empty, none when it names no number
// from 1 up. A number too large for the type is a number all the same.
std::optional<std::size_t> kert_szalak() {
  const char* ertek = std::getenv("TABLAJOIN_SZALAK");
  if (ertek == nullptr || *ertek == '\0') return 0;
  std::size_t n = 0;
  const char* vege = ertek + std::strlen(ertek);
  const auto [p, hiba] = std::from_chars(ertek, vege, n);
  if (p != vege || p == ertek || (hiba != std::errc{} && hiba != std::errc::result_out_of_range))
    return std::nullopt;
  if (hiba == std::errc::result_out_of_range) return std::numeric_limits<std::size_t>::max();
  if (n == 0) return std::nullopt;
  return n;
}

std::size_t alapertelmezett() {
  const std::optional<std::size_t> kert = kert_szalak();
  if (kert && *kert > 0) return std::min(*kert, szalak_felso_hatara());
  return magok();
}

// One call of munkasokon: its work, and how many of its workers have not yet returned.
struct hivas {
  const std::function<void(std::size_t)>* munka = nullptr;
  std::mutex zar;
  std::condition_variable vege;
  std::size_t hatra = 0;
};

// A thread of the pool, waiting for a call to take part in.
struct munkas {
  std::mutex zar;
  std::condition_variable ebreszto;
  hivas* hivasa = nullptr;  // set while it has work
  std::size_t sorszam = 0;
};

// The workers of the process. A worker is never ended: it goes back to the idle ones after each
// call, and a call that finds none idle starts one more, so that a call made from a worker
// never waits for a worker that is busy with the call that made it.
struct keszlet {
  std::mutex zar;
  std::vector<munkas*> szabadok;
};

// One pool for the process: its threads outlive the steps that wake them, and a step on a
// worker that calls the workers again must find the same pool.
keszlet* keszlet_mutato = nullptr;
std::once_flag keszlet_egyszer;

void munkas_fut(keszlet* k, munkas* m) {
  for (;;) {
    hivas* h;
    std::size_t i;
    {
      std::unique_lock z(m->zar);
      m->ebreszto.wait(z, [&] { return m->hivasa != nullptr; });
      h = std::exchange(m->hivasa, nullptr);
      i = m->sorszam;
    }
    (*h->munka)(i);
    {
      std::lock_guard z(k->zar);
      k->szabadok.push_back(m);
    }
    std::lock_guard z(h->zar);
    if (--h->hatra == 0) h->vege.notify_one();
  }
}

keszlet& keszlete() {
  std::call_once(keszlet_egyszer, [] {
    keszlet_mutato = new keszlet;
    // A child of fork has none of the parent's threads: it starts from a pool of its own.
    ::pthread_atfork(nullptr, nullptr, [] { keszlet_mutato = new keszlet; });
  });
  return *keszlet_mutato;
}

munkas* szabad_munkas(keszlet& k) {
  std::lock_guard z(k.zar);
  if (!k.szabadok.empty()) {
    munkas* m = k.szabadok.back();
    k.szabadok.pop_back();
    return m;
  }
  munkas* m = new munkas;
  std::thread(munkas_fut, &k, m).detach();
  return m;
}

}  // namespace

std::size_t szalak_felso_hatara() { return std::max<std::size_t>(8, 2 * magok()); }

std::optional<std::string> szalak_hibaja() {
  if (kert_szalak()) return std::nullopt;
  const std::string ertek = std::getenv("TABLAJOIN_SZALAK");
  return "Hibas TABLAJOIN_SZALAK ertek: \"" + kiirhato(ertek) + "\" (1-tol egesz szam kell)!";
}

std::size_t szalak_szama() {
  static const std::size_t n = alapertelmezett();
  return n;
}


void parhuzamosan(std::size_t kert_szalak, std::size_t db,
                  const std::function<void(std::size_t)>& munka) {
  const std::size_t szalak = std::min(szalak_szama(kert_szalak), db);
  if (szalak <= 1) {
    for (std::size_t i = 0; i < db; ++i) munka(i);
    return;
  }
  std::atomic<std::size_t> kovetkezo{0};
  const auto dolgozik = [&] {
    for (std::size_t i; (i = kovetkezo.fetch_add(1, std::memory_order_relaxed)) < db;) munka(i);
  };
  munkasokon(szalak - 1, [&](std::size_t) { dolgozik(); }, dolgozik);
}

void munkasokon(std::size_t db, const std::function<void(std::size_t)>& munka,
                const std::function<void()>& helyben) {
  if (db == 0) {
    helyben();
    return;
  }
  hivas h;
  h.munka = &munka;
  h.hatra = db;
  keszlet& k = keszlete();
  for (std::size_t i = 0; i < db; ++i) {
    munkas* m = szabad_munkas(k);
    {
      std::lock_guard z(m->zar);
      m->hivasa = &h;
      m->sorszam = i;
    }
    m->ebreszto.notify_one();
  }
  helyben();
  std::unique_lock z(h.zar);
  h.vege.wait(z, [&] { return h.hatra == 0; });
}

hatter_szal::hatter_szal()
    : szal_([this] {
        std::unique_lock<std::mutex> zar(m_);
        for (;;) {
          cv_.wait(zar, [this] { return vege_ || !munkak_.empty(); });
          if (munkak_.empty()) return;
          std::function<void()> munka = std::move(munkak_.front());
          munkak_.pop_front();
          zar.unlock();
          munka();
          zar.lock();
        }
      }) {}

hatter_szal::~hatter_szal() {
  {
    const std::lock_guard<std::mutex> zar(m_);
    vege_ = true;
  }
  cv_.notify_one();
}
