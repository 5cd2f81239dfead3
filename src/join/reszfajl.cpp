// Records of the spill files, read one by one or a block at a time, and the merge of a
// step's parts led by the part of each left row.
#include "join/reszfajl.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "alap/haladas.h"

namespace {

// A number below 128 takes one byte, zero included, and a 64-bit one at most ten, which `p` must
// have room for. 300 becomes 0xAC 0x02: its low seven bits are 44, with the top bit set as more
// follows, then 2.
char* szamot_ir(char* p, std::uint64_t x) {
  while (x >= 0x80) {
    *p++ = static_cast<char>(0x80 | (x & 0x7f));
    x >>= 7;
  }
  *p++ = static_cast<char>(x);
  return p;
}

// A number from [p, vege): its bytes, 0 where they run past vege or past ten.
std::size_t szamot_bont(const char* p, const char* vege, std::uint64_t& x) {
  x = 0;
  for (std::size_t i = 0; i < 10 && p + i < vege; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    // Widened to 64 bits before the shift, which reaches 63 at the tenth byte. 0xAC 0x02 gives 44
    // + (2 << 7) = 300.
    x |= std::uint64_t{b & 0x7fu} << (7 * i);
    if ((b & 0x80) == 0) return i + 1;
  }
  return 0;
}

// A record's head from [p, vege): its bytes, 0 where it is not whole there.
std::size_t fejet_bont(const char* p, const char* vege, std::uint64_t& szam, std::uint64_t& hossz) {
  const std::size_t h = szamot_bont(p, vege, hossz);
  if (h == 0) return 0;
  const std::size_t sz = szamot_bont(p + h, vege, szam);
  return sz == 0 ? 0 : h + sz;
}

// The same decoding a byte at a time from a reader; false at the end of the file too, so the
// caller tells that from a failure by `r.hiba_oka`.
bool szamot_olvas(ideiglenes_olvaso& r, std::uint64_t& x) {
  x = 0;
  for (int i = 0; i < 10; ++i) {
    const std::string_view b = ideiglenesbol_olvas(r, 1);
    if (b.empty()) return false;
    const auto c = static_cast<unsigned char>(b[0]);
    x |= std::uint64_t{c & 0x7fu} << (7 * i);
    if ((c & 0x80) == 0) return true;
  }
  return false;
}

}  // namespace

std::size_t rekord_fejet_ir(char* ki, std::uint64_t szam, std::uint64_t hossz) {
  // The inner call writes the length and returns where the number goes: length 300 under number 5
  // makes the three bytes 0xAC 0x02 0x05.
  return static_cast<std::size_t>(szamot_ir(szamot_ir(ki, hossz), szam) - ki);
}

void rekordot_ir(ideiglenes_iro& w, std::uint64_t szam, std::string_view sor) {
  char fej[rekord_feje];
  ideiglenesbe_ir(w, {fej, rekord_fejet_ir(fej, szam, sor.size())});
  ideiglenesbe_ir(w, sor);
}

bool rekordot_olvas(ideiglenes_olvaso& r, std::uint64_t& szam, std::string_view& sor) {
  std::uint64_t hossz;
  if (!szamot_olvas(r, hossz) || !szamot_olvas(r, szam)) return false;
  sor = ideiglenesbol_olvas(r, static_cast<std::size_t>(hossz));
  // A shorter view means the file ended or failed inside the text.
  return sor.size() == hossz;
}

