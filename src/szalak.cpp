/*
 * Runs a job's numbered pieces on several threads that draw the numbers from one shared counter;
 * the thread count is the one set, else a default worked out once.
 */
#include "szalak.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

// 0 means none set, so storing 0 brings the default back.
std::atomic<std::size_t> beallitott{0};

std::size_t alapertelmezett() {
  if (const char* ertek = std::getenv("TABLAJOIN_SZALAK")) {
    std::size_t n = 0;
    const char* vege = ertek + std::strlen(ertek);
    const auto [p, hiba] = std::from_chars(ertek, vege, n);
    // "8" counts; "8x", "0" or a number too large falls through to the processor count.
    if (hiba == std::errc{} && p == vege && n >= 1) return n;
  }
  const unsigned magok = std::thread::hardware_concurrency();
  return magok == 0 ? 1 : magok;
}

}  // namespace

std::size_t szalak_szama() {
  if (const std::size_t n = beallitott.load(std::memory_order_relaxed)) return n;
  static const std::size_t n = alapertelmezett();
  return n;
}

void szalak_beallit(std::size_t n) { beallitott.store(n, std::memory_order_relaxed); }

void parhuzamosan(std::size_t db, const std::function<void(std::size_t)>& munka) {
  const std::size_t szalak = std::min(szalak_szama(), db);
  if (szalak <= 1) {
    for (std::size_t i = 0; i < db; ++i) munka(i);
    return;
  }
  std::atomic<std::size_t> kovetkezo{0};
  const auto dolgozik = [&] {
    for (std::size_t i; (i = kovetkezo.fetch_add(1, std::memory_order_relaxed)) < db;) munka(i);
  };
  {
    // The calling thread works too, hence one fewer here; the block's end joins them all while
    // kovetkezo still lives.
    std::vector<std::jthread> munkasok;
    munkasok.reserve(szalak - 1);
    for (std::size_t s = 1; s < szalak; ++s) munkasok.emplace_back(dolgozik);
    dolgozik();
  }
}
