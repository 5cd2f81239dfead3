/*
 * Checks a keyed SipHash in three steps: a start state is made from a key, each cell is absorbed
 * into it in turn, and a closing step gives 64 bits. The first test pins this to known outputs
 * with a key passed in directly. The second goes through the run's shared key, which a kulccsal
 * object must set before anything is hashed, and the last two compare drawn keys.
 */
#include "join/kulcsolt_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "segito.h"

namespace {

using segito::kulccsal;

// SipHash-1-3 of the cells of a key under the run's key, the way the keys unit takes them.
std::uint64_t futasi_hash(const std::vector<std::string>& c) {
  // The start state is read at each call, so the result follows the key in force at that moment.
  // The cells share one state and one closing step: {"a", "bc"} is absorbed in two calls, then
  // closed once.
  sip_allapot s = futasi_sip_kezdet;
  for (const std::string& x : c) s = sip_cella<1>(x, s);
  return sip_zar<3>(s);
}

TEST(KulcsoltHash, Sip24GivesTheReferenceVectors) {
  // The 64 outputs of the reference implementation's test, key 00 01 .. 0f, message
  // 00 01 .. (i - 1) for output i.
  constexpr std::uint64_t vart[64] = {
      0x726fdb47dd0e0e31ull, 0x74f839c593dc67fdull, 0x0d6c8009d9a94f5aull, 0x85676696d7fb7e2dull,
      0xcf2794e0277187b7ull, 0x18765564cd99a68dull, 0xcbc9466e58fee3ceull, 0xab0200f58b01d137ull,
      0x93f5f5799a932462ull, 0x9e0082df0ba9e4b0ull, 0x7a5dbbc594ddb9f3ull, 0xf4b32f46226bada7ull,
      0x751e8fbc860ee5fbull, 0x14ea5627c0843d90ull, 0xf723ca908e7af2eeull, 0xa129ca6149be45e5ull,
      0x3f2acc7f57c29bdbull, 0x699ae9f52cbe4794ull, 0x4bc1b3f0968dd39cull, 0xbb6dc91da77961bdull,
      0xbed65cf21aa2ee98ull, 0xd0f2cbb02e3b67c7ull, 0x93536795e3a33e88ull, 0xa80c038ccd5ccec8ull,
      0xb8ad50c6f649af94ull, 0xbce192de8a85b8eaull, 0x17d835b85bbb15f3ull, 0x2f2e6163076bcfadull,
      0xde4daaaca71dc9a5ull, 0xa6a2506687956571ull, 0xad87a3535c49ef28ull, 0x32d892fad841c342ull,
      0x7127512f72f27cceull, 0xa7f32346f95978e3ull, 0x12e0b01abb051238ull, 0x15e034d40fa197aeull,
      0x314dffbe0815a3b4ull, 0x027990f029623981ull, 0xcadcd4e59ef40c4dull, 0x9abfd8766a33735cull,
      0x0e3ea96b5304a7d0ull, 0xad0c42d6fc585992ull, 0x187306c89bc215a9ull, 0xd4a60abcf3792b95ull,
      0xf935451de4f21df2ull, 0xa9538f0419755787ull, 0xdb9acddff56ca510ull, 0xd06c98cd5c0975ebull,
      0xe612a3cb9ecba951ull, 0xc766e62cfcadaf96ull, 0xee64435a9752fe72ull, 0xa192d576b245165aull,
      0x0a8787bf8ecb74b2ull, 0x81b3e73d20b49b6full, 0x7fa8220ba3b2eceaull, 0x245731c13ca42499ull,
      0xb78dbfaf3a8d83bdull, 0xea1ad565322a1a0bull, 0x60e61c23a3795013ull, 0x6606d7e446282b93ull,
      0x6ca4ecb15c5f91e1ull, 0x9f626da15c9625f3ull, 0xe51b38608ef25f57ull, 0x958a324ceb064572ull,
  };
  hash_kulcs k;
  // The bytes are copied in memory order, so on a little-endian machine k0 becomes
  // 0x0706050403020100, the number the next test uses.
  std::memcpy(&k.k0, "\x00\x01\x02\x03\x04\x05\x06\x07", 8);
  std::memcpy(&k.k1, "\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 8);
  std::string uzenet;
  for (std::size_t i = 0; i < 64; ++i) {
    // Hashed before byte i is appended, so pass 0 takes the empty message and pass 63 takes 63
    // bytes. The template arguments are the rounds per block and the closing rounds: 2 and 4 here,
    // 1 and 3 in futasi_hash.
    EXPECT_EQ(sip_zar<4>(sip_cella<2>(uzenet, sip_kezd(k))), vart[i]) << "length " << i;
    uzenet += static_cast<char>(i);
  }
}

TEST(KulcsoltHash, FixingTheKeyReproducesEveryHash) {
  const std::vector<std::vector<std::string>> kulcsok = {{""}, {"123456"}, {"a", "bc"}, {std::string(300, 'x')}};
  const hash_kulcs a{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
  std::vector<std::uint64_t> elotte;
  {
    const kulccsal k(a);
    for (const auto& c : kulcsok) elotte.push_back(futasi_hash(c));
  }
  // A flip of one bit in either half of the key changes every hash.
  for (const hash_kulcs& b : {hash_kulcs{a.k0 ^ 1, a.k1}, hash_kulcs{a.k0, a.k1 ^ (1ull << 63)}}) {
    const kulccsal k(b);
    for (std::size_t i = 0; i < kulcsok.size(); ++i) EXPECT_NE(futasi_hash(kulcsok[i]), elotte[i]);
  }
  // The first key is set again after two others were in force: every hash must come back, so
  // nothing of those keys may linger.
  const kulccsal k(a);
  EXPECT_EQ(hash_kulcsa(), a);
  for (std::size_t i = 0; i < kulcsok.size(); ++i) EXPECT_EQ(futasi_hash(kulcsok[i]), elotte[i]);
}

TEST(KulcsoltHash, DrawnKeysDifferFromRunToRun) {
  const hash_kulcs a = hash_kulcsot_sorsol(), b = hash_kulcsot_sorsol();
  EXPECT_NE(a, b);
  EXPECT_NE(a, hash_kulcs{});
  EXPECT_NE(hash_kulcsa(), hash_kulcs{});
}

TEST(KulcsoltHash, AnotherKeyGivesAnotherHash) {
  const hash_kulcs a = hash_kulcsot_sorsol(), b = hash_kulcsot_sorsol();
  std::string c;
  // c grows after the body, so it holds n bytes at each check: none at 0, "012" at 3.
  for (std::size_t n = 0; n <= 40; ++n, c += static_cast<char>('0' + n % 10)) {
    const std::uint64_t ha = sip_zar<3>(sip_cella<1>(c, sip_kezd(a)));
    EXPECT_NE(ha, sip_zar<3>(sip_cella<1>(c, sip_kezd(b)))) << "length " << n;
  }
}

}  // namespace
