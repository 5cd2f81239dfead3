#include "alap/szalak.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Szalak, ParhuzamosanCallsEveryPieceOnceWhateverTheThreadCount) {
  for (const std::size_t szalak : {1u, 2u, 7u}) {
    for (const std::size_t db : {0u, 1u, 5u, 1000u}) {
      std::vector<std::atomic<int>> hivasok(db);
      parhuzamosan(szalak, db, [&](std::size_t i) { hivasok[i].fetch_add(1); });
      for (std::size_t i = 0; i < db; ++i) EXPECT_EQ(hivasok[i].load(), 1) << szalak << " " << i;
    }
  }
}

TEST(Szalak, SorrendbenHandsOverThePiecesInOrderAndStopsWhenAsked) {
  for (const std::size_t szalak : {1u, 2u, 7u}) {
    std::vector<std::size_t> atvett;
    sorrendben<std::string>(
        szalak, 500, [](std::size_t i, std::string& d) { d = std::to_string(i * i); },
        [&](std::size_t i, std::string& d) {
          EXPECT_EQ(d, std::to_string(i * i));
          atvett.push_back(i);
          return true;
        });
    ASSERT_EQ(atvett.size(), 500u) << szalak;
    for (std::size_t i = 0; i < atvett.size(); ++i) EXPECT_EQ(atvett[i], i);

    std::atomic<std::size_t> keszult{0};
    std::size_t utolso = 0;
    sorrendben<int>(
        szalak, 100000, [&](std::size_t, int& d) { d = static_cast<int>(keszult.fetch_add(1)); },
        [&](std::size_t i, int&) {
          utolso = i;
          return i < 10;
        });
    EXPECT_EQ(utolso, 10u);
    // Only a few pieces are made ahead of the one taken.
    EXPECT_LE(keszult.load(), 11u + 4 * szalak) << szalak;
  }
}

// The threads that munkasokon(db) ran its pieces on, each piece (after `elobb`) and the caller's
// own part held until all of them have begun, so that only pieces running side by side get
// through. Empty when they did not all begin within the time given.
std::vector<std::thread::id> egyutt_futnak(std::size_t db,
                                           const std::function<void()>& elobb = [] {}) {
  std::mutex zar;
  std::condition_variable valtozott;
  std::size_t megjott = 0;
  bool mind = true;
  std::vector<std::thread::id> szalai(db);
  const auto var = [&] {
    std::unique_lock z(zar);
    ++megjott;
    valtozott.notify_all();
    if (!valtozott.wait_for(z, std::chrono::seconds(20), [&] { return megjott == db + 1; }))
      mind = false;
  };
  munkasokon(
      db,
      [&](std::size_t i) {
        szalai[i] = std::this_thread::get_id();
        elobb();
        var();
      },
      var);
  if (!mind) return {};
  return szalai;
}

TEST(Szalak, MunkasokonRunsEachPieceOnAThreadOfItsOwnBesideThisOne) {
  const std::vector<std::thread::id> szalai = egyutt_futnak(5);
  ASSERT_EQ(szalai.size(), 5u) << "the pieces did not run side by side";
  std::set<std::thread::id> kulonbozo(szalai.begin(), szalai.end());
  EXPECT_EQ(kulonbozo.size(), 5u);
  EXPECT_FALSE(kulonbozo.contains(std::this_thread::get_id()));
}

TEST(Szalak, ALaterCallWakesTheSameWorkersInsteadOfStartingThreads) {
  // A thread's own variable outlives a call only on a thread that is kept.
  static thread_local int jelolt = 0;
  ASSERT_EQ(egyutt_futnak(3, [] { jelolt = 1; }).size(), 3u);
  std::atomic<int> jeloltek{0};
  ASSERT_EQ(egyutt_futnak(3, [&] { jeloltek.fetch_add(jelolt); }).size(), 3u);
  EXPECT_EQ(jeloltek.load(), 3);
}

TEST(Szalak, CallsMadeFromTheWorkersFinish) {
  // Every worker busy with the outer call: the inner ones must not wait for them.
  std::atomic<std::size_t> belso{0}, atvett{0};
  parhuzamosan(4, 8, [&](std::size_t) {
    parhuzamosan(4, 50, [&](std::size_t) { belso.fetch_add(1); });
    sorrendben<int>(
        3, 20, [](std::size_t i, int& d) { d = static_cast<int>(i); },
        [&](std::size_t i, int& d) {
          if (d == static_cast<int>(i)) atvett.fetch_add(1);
          return true;
        });
  });
  EXPECT_EQ(belso.load(), 8u * 50);
  EXPECT_EQ(atvett.load(), 8u * 20);
}

TEST(Szalak, AChildOfForkRunsOnWorkersOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer does not start threads in the child of a threaded process";
#endif
  ASSERT_EQ(egyutt_futnak(2).size(), 2u);  // the parent's pool has workers
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The parent's workers are not in the child: waiting for them would never end.
    ::alarm(20);
    std::atomic<std::size_t> db{0};
    parhuzamosan(4, 100, [&](std::size_t) { db.fetch_add(1); });
    ::_exit(db.load() == 100 && egyutt_futnak(3).size() == 3 ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  int allapot = 0;
  ASSERT_EQ(::waitpid(pid, &allapot, 0), pid);
  EXPECT_TRUE(WIFEXITED(allapot) && WEXITSTATUS(allapot) == 0) << allapot;
}

TEST(Szalak, TheBackgroundThreadRunsItsJobsInOrderOnOneThreadAndEndsThemBeforeItGoes) {
  std::vector<int> sorrend;
  std::set<std::thread::id> szalai;
  std::future<int> utolso;
  {
    hatter_szal h;
    std::vector<std::future<int>> eredmenyek;
    for (int i = 0; i < 20; ++i)
      eredmenyek.push_back(h.indit([&, i] {
        sorrend.push_back(i);
        szalai.insert(std::this_thread::get_id());
        return i * i;
      }));
    for (int i = 0; i < 19; ++i) EXPECT_EQ(eredmenyek[static_cast<std::size_t>(i)].get(), i * i);
    // A job not waited for still runs before the thread goes.
    utolso = std::move(eredmenyek.back());
  }
  ASSERT_EQ(utolso.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(utolso.get(), 361);
  EXPECT_EQ(sorrend.size(), 20u);
  EXPECT_TRUE(std::is_sorted(sorrend.begin(), sorrend.end()));
  EXPECT_EQ(szalai.size(), 1u);
  EXPECT_EQ(szalai.count(std::this_thread::get_id()), 0u);
}

}  // namespace
