#include "join/kulcsok.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "futtatas.h"
#include "join/index.h"
#include "referencia.h"
#include "segito.h"
#include "tablafajl/iro.h"

namespace {

using segito::kulccsal;
using cellak = std::vector<std::string>;

// A key's hash as the index takes it: every cell of c, in order, under key k or the run's.
std::uint64_t kulcs_hash_ja(const cellak& c, const hash_allapot& kezdet = hash_kezd()) {
  const std::vector<std::string_view> v(c.begin(), c.end());
  std::vector<std::size_t> poz(c.size());
  for (std::size_t i = 0; i < poz.size(); ++i) poz[i] = i;
  return kulcs_hash(v, poz, kezdet);
}

std::uint64_t hash_kulccsal(const hash_kulcs& k, const cellak& c) {
  return kulcs_hash_ja(c, sip_kezd(k));
}

// The hash the index had before, fixed and public: the collisions below are its.
std::uint64_t regi_hash(const cellak& c, std::uint64_t h) {
  for (const std::string& x : c) {
    const char* p = x.data();
    std::size_t n = x.size();
    h = (h ^ n) * 0x9e3779b97f4a7c15ull;
    for (; n >= 8; n -= 8, p += 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      h = std::rotl(h ^ w, 29) * 0xbf58476d1ce4e5b9ull;
    }
    if (n > 0) h = std::rotl(h ^ hash_maradek(p, n), 29) * 0xbf58476d1ce4e5b9ull;
  }
  return h;
}

std::string szobol(std::uint64_t w) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &w, 8);
  return s;
}

// 2^k keys of k + 1 blocks of 8 bytes: block j flips bit 34 where bit j of i is set, and bit 63
// where bit j - 1 is. Under the old hash a flip of bit 34 comes out of the block's rotation and
// multiplication as a flip of bit 63 alone, which the next block's flip of bit 63 undoes,
// whatever the state was: a seed cannot separate them.
std::vector<cellak> forditott_bites_kulcsok(std::size_t k) {
  std::vector<cellak> ki;
  for (std::uint64_t i = 0; i < (std::uint64_t{1} << k); ++i) {
    std::string s;
    for (std::size_t j = 0; j <= k; ++j) {
      std::uint64_t w = 0x6161616161616161ull;
      if (j < k && (i >> j & 1) != 0) w ^= std::uint64_t{1} << 34;
      if (j > 0 && (i >> (j - 1) & 1) != 0) w ^= std::uint64_t{1} << 63;
      s += szobol(w);
    }
    ki.push_back({s});
  }
  return ki;
}

// n keys of 16 bytes whose second block is solved for one state after it under the old hash,
// which is unseeded: its multiplier is odd, so it can be undone.
std::vector<cellak> megoldott_kulcsok(std::size_t n) {
  constexpr std::uint64_t szorzo = 0xbf58476d1ce4e5b9ull;
  std::uint64_t inverz = szorzo;
  for (int i = 0; i < 6; ++i) inverz *= 2 - szorzo * inverz;
  const std::uint64_t cel = 0x0123456789abcdefull;
  std::vector<cellak> ki;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t elso = 0x6161616161616161ull + i;
    const std::uint64_t h0 = (0 ^ 16u) * 0x9e3779b97f4a7c15ull;
    const std::uint64_t h1 = std::rotl(h0 ^ elso, 29) * szorzo;
    ki.push_back({szobol(elso) + szobol(std::rotr(cel * inverz, 29) ^ h1)});
  }
  return ki;
}

TEST(Kulcsok, OneCellHashesAsSip13) {
  // CPython's hash() of bytes 00 01 .. (n - 1) under PYTHONHASHSEED=0, which is its SipHash-1-3
  // under the key of zeros.
  const std::pair<std::size_t, std::uint64_t> vart[] = {
      {1, 0x68a914128e01e473ull},  {2, 0x010bac45c41e3669ull},  {3, 0x4d4c9a4a8ef6e0adull},
      {4, 0x7cc43f98813e4dbdull},  {7, 0x2f098ab0c751325aull},  {8, 0xead411e67ebe2eeaull},
      {9, 0x75927f9d95124362ull},  {15, 0xf30eb725bb91c9eaull}, {16, 0x8972188433a5c5b7ull},
      {17, 0x4883c49a2c009c1dull}, {24, 0x31185a47af932f3aull}, {40, 0x95bc321ab41d8206ull},
      {63, 0x385d3e39e5f37359ull}};
  const kulccsal k({0, 0});
  for (const auto& [n, h] : vart) {
    std::string c;
    for (std::size_t i = 0; i < n; ++i) c += static_cast<char>(i);
    EXPECT_EQ(kulcs_hash_ja({c}), h) << "length " << n;
    EXPECT_EQ(szoveg_hash{}(c), h) << "length " << n;
  }
}

TEST(Kulcsok, KeysThatCollideUnderTheOldHashDoNot) {
  const struct {
    const char* nev;
    std::vector<cellak> kulcsok;
  } esetek[] = {{"bits 34 and 63 flipped", forditott_bites_kulcsok(10)},
                {"second block solved", megoldott_kulcsok(1024)}};
  for (const auto& e : esetek) {
    // Checked first, so that the case cannot pass by being no collision at all.
    for (const cellak& c : e.kulcsok)
      ASSERT_EQ(regi_hash(c, 0), regi_hash(e.kulcsok[0], 0)) << e.nev;
    for (int i = 0; i < 3; ++i) {
      const hash_kulcs k = hash_kulcsot_sorsol();
      std::unordered_set<std::uint64_t> hashek;
      for (const cellak& c : e.kulcsok) hashek.insert(hash_kulccsal(k, c));
      EXPECT_EQ(hashek.size(), e.kulcsok.size()) << e.nev;
    }
  }
  const std::vector<cellak> parok = forditott_bites_kulcsok(1);
  EXPECT_EQ(regi_hash(parok[0], 0x5eed), regi_hash(parok[1], 0x5eed));
}

