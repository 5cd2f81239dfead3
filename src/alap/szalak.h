#pragma once
// The workers of the steps that split their work: how many threads a run may use, and running
// numbered pieces of work on them. The steps cut their input into pieces and keep each piece's
// result by its number, so a result never depends on the number of threads.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

/// TABLAJOIN_SZALAK when it names a number from 1 up (at most szalak_felso_hatara()),
/// otherwise the machine's cores.
std::size_t szalak_szama();

/// The most threads a run uses, whatever TABLAJOIN_SZALAK asks for: twice the cores, at least
/// 8. More gain nothing, and each holds pieces of work in memory.
std::size_t szalak_felso_hatara();

/// The message for a TABLAJOIN_SZALAK that is set but names no whole number from 1 up; none
/// when it is unset, empty or such a number.
std::optional<std::string> szalak_hibaja();


/// The thread count that the setting `kert` stands for: itself, or szalak_szama() for 0.
inline std::size_t szalak_szama(std::size_t kert) { return kert != 0 ? kert : szalak_szama(); }

/// Calls munka(0) .. munka(db-1) on the workers while this thread calls helyben(), and returns
/// when every call has returned. A piece never waits for another to end: each is handed to a
/// worker that is idle, one more being started where none is. The workers are kept for the
/// process, as starting threads costs more than the small pieces of work many calls hand out.
void munkasokon(std::size_t db, const std::function<void(std::size_t)>& munka,
                const std::function<void()>& helyben);

/// Calls munka(i) for every i in [0, db), on at most `szalak` threads (0: szalak_szama()), this
/// one among them, and returns when every call has returned. Pieces are handed out in turn,
/// one at a time.
void parhuzamosan(std::size_t szalak, std::size_t db,
                  const std::function<void(std::size_t)>& munka);

/// Makes pieces 0 .. db-1 on the workers and hands each to `atvesz` on this thread, in order of
/// number, with only a few pieces made ahead, on at most `kert_szalak` threads (0:
/// szalak_szama()); `atvesz` returning false stops the making.
template <class T>
void sorrendben(std::size_t kert_szalak, std::size_t db,
                const std::function<void(std::size_t, T&)>& keszit,
                const std::function<bool(std::size_t, T&)>& atvesz) {
  const std::size_t szalak = std::min(szalak_szama(kert_szalak), db);
  if (szalak <= 1) {
    T darab{};
    for (std::size_t i = 0; i < db; ++i) {
      keszit(i, darab);
      if (!atvesz(i, darab)) return;
    }
    return;
  }
  // A ring of slots: piece i is made in slot i % helyek once piece i - helyek has been taken.
  const std::size_t helyek = 2 * szalak;
  // A slot to a cache line of its own at least: the workers write their pieces' counters
  // and buffers' lengths at every row, and slots side by side would share lines between them.
  struct alignas(64) hely {
    T darab{};
    bool kesz = false;
  };
  std::vector<hely> gyuru(helyek);
  std::mutex zar;
  std::condition_variable valtozott;
  std::size_t kovetkezo = 0;  // the next piece a worker takes
  std::size_t atvett = 0;     // pieces taken so far
  bool leall = false;
  const auto dolgozik = [&] {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock z(zar);
        valtozott.wait(z, [&] { return leall || kovetkezo >= db || kovetkezo < atvett + helyek; });
        if (leall || kovetkezo >= db) return;
        i = kovetkezo++;
      }
      keszit(i, gyuru[i % helyek].darab);
      {
        std::lock_guard z(zar);
        gyuru[i % helyek].kesz = true;
      }
      valtozott.notify_all();
    }
  };
  munkasokon(szalak, [&](std::size_t) { dolgozik(); }, [&] {
    for (std::size_t i = 0; i < db; ++i) {
      hely& h = gyuru[i % helyek];
      {
        std::unique_lock z(zar);
        valtozott.wait(z, [&] { return h.kesz; });
      }
      const bool tovabb = atvesz(i, h.darab);
      {
        std::lock_guard z(zar);
        h.kesz = false;
        ++atvett;
        if (!tovabb) leall = true;
      }
      valtozott.notify_all();
      if (!tovabb) break;
    }
  });
}


/// One thread kept for the object's life that runs the jobs handed to it one at a time, in
/// order: reading ahead beside the workers. What its jobs allocate stays in one malloc arena,
/// where a thread started for each job would leave freed memory behind in many. The object
/// goes only once every job handed to it has ended.
class hatter_szal {
 public:
  hatter_szal();
  ~hatter_szal();
  hatter_szal(const hatter_szal&) = delete;
  hatter_szal& operator=(const hatter_szal&) = delete;

  template <class F>
  auto indit(F&& f) -> std::future<decltype(f())> {
    auto munka = std::make_shared<std::packaged_task<decltype(f())()>>(std::forward<F>(f));
    std::future<decltype(f())> eredmeny = munka->get_future();
    {
      const std::lock_guard<std::mutex> zar(m_);
      munkak_.push_back([munka] { (*munka)(); });
    }
    cv_.notify_one();
    return eredmeny;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> munkak_;
  bool vege_ = false;
  std::jthread szal_;  // last: it ends, and is waited for, before the rest goes
};
