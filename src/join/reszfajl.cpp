// Records of the spill files and their merge by a heap of the files' next numbers.
#include "join/reszfajl.h"

#include <algorithm>
#include <cstring>
#include <string>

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

bool osszefesul(const std::vector<const ideiglenes_fajl*>& fajlok, std::size_t puffer,
                const std::function<bool(std::string_view)>& sor, int& hiba_oka) {
  struct fej {
    ideiglenes_olvaso r;
    std::uint64_t szam = 0;
    std::string_view sor;
  };
  std::vector<fej> fejek(fajlok.size());
  std::vector<std::size_t> kupac;  // the files with a record left, the least number on top
  for (std::size_t i = 0; i < fajlok.size(); ++i) {
    ideiglenes_olvaso_nyit(fejek[i].r, *fajlok[i], puffer);
    if (rekordot_olvas(fejek[i].r, fejek[i].szam, fejek[i].sor)) kupac.push_back(i);
    if (fejek[i].r.hiba_oka != 0) {
      hiba_oka = fejek[i].r.hiba_oka;
      return false;
    }
  }
  // std::*_heap keeps the greatest on top: "greater" is the later record.
  const auto kesobbi = [&](std::size_t a, std::size_t b) {
    return fejek[a].szam != fejek[b].szam ? fejek[a].szam > fejek[b].szam : a > b;
  };
  std::make_heap(kupac.begin(), kupac.end(), kesobbi);
  while (!kupac.empty()) {
    std::pop_heap(kupac.begin(), kupac.end(), kesobbi);
    fej& f = fejek[kupac.back()];
    if (!sor(f.sor)) return false;
    if (rekordot_olvas(f.r, f.szam, f.sor)) {
      std::push_heap(kupac.begin(), kupac.end(), kesobbi);
    } else {
      kupac.pop_back();
    }
    if (f.r.hiba_oka != 0) {
      hiba_oka = f.r.hiba_oka;
      return false;
    }
  }
  return true;
}
