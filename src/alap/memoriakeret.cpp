// The memory budget: SIZE read, the limits read from the system's files and getrlimit, and
// the default budget with its margins.
#include "alap/memoriakeret.h"

#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

constexpr std::uint64_t mib = std::uint64_t{1} << 20;

// A limit this large is no limit: cgroup v1 says "unlimited" by the largest count of pages,
// 2^63 - 1 rounded down to a page of whatever size.
constexpr std::uint64_t korlat_nelkul = std::uint64_t{1} << 62;

std::optional<std::string> fajlt_olvas(const std::string& ut) {
  std::ifstream f(ut, std::ios::binary);
  if (!f) return std::nullopt;
  std::string szoveg{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  if (f.bad()) return std::nullopt;
  return szoveg;
}

std::optional<std::uint64_t> szamot_olvas(std::string_view s) {
  std::uint64_t n = 0;
  const auto [veg, hiba] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (hiba != std::errc{} || veg == s.data()) return std::nullopt;
  return n;
}

// The value of a line "Nev:   12345 kB" of meminfo, in bytes.
std::optional<std::uint64_t> meminfo_erteke(std::string_view meminfo, std::string_view nev) {
  for (std::size_t eleje = 0; eleje < meminfo.size();) {
    std::size_t vege = meminfo.find('\n', eleje);
    if (vege == std::string_view::npos) vege = meminfo.size();
    std::string_view sor = meminfo.substr(eleje, vege - eleje);
    eleje = vege + 1;
    if (!sor.starts_with(nev) || sor.substr(nev.size(), 1) != ":") continue;
    sor.remove_prefix(nev.size() + 1);
    sor.remove_prefix(std::min(sor.find_first_not_of(' '), sor.size()));
    const std::optional<std::uint64_t> kb = szamot_olvas(sor);
    if (!kb || *kb > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
    return *kb * 1024;
  }
  return std::nullopt;
}

// MemTotal of meminfo, or where it does not tell the pages that sysconf counts.
std::uint64_t meminfo_fizikai(std::string_view meminfo) {
  if (const std::optional<std::uint64_t> n = meminfo_erteke(meminfo, "MemTotal")) return *n;
  const long lapok = ::sysconf(_SC_PHYS_PAGES);
  const long lapmeret = ::sysconf(_SC_PAGESIZE);
  if (lapok <= 0 || lapmeret <= 0) return 0;
  return static_cast<std::uint64_t>(lapok) * static_cast<std::uint64_t>(lapmeret);
}

// A cgroup's limit file: a number of bytes, or "max" (v2) or a huge number (v1) for none.
std::optional<std::uint64_t> cgroup_korlatja(const std::string& ut) {
  const std::optional<std::string> szoveg = fajlt_olvas(ut);
  if (!szoveg) return std::nullopt;
  const std::optional<std::uint64_t> n = szamot_olvas(*szoveg);
  if (!n || *n >= korlat_nelkul) return std::nullopt;
  return n;
}

void legkisebbet_tart(std::optional<std::uint64_t>& eddigi, std::optional<std::uint64_t> uj) {
  if (uj && (!eddigi || *uj < *eddigi)) eddigi = uj;
}

// The smallest limit of the cgroup `ut` under `hierarchia` and of its parents up to the root,
// whose limits bind it too. A parent outside what is mounted here (a container's host path)
// is simply not found.
std::optional<std::uint64_t> legkisebb_korlat(const std::string& hierarchia, std::string_view ut,
                                              const char* fajl) {
  std::optional<std::uint64_t> legkisebb;
  while (!ut.empty() && ut.back() == '/') ut.remove_suffix(1);
  for (;;) {
    legkisebbet_tart(legkisebb, cgroup_korlatja(hierarchia + std::string(ut) + "/" + fajl));
    const std::size_t per = ut.rfind('/');
    if (per == std::string_view::npos) break;
    ut = ut.substr(0, per);
  }
  return legkisebb;
}

bool memoria_vezerlo(std::string_view vezerlok) {
  for (std::size_t eleje = 0;;) {
    const std::size_t vesszo = vezerlok.find(',', eleje);
    if (vezerlok.substr(eleje, vesszo - eleje) == "memory") return true;
    if (vesszo == std::string_view::npos) return false;
    eleje = vesszo + 1;
  }
}

// The limit of this process's memory cgroup, v2 and v1 alike (a hybrid system lists both).
std::optional<std::uint64_t> cgroup_korlat(const std::string& gyoker) {
  const std::optional<std::string> sajat = fajlt_olvas(gyoker + "/proc/self/cgroup");
  if (!sajat) return std::nullopt;
  std::optional<std::uint64_t> legkisebb;
  const std::string_view szoveg = *sajat;
  for (std::size_t eleje = 0; eleje < szoveg.size();) {
    std::size_t vege = szoveg.find('\n', eleje);
    if (vege == std::string_view::npos) vege = szoveg.size();
    const std::string_view sor = szoveg.substr(eleje, vege - eleje);
    eleje = vege + 1;
    // "ID:CONTROLLERS:PATH"; the path may itself hold colons.
    const std::size_t k1 = sor.find(':');
    const std::size_t k2 = k1 == std::string_view::npos ? k1 : sor.find(':', k1 + 1);
    if (k2 == std::string_view::npos) continue;
    const std::string_view vezerlok = sor.substr(k1 + 1, k2 - k1 - 1);
    const std::string_view ut = sor.substr(k2 + 1);
    if (sor.substr(0, k1) == "0" && vezerlok.empty())
      legkisebbet_tart(legkisebb, legkisebb_korlat(gyoker + "/sys/fs/cgroup", ut, "memory.max"));
    else if (memoria_vezerlo(vezerlok))
      legkisebbet_tart(legkisebb, legkisebb_korlat(gyoker + "/sys/fs/cgroup/memory", ut,
                                                   "memory.limit_in_bytes"));
  }
  return legkisebb;
}

std::optional<std::uint64_t> rlimit_korlat(int eroforras) {
  struct rlimit r {};
  if (::getrlimit(eroforras, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(r.rlim_cur);
}

std::uint64_t kivon(std::uint64_t a, std::uint64_t b) {
  return a > b ? a - b : 0;
}

// What a limit on resident memory leaves for the run's data.
std::uint64_t rezidens_keret(std::uint64_t korlat) {
  return kivon(korlat, std::max(32 * mib, korlat / 20));
}

// What a limit on the address space leaves: reservations that are never touched count there,
// each thread's stack and the arenas'.
std::uint64_t cimteres_keret(std::uint64_t korlat, std::size_t szalak, std::size_t arenak) {
  // No run has a million threads; the bound only keeps the products from overflowing.
  const auto db = [](std::size_t n) { return std::min<std::uint64_t>(n, std::uint64_t{1} << 20); };
  const std::uint64_t tartalek = 64 * mib + db(szalak) * 8 * mib + db(arenak) * 64 * mib;
  return std::max(kivon(korlat, tartalek), korlat / 2);
}

}  // namespace

std::optional<std::uint64_t> meretet_olvas(std::string_view szoveg, std::uint64_t fizikai) {
  constexpr std::uint64_t legnagyobb = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t szam = 0;
  std::size_t i = 0;
  for (; i < szoveg.size() && szoveg[i] >= '0' && szoveg[i] <= '9'; ++i) {
    const auto jegy = static_cast<std::uint64_t>(szoveg[i] - '0');
    if (szam > (legnagyobb - jegy) / 10) return std::nullopt;
    szam = szam * 10 + jegy;
  }
  if (i == 0) return std::nullopt;
  const std::string_view utotag = szoveg.substr(i);
  std::uint64_t bajt = 0;
  if (utotag == "%") {
    if (szam > 100) return std::nullopt;
    // In two parts, so that no physical memory overflows the product.
    bajt = fizikai / 100 * szam + fizikai % 100 * szam / 100;
  } else {
    // "b" bytes, then the powers 1024^1 .. 1024^4 in either case: a pair of places each.
    constexpr std::string_view utotagok = "bkKmMgGtT";
    const std::size_t hely = utotag.empty()       ? 0
                             : utotag.size() == 1 ? utotagok.find(utotag[0])
                                                  : std::string_view::npos;
    if (hely == std::string_view::npos) return std::nullopt;
    const auto eltolas = static_cast<unsigned>((hely + 1) / 2 * 10);
    if (szam > legnagyobb >> eltolas) return std::nullopt;
    bajt = szam << eltolas;
  }
  if (bajt == 0) return std::nullopt;
  return bajt;
}

std::uint64_t fizikai_memoria(const std::string& gyoker) {
  return meminfo_fizikai(fajlt_olvas(gyoker + "/proc/meminfo").value_or(""));
}

memoriakorlatok fajlok_korlatai(const std::string& gyoker) {
  memoriakorlatok k;
  k.cgroup = cgroup_korlat(gyoker);
  const std::string meminfo = fajlt_olvas(gyoker + "/proc/meminfo").value_or("");
  k.elerheto = meminfo_erteke(meminfo, "MemAvailable");
  k.fizikai = meminfo_fizikai(meminfo);
  return k;
}

memoriakorlatok korlatokat_olvas(const std::string& gyoker) {
  memoriakorlatok k = fajlok_korlatai(gyoker);
  k.cim_ter = rlimit_korlat(RLIMIT_AS);
  k.adat = rlimit_korlat(RLIMIT_DATA);
  return k;
}

std::size_t arenak_szama(std::optional<std::uint64_t> cim_ter, std::size_t szalak) {
  const std::size_t legfeljebb = std::max<std::size_t>(szalak, 1);
  if (!cim_ter) return legfeljebb;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(*cim_ter / (512 * mib), 1, legfeljebb));
}

void arenakat_korlatoz(const memoriakorlatok& k, std::size_t szalak) {
#if defined(__GLIBC__)
  if (k.cim_ter) {
    const std::size_t arenak = std::min<std::size_t>(arenak_szama(k.cim_ter, szalak), 1 << 16);
    // Refused, the run still runs, only with more of the limit reserved.
    mallopt(M_ARENA_MAX, static_cast<int>(arenak));
  }
#else
  static_cast<void>(k);
  static_cast<void>(szalak);
#endif
}

std::uint64_t alap_memoriakeret(const memoriakorlatok& k, std::size_t szalak) {
  std::optional<std::uint64_t> keret;
  for (const std::optional<std::uint64_t>& l : {k.cgroup, k.elerheto})
    if (l) legkisebbet_tart(keret, rezidens_keret(*l));
  // Only the address space holds the arenas' reservations; the data limit counts what of them
  // is used, up to all of each thread's arena.
  if (k.cim_ter)
    legkisebbet_tart(keret, cimteres_keret(*k.cim_ter, szalak, arenak_szama(k.cim_ter, szalak)));
  if (k.adat) legkisebbet_tart(keret, cimteres_keret(*k.adat, szalak, szalak));
  if (!keret) {
    if (k.fizikai == 0) return 0;
    keret = rezidens_keret(k.fizikai);
  }
  return std::max(*keret, 16 * mib);
}

void szabadot_visszaad() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
