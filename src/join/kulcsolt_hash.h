#pragma once
// SipHash-1-3 and the run's key, drawn once per run: the hash of everything the hash-based
// structures hold, so that no one who writes the input knows which keys share a slot.
//
// A fixed hash lets a crafted input send every key into one slot and every insertion past all
// the keys before it. What a run writes never depends on the key; only its speed could.
//
// A key of several cells is hashed cell by cell into one running state. Each cell is absorbed
// as SipHash absorbs a whole message: its 8-byte words, then a last word with the bytes left
// over and the cell's length in the top byte, so a key of one cell of up to 254 bytes hashes
// exactly as SipHash-1-3 of that cell. A longer cell puts 255 in the top byte and then its
// length as a word of its own; read from the back, the words then give every cell's length,
// so keys whose cells differ only in where one ends and the next begins never meet (with the
// length modulo 256 alone, cells 256 bytes apart in length could). The keys unit (kulcsok)
// hashes through these steps.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

/// The 128-bit key of SipHash.
struct hash_kulcs {
  std::uint64_t k0 = 0, k1 = 0;
  bool operator==(const hash_kulcs&) const = default;
};

/// The running state of SipHash (v0..v3).
struct sip_allapot {
  std::uint64_t v0, v1, v2, v3;
};

/// A fresh key from the kernel's random source (getrandom, else /dev/urandom), else from the
/// clocks, the process id and the layout of the address space (see kulcsolt_hash.cpp).
hash_kulcs hash_kulcsot_sorsol();

/// The key of this run: drawn before main, or the one fixed last.
const hash_kulcs& hash_kulcsa();

/// Replaces the run's key, so that tests see the same hashes in every run. Only while no
/// hash-based structure is built: one built under the old key cannot be searched.
void hash_kulcsot_rogzit(const hash_kulcs& k);

inline std::uint64_t hash_le64(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

inline std::uint64_t hash_le32(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
  return w;
}

/// The n < 8 bytes at p as a little-endian word, with no copy of variable length (which would
/// be a call to the library): two loads of four that may overlap, or three single bytes.
inline std::uint64_t hash_maradek(const char* p, std::size_t n) {
  if (n >= 4) return hash_le32(p) | std::uint64_t{hash_le32(p + n - 4)} << (8 * (n - 4));
  if (n == 0) return 0;
  const auto bajt = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
  return bajt(0) | bajt(n / 2) << (8 * (n / 2)) | bajt(n - 1) << (8 * (n - 1));
}

inline void sip_kor(sip_allapot& s) {
  s.v0 += s.v1;
  s.v1 = std::rotl(s.v1, 13);
  s.v1 ^= s.v0;
  s.v0 = std::rotl(s.v0, 32);
  s.v2 += s.v3;
  s.v3 = std::rotl(s.v3, 16);
  s.v3 ^= s.v2;
  s.v0 += s.v3;
  s.v3 = std::rotl(s.v3, 21);
  s.v3 ^= s.v0;
  s.v2 += s.v1;
  s.v1 = std::rotl(s.v1, 17);
  s.v1 ^= s.v2;
  s.v2 = std::rotl(s.v2, 32);
}

inline sip_allapot sip_kezd(const hash_kulcs& k) {
  return {k.k0 ^ 0x736f6d6570736575ull, k.k1 ^ 0x646f72616e646f6dull, k.k0 ^ 0x6c7967656e657261ull,
          k.k1 ^ 0x7465646279746573ull};
}

template <int C>
inline void sip_szo(sip_allapot& s, std::uint64_t m) {
  s.v3 ^= m;
  for (int i = 0; i < C; ++i) sip_kor(s);
  s.v0 ^= m;
}

/// One cell into the state, with C rounds per word (see the top of this file).
template <int C>
inline sip_allapot sip_cella(std::string_view c, sip_allapot s) {
  const char* p = c.data();
  const std::size_t hossz = c.size();
  std::size_t n = hossz;
  for (; n >= 8; n -= 8, p += 8) sip_szo<C>(s, hash_le64(p));
  const std::uint64_t jel = hossz < 255 ? hossz : 255;
  sip_szo<C>(s, hash_maradek(p, n) | jel << 56);
  if (hossz >= 255) sip_szo<C>(s, hossz);
  return s;
}

template <int D>
inline std::uint64_t sip_zar(sip_allapot s) {
  s.v2 ^= 0xff;
  for (int i = 0; i < D; ++i) sip_kor(s);
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

/// The state SipHash starts from under the run's key; set with the key, read on every key.
extern sip_allapot futasi_sip_kezdet;
