/*
 * Builds and reads the compact row store and cuts texts into views. sor_hozzaad appends a row's
 * bytes to the shared text and keeps the row starts, line numbers and cell-count bounds in step
 * with it. The views that darabol and tisztitott return hold no bytes, so the source text must
 * outlive them.
 */
#include "alap/tabla.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstring>

void nagy_lapokat_ker(const void* eleje, std::size_t hossz) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t lap = std::uintptr_t{2} << 20;
  // The start is rounded up and the end down to 2 MiB, so only whole huge pages inside the buffer
  // are advised. A 3 MiB buffer at address 1 MiB gets the range from 2 to 4 MiB.
  const auto tol = (reinterpret_cast<std::uintptr_t>(eleje) + lap - 1) & ~(lap - 1);
  const auto ig = (reinterpret_cast<std::uintptr_t>(eleje) + hossz) & ~(lap - 1);
  if (ig > tol) ::madvise(reinterpret_cast<void*>(tol), ig - tol, MADV_HUGEPAGE);
#else
  (void)eleje;
  (void)hossz;
#endif
}

std::uint64_t sor_helye(const sortar& s, std::size_t i) {
  if (!s.helyek.empty()) return s.helyek[i];
  return s.elso_sor == 0 ? 0 : s.elso_sor + i;
}

void sor_hozzaad(sortar& s, const std::vector<std::string_view>& cellak, std::uint64_t hely) {
  assert(!cellak.empty());
  std::string& t = *s.tar;
  if (hely != 0 || !s.helyek.empty()) {
    // The first row with a known line turns the table to one line per row.
    if (s.helyek.empty()) {
      // Filled aside because sor_helye reads s.helyek as soon as it is not empty.
      std::vector<std::uint64_t> helyek(s.kezdet.size());
      for (std::size_t i = 0; i < helyek.size(); ++i) helyek[i] = sor_helye(s, i);
      s.helyek = std::move(helyek);
    }
    s.helyek.push_back(hely);
  }
  // Taken before the cells are appended, while the text's size is still the new row's start.
  s.kezdet.push_back(t.size());
  for (std::size_t i = 0; i < cellak.size(); ++i) {
    assert(cellak[i].find_first_of(",\n") == std::string_view::npos);
    if (i > 0) t.push_back(',');
    t.append(cellak[i]);
  }
  t.push_back('\n');
  s.legrovidebb = std::min(s.legrovidebb, cellak.size());
  s.leghosszabb = std::max(s.leghosszabb, cellak.size());
}


std::vector<std::string> sor_cellai(const sortar& s, std::size_t i) {
  std::vector<std::string_view> cellak;
  sort_bont(s, i, cellak);
  return {cellak.begin(), cellak.end()};
}

std::vector<std::string_view> darabol(std::string_view szoveg, std::string_view hatarolo,
                                      int korlat) {
  assert(!hatarolo.empty());
  std::vector<std::string_view> darabok;
  if (szoveg.empty()) return darabok;
  // With limit 1 the loop never runs and the whole text is one piece; "a,b,c" with limit 2 gives
  // "a" and "b,c".
  if (korlat < 0) korlat = 1;
  std::size_t eleje = 0;
  int darabszam = 1;
  while (korlat == 0 || darabszam < korlat) {
    const std::size_t talalat = szoveg.find(hatarolo, eleje);
    if (talalat == std::string_view::npos) break;
    darabok.push_back(szoveg.substr(eleje, talalat - eleje));
    eleje = talalat + hatarolo.size();
    ++darabszam;
  }
  darabok.push_back(szoveg.substr(eleje));
  return darabok;
}

std::string_view tisztitott(std::string_view szoveg) {
  const std::size_t elso = szoveg.find_first_not_of(' ');
  if (elso == std::string_view::npos) return szoveg;
  const std::size_t utolso = szoveg.find_last_not_of(' ');
  return szoveg.substr(elso, utolso - elso + 1);
}

void tisztit(std::vector<std::string_view>& lista) {
  for (std::string_view& elem : lista) elem = tisztitott(elem);
}

std::string_view nev_magja(std::string_view nev) {
  nev = tisztitott(nev);
  // Trimmed again, as spaces may also stand behind the mark.
  if (nev.starts_with("\xef\xbb\xbf")) nev = tisztitott(nev.substr(3));
  return nev;
}