// Where one cell ends must count: keys of the same bytes cut elsewhere, and two keys whose
// words would be the same if a long cell told its length only modulo 256 (a cell of 300 bytes
// and one of 44, against one of 44 and one of 300, the 44 bytes at the end of the first word
// sequence standing where the second's first cell ends).
std::vector<std::pair<cellak, cellak>> hatareset_parok() {
  std::vector<std::pair<cellak, cellak>> ki = {
      {{"ab", "c"}, {"a", "bc"}},
      {{"", "x"}, {"x", ""}},
      {{"abcdefgh", ""}, {"", "abcdefgh"}},
      {{"abcdefg", "h"}, {std::string("abcdefg\x07", 8), ""}},
      {{std::string(255, 'y'), "z"}, {std::string(254, 'y'), "yz"}}};
  std::string x(300, 'x'), y(44, 'y');
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<char>('A' + i % 26);
  x[44] = x[45] = x[46] = '\0';
  x[47] = 44;
  const std::string y2 = x.substr(0, 44);
  const std::string x2 = x.substr(48) + std::string("\0\0\0\x2c", 4) + y;
  ki.push_back({{x, y}, {y2, x2}});
  return ki;
}

TEST(Kulcsok, CellBoundariesCount) {
  for (int i = 0; i < 3; ++i) {
    const hash_kulcs k = hash_kulcsot_sorsol();
    for (const auto& [a, b] : hatareset_parok())
      EXPECT_NE(hash_kulccsal(k, a), hash_kulccsal(k, b)) << a[0].size() << "+" << a[1].size();
  }
}

// Every structure that hashes (the index and its lookups, the reduction's filters, the
// short-row check's tree, the maps of names) must write the same bytes under any key, with
// the index filled again under fresh keys, and with every fingerprint the same; chains of
// rows as long as their headers are reduced, the others meet short rows.
TEST(Kulcsok, OutputDoesNotDependOnTheHashKey) {
  std::mt19937 v(20261218);
  const hash_kulcs kulcsok[] = {{0, 0}, {0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull},
                                hash_kulcsot_sorsol()};
  int sikeres = 0, sikertelen = 0;
  for (int kor = 0; kor < 2000; ++kor) {
    std::vector<tabla> tablak;
    std::vector<std::string> join_lista;
    veletlen_join_lista(v, kor, 2, 12, tablak, join_lista);
    const std::string be = szovegbe_ir(join_lista, tablak, tabla{});
    std::string vart;
    const futas_eredmeny elso = [&] {
      const kulccsal k(kulcsok[0]);
      return memoriaban_futtat(be, vart);
    }();
    (elso.kod == 0 ? sikeres : sikertelen)++;
    const auto egyezik = [&](const char* hogyan, const beallitasok& beall = {}) {
      std::string kimenet;
      const futas_eredmeny f = memoriaban_futtat(be, kimenet, beall);
      EXPECT_EQ(f.kod, elso.kod) << "round " << kor << ", " << hogyan;
      EXPECT_EQ(f.uzenet, elso.uzenet) << "round " << kor << ", " << hogyan;
      EXPECT_EQ(kimenet, vart) << "round " << kor << ", " << hogyan;
    };
    for (const hash_kulcs& k : kulcsok) {
      const kulccsal most(k);
      egyezik("another key");
    }
    beallitasok beall;
    beall.index_kitero_korlat = 0;
    egyezik("every index filled under fresh keys", beall);
    beall.ujjlenyomat_bitjei = 0;
    egyezik("and every fingerprint the same", beall);
  }
  EXPECT_GT(sikeres, 600);
  EXPECT_GT(sikertelen, 25);
}

// A short key's word stands for its text: equal words exactly for equal keys (cells joined by
// ','), whatever bytes the cells hold, and a key past 8 bytes is hosszu_kulcs, which no short
// key's word is.
TEST(Kulcsok, ShortKeysAsWordsAreEqualExactlyWhenTheirTextIs) {
  const std::vector<cellak> kulcsok = {
      {""}, {"", ""}, {"", "", ""}, {std::string(1, '\0')}, {std::string(2, '\0')},
      {"a"}, {"a", ""}, {"", "a"}, {"ab"}, {"a", "b"}, {"a\x80"}, {"\xff\xff\xff\xff\xff\xff\xff"},
      {"1234567"}, {"12345678"}, {"1234567", ""}, {"123", "4567"}, {"1234", "567"},
      {"1", "2", "3", "4"}, {"12345678", ""}, {"123456789"}, {"1234", "5678"}, {"", "12345678"}};
  const auto szava = [](const cellak& c) {
    const std::vector<std::string_view> v(c.begin(), c.end());
    std::vector<std::size_t> poz(c.size());
    for (std::size_t i = 0; i < poz.size(); ++i) poz[i] = i;
    return rovid_kulcs(v, poz);
  };
  const auto szovege = [](const cellak& c) {
    std::string s;
    for (std::size_t i = 0; i < c.size(); ++i) s += (i > 0 ? "," : "") + c[i];
    return s;
  };
  for (const cellak& a : kulcsok) {
    const bool rovid = szovege(a).size() <= 8;
    EXPECT_EQ(szava(a) == hosszu_kulcs, !rovid) << szovege(a);
    if (!rovid) continue;
    for (const cellak& b : kulcsok) {
      if (szovege(b).size() > 8) continue;
      EXPECT_EQ(szava(a) == szava(b), szovege(a) == szovege(b)) << szovege(a) << " / " << szovege(b);
    }
  }
}

}  // namespace
