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

constexpr std::uint32_t hosszu = 0xffffffffu;  // the length follows as a word of its own

}  // namespace

std::size_t rekord_fejet_ir(char* ki, std::uint64_t szam, std::uint64_t hossz) {
  std::memcpy(ki, &szam, 8);
  if (hossz < hosszu) {
    const auto h = static_cast<std::uint32_t>(hossz);
    std::memcpy(ki + 8, &h, 4);
    return rekord_feje;
  }
  std::memcpy(ki + 8, &hosszu, 4);
  std::memcpy(ki + 12, &hossz, 8);
  return rekord_feje + 8;
}

void rekordot_ir(ideiglenes_iro& w, std::uint64_t szam, std::string_view sor) {
  char fej[rekord_feje + 8];
  ideiglenesbe_ir(w, {fej, rekord_fejet_ir(fej, szam, sor.size())});
  ideiglenesbe_ir(w, sor);
}

bool rekordot_olvas(ideiglenes_olvaso& r, std::uint64_t& szam, std::string_view& sor) {
  std::string_view fej = ideiglenesbol_olvas(r, rekord_feje);
  if (fej.size() < rekord_feje) return false;
  std::uint32_t h;
  std::memcpy(&szam, fej.data(), 8);
  std::memcpy(&h, fej.data() + 8, 4);
  std::uint64_t hossz = h;
  if (h == hosszu) {
    fej = ideiglenesbol_olvas(r, 8);
    if (fej.size() < 8) return false;
    std::memcpy(&hossz, fej.data(), 8);
  }
  sor = ideiglenesbol_olvas(r, static_cast<std::size_t>(hossz));
  return sor.size() == hossz;
}

namespace {

// Reads [hol, hol + n) of the file into szoveg from byte `ide` on.
bool beolvas(const ideiglenes_fajl& f, std::uint64_t hol, std::size_t n, std::string& szoveg,
             std::size_t ide, int& hiba_oka) {
  szoveg.resize(ide + n);
  while (n > 0) {
    const ssize_t k = pread(*f.fd, szoveg.data() + ide, n, static_cast<off_t>(hol));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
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
  const std::uint64_t maradt = f.meret - hol;
  if (maradt == 0) return true;
  std::size_t n = static_cast<std::size_t>(std::min(maradt, std::max<std::uint64_t>(korlat, 64)));
  if (!beolvas(f, hol, n, szoveg, 0, hiba_oka)) return false;
  std::size_t p = 0;
  for (;;) {
    std::uint64_t szam = 0, hossz = 0;
    std::size_t fej = rekord_feje;
    if (szoveg.size() - p >= rekord_feje) {
      std::uint32_t h;
      std::memcpy(&szam, szoveg.data() + p, 8);
      std::memcpy(&h, szoveg.data() + p + 8, 4);
      hossz = h;
      if (h == hosszu) {
        fej += 8;
        if (szoveg.size() - p >= fej) std::memcpy(&hossz, szoveg.data() + p + 12, 8);
      }
    }
    const bool egesz = szoveg.size() - p >= fej && szoveg.size() - p - fej >= hossz;
    if (!egesz) {
      // The first record alone may be larger than the bound: it is read whole all the same.
      if (!kezdet.empty() || p != 0) break;
      const std::uint64_t kell =
          szoveg.size() >= fej ? fej + hossz : std::min<std::uint64_t>(maradt, rekord_feje + 8);
      if (!beolvas(f, hol + szoveg.size(), static_cast<std::size_t>(kell - szoveg.size()), szoveg,
                   szoveg.size(), hiba_oka))
        return false;
      continue;
    }
    kezdet.push_back(p + fej);
    szamok.push_back(szam);
    p += fej + static_cast<std::size_t>(hossz);
    if (p == szoveg.size() && hol + p == f.meret) break;
  }
  szoveg.resize(p);
  hol += p;
  return true;
}

bool sorrendben_fesul(const ideiglenes_fajl& sorrend,
                      const std::vector<std::vector<const ideiglenes_fajl*>>& futasai,
                      std::size_t puffer, const std::function<bool(std::string_view)>& sor,
                      int& hiba_oka) {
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
      for (futas& f : reszek[static_cast<unsigned char>(c)]) {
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
