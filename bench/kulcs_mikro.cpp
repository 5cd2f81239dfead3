// The hash of one key of the index: the fixed hash it has used so far against the keyed
// candidates, on keys of the lengths the index meets (ids of a few bytes up to cells of 40) and
// on keys of two cells. One iteration hashes one key, so the time per iteration is the time
// per key; the keys are independent, as the index hashes a piece of rows at a time.

#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "join/kulcsok.h"

namespace {

// The fixed hash, as the index had it.
std::uint64_t regi_kever(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ull;
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ull;
  x ^= x >> 32;
  return x;
}

std::uint64_t regi_cella_hash(std::string_view c, std::uint64_t h) {
  const char* p = c.data();
  std::size_t n = c.size();
  h = (h ^ n) * 0x9e3779b97f4a7c15ull;
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = std::rotl(h ^ w, 29) * 0xbf58476d1ce4e5b9ull;
    p += 8;
    n -= 8;
  }
  if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    h = std::rotl(h ^ (a | std::uint64_t{b} << 32), 29) * 0xbf58476d1ce4e5b9ull;
  } else if (n > 0) {
    const auto bajt = [&](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(p[i])};
    };
    h = std::rotl(h ^ (bajt(0) | bajt(n / 2) << 8 | bajt(n - 1) << 16), 29) * 0xbf58476d1ce4e5b9ull;
  }
  return h;
}

using kulcs = std::vector<std::string_view>;

// The polynomial hash: a key's parts, written as elements below p = 2^61 - 1, are the
// coefficients of a polynomial evaluated at a random point r. Two different sequences of at
// most L elements agree at no more than L points, so for keys that were chosen without
// knowing r they meet with a chance of at most L / p. A cell is its length, then its bytes 7
// at a time (the last 7 may overlap the ones before, as the length tells where). Evaluation
// starts from 1, so that sequences that differ only by leading zeros still differ.

inline constexpr std::uint64_t hash_p61 = (std::uint64_t{1} << 61) - 1;

struct polinom_allapot {
  std::uint64_t h, r;
};

/// (h * r + m) mod p, for h, r below p and m below 2^56.
inline std::uint64_t polinom_lep(std::uint64_t h, std::uint64_t r, std::uint64_t m) {
  __extension__ using u128 = unsigned __int128;
  const u128 x = static_cast<u128>(h) * r + m;
  std::uint64_t s =
      (static_cast<std::uint64_t>(x) & hash_p61) + static_cast<std::uint64_t>(x >> 61);
  s = (s & hash_p61) + (s >> 61);
  return s >= hash_p61 ? s - hash_p61 : s;
}

/// The point is taken from the key's second half, below p.
inline polinom_allapot polinom_kezd(const hash_kulcs& k) {
  return {1, k.k1 % hash_p61};
}

inline polinom_allapot polinom_cella(std::string_view c, polinom_allapot s) {
  constexpr std::uint64_t het_bajt = (std::uint64_t{1} << 56) - 1;
  const char* p = c.data();
  std::size_t n = c.size();
  s.h = polinom_lep(s.h, s.r, n & het_bajt);
  if (n == 0) return s;
  if (n < 8) {
    s.h = polinom_lep(s.h, s.r, hash_maradek(p, n));
    return s;
  }
  for (; n >= 8; n -= 7, p += 7) s.h = polinom_lep(s.h, s.r, hash_le64(p) & het_bajt);
  return {polinom_lep(s.h, s.r, hash_le64(p + n - 8) >> (8 * (8 - n))), s.r};
}

/// A bijection, so that collisions stay as rare as the polynomial's while the slot's low
/// bits and the fingerprint's high bits depend on every bit of it.
inline std::uint64_t polinom_zar(polinom_allapot s) {
  std::uint64_t x = s.h;
  x ^= x >> 31;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 29;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 32;
  return x;
}

struct regi {
  static std::uint64_t hash(const kulcs& k) {
    std::uint64_t h = 0;
    for (std::string_view c : k) h = regi_cella_hash(c, h);
    return regi_kever(h);
  }
};

// The keys unit's hash, as the index takes it.
struct sip13 {
  static std::uint64_t hash(const kulcs& k) {
    hash_allapot h = hash_kezd();
    for (std::string_view c : k) h = cella_hash(c, h);
    return kever(h);
  }
};

struct sip24 {
  static std::uint64_t hash(const kulcs& k) {
    sip_allapot h = futasi_sip_kezdet;
    for (std::string_view c : k) h = sip_cella<2>(c, h);
    return sip_zar<4>(h);
  }
};

struct polinom {
  static std::uint64_t hash(const kulcs& k) {
    static const polinom_allapot kezdet = polinom_kezd(hash_kulcsa());
    polinom_allapot h = kezdet;
    for (std::string_view c : k) h = polinom_cella(c, h);
    return polinom_zar(h);
  }
};

constexpr std::size_t kulcsok_szama = 4096;

// Keys of cells of the given lengths: digits, as ids are, each key its own.
struct kulcsok {
  std::vector<std::string> szoveg;
  std::vector<kulcs> nezet;
  explicit kulcsok(const std::vector<std::size_t>& hosszak) {
    std::mt19937_64 g(42);
    for (std::size_t i = 0; i < kulcsok_szama; ++i)
      for (std::size_t h : hosszak) {
        std::string c(h, '0');
        for (char& b : c) b = static_cast<char>('0' + g() % 10);
        szoveg.push_back(c);
      }
    std::size_t j = 0;
    for (std::size_t i = 0; i < kulcsok_szama; ++i) {
      kulcs k;
      for (std::size_t d = 0; d < hosszak.size(); ++d) k.push_back(szoveg[j++]);
      nezet.push_back(k);
    }
  }
};

template <class J>
void meres(benchmark::State& st, std::vector<std::size_t> hosszak) {
  const kulcsok k(hosszak);
  std::size_t i = 0;
  for (auto _ : st) benchmark::DoNotOptimize(J::hash(k.nezet[i++ % kulcsok_szama]));
}

template <class J>
void felvesz(const char* nev) {
  for (std::size_t n : {4, 6, 8, 12, 16, 24, 40})
    benchmark::RegisterBenchmark((std::string(nev) + "/" + std::to_string(n)).c_str(), meres<J>,
                                 std::vector<std::size_t>{n});
  benchmark::RegisterBenchmark((std::string(nev) + "/6+8").c_str(), meres<J>,
                               std::vector<std::size_t>{6, 8});
  benchmark::RegisterBenchmark((std::string(nev) + "/6+8+4").c_str(), meres<J>,
                               std::vector<std::size_t>{6, 8, 4});
}

}  // namespace

int main(int argc, char** argv) {
  felvesz<regi>("regi");
  felvesz<sip13>("sip13");
  felvesz<sip24>("sip24");
  felvesz<polinom>("polinom");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
