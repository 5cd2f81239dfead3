#include "alap/szalak.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "alap/uzenet.h"

namespace {

std::size_t magok() {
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
  {
    std::vector<std::jthread> munkasok;
    munkasok.reserve(szalak - 1);
    for (std::size_t s = 1; s < szalak; ++s) munkasok.emplace_back(dolgozik);
    dolgozik();
  }
}