namespace {

// Reads [hol, hol + n) of the file into szoveg from byte `ide` on.
bool beolvas(const ideiglenes_fajl& f, std::uint64_t hol, std::size_t n, std::string& szoveg,
             std::size_t ide, int& hiba_oka) {
  szoveg.resize(ide + n);
  while (n > 0) {
    // `pread` takes its own position and leaves the descriptor's alone; it may return fewer bytes
    // than asked, hence the loop.
    const ssize_t k = pread(*f.fd, szoveg.data() + ide, n, static_cast<off_t>(hol));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      // Zero bytes means the file ended before the range did, and `errno` is not set then.
      hiba_oka = k < 0 ? errno : EIO;
      return false;
    }
    ide += static_cast<std::size_t>(k);
    hol += static_cast<std::uint64_t>(k);
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

}  // namespace

bool rekordokat_betolt(const ideiglenes_fajl& f, std::uint64_t& hol, std::uint64_t korlat,
                       std::string& szoveg, std::vector<std::uint64_t>& kezdet,
                       std::vector<std::uint64_t>& szamok, int& hiba_oka) {
  kezdet.clear();
  szamok.clear();
  szoveg.clear();
  // `hol` must not lie past the file's end, or this unsigned difference wraps.
  const std::uint64_t maradt = f.meret - hol;
  if (maradt == 0) return true;
  // At least 64 bytes, so that a whole head fits the first read unless the file ends sooner.
  std::size_t n = static_cast<std::size_t>(std::min(maradt, std::max<std::uint64_t>(korlat, 64)));
  if (!beolvas(f, hol, n, szoveg, 0, hiba_oka)) return false;
  std::size_t p = 0;
  for (;;) {
    std::uint64_t szam = 0, hossz = 0;
    const std::size_t fej =
        fejet_bont(szoveg.data() + p, szoveg.data() + szoveg.size(), szam, hossz);
    // Subtracting on the left keeps a huge `hossz` from overflowing a sum.
    const bool egesz = fej != 0 && szoveg.size() - p - fej >= hossz;
    if (!egesz) {
      // The first record alone may be larger than the bound: it is read whole all the same.
      if (!kezdet.empty() || p != 0) break;
      // With a bound of 64, a head of 3 bytes and a text of 300, `kell` is 303 and 239 more bytes
      // are read.
      const std::uint64_t kell =
          fej != 0 ? fej + hossz : std::min<std::uint64_t>(maradt, szoveg.size() + rekord_feje);
      if (kell <= szoveg.size()) {
        hiba_oka = EIO;  // a head that never ends: not a file of records
        return false;
      }
      if (!beolvas(f, hol + szoveg.size(), static_cast<std::size_t>(kell - szoveg.size()), szoveg,
                   szoveg.size(), hiba_oka))
        return false;
      continue;
    }
    // The start is the text's, past the head, so the next row's head lies between two texts.
    kezdet.push_back(p + fej);
    szamok.push_back(szam);
    p += fej + static_cast<std::size_t>(hossz);
    if (p == szoveg.size() && hol + p == f.meret) break;
  }
  // A record cut off at the end is dropped here and read again by the next call, as `hol` passes
  // whole records only.
  szoveg.resize(p);
  hol += p;
  return true;
}

bool sorrendben_fesul(const ideiglenes_fajl& sorrend,
                      const std::vector<std::vector<const ideiglenes_fajl*>>& futasai,
                      std::size_t puffer, const std::function<bool(std::string_view)>& sor,
                      int& hiba_oka) {
  // A file of results and its first record not yet handed on; `sor` holds only until the reader's
  // next read.
  struct futas {
    ideiglenes_olvaso r;
    std::uint64_t szam = 0;
    std::string_view sor;
    bool van = false;
  };
  std::vector<std::vector<futas>> reszek(futasai.size());
  for (std::size_t p = 0; p < futasai.size(); ++p) {
    reszek[p].resize(futasai[p].size());
    for (std::size_t i = 0; i < futasai[p].size(); ++i) {
      futas& f = reszek[p][i];
      ideiglenes_olvaso_nyit(f.r, *futasai[p][i], puffer, true);
      f.van = rekordot_olvas(f.r, f.szam, f.sor);
      if (f.r.hiba_oka != 0) {
        hiba_oka = f.r.hiba_oka;
        return false;
      }
    }
  }
  ideiglenes_olvaso s;
  ideiglenes_olvaso_nyit(s, sorrend, puffer, true);
  std::uint64_t bal = 0;
  for (std::string_view db; !(db = ideiglenesbol_olvas(s, puffer)).empty();) {
    for (const char c : db) {
      // Unsigned, as a part from 128 up would be a negative index where `char` is signed.
      for (futas& f : reszek[static_cast<unsigned char>(c)]) {
        // A row may have several records in a file, or none. With parts 1, 0, 1 and a part 1 file
        // numbered 0, 0, 2, row 0 hands on two records and row 2 one.
        for (; f.van && f.szam == bal; f.van = rekordot_olvas(f.r, f.szam, f.sor))
          if (!sor(f.sor)) return false;
        if (f.r.hiba_oka != 0) {
          hiba_oka = f.r.hiba_oka;
          return false;
        }
      }
      haladas_all(++bal);
    }
  }
  hiba_oka = s.hiba_oka;
  return hiba_oka == 0;
}
