// The profile's marks: the clock and the process's own accounting (getrusage) at each mark,
// kept in a list and printed at the end, so that marking costs no output in between.
#include "alap/profil.h"

#ifdef TABLAJOIN_PROFIL

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Holds running totals at one moment, not a phase's own cost: a phase is the difference between
// two neighbouring marks.
struct pont {
  std::string nev;
  double fal, felhasznalo, rendszer;
  long hibak;  // page faults, minor and major
};

// Built on first use; nothing locks it, so marks must not be made by two threads at once.
std::vector<pont>& pontok() {
  static std::vector<pont> p;
  return p;
}

std::vector<std::pair<std::string, std::uint64_t>>& meretek() {
  static std::vector<std::pair<std::string, std::uint64_t>> m;
  return m;
}

pont most(std::string nev) {
  // RUSAGE_SELF sums all threads of the process, so a parallel phase can show more user than wall
  // time.
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  // Seconds as a fraction: 2 s and 500000 us give 2.5.
  const auto mp = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  const double fal = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  return {std::move(nev), fal, mp(r.ru_utime), mp(r.ru_stime), r.ru_minflt + r.ru_majflt};
}

}  // namespace

// A `hanyadik` of 0 leaves the name bare; 2 appends " 2".
void profil_pont(const char* nev, std::size_t hanyadik) {
  std::string n = nev;
  if (hanyadik > 0) {
    n += ' ';
    n += std::to_string(hanyadik);
  }
  pontok().push_back(most(std::move(n)));
}

void profil_meret(const char* nev, std::uint64_t bajtok) {
  meretek().emplace_back(nev, bajtok);
}

void profil_kiir() {
  std::vector<pont>& p = pontok();
  // Without a mark the sizes are not printed either, and stay in their list.
  if (p.empty()) return;
  // The nameless closing mark gives the last phase its end: three phases make four marks, and the
  // loop stops one short.
  p.push_back(most(""));
  std::fprintf(stderr, "%-24s %9s %9s %9s %10s\n", "szakasz", "fal_s", "user_s", "sys_s", "laphiba");
  for (std::size_t i = 0; i + 1 < p.size(); ++i)
    std::fprintf(stderr, "%-24s %9.4f %9.4f %9.4f %10ld\n", p[i].nev.c_str(), p[i + 1].fal - p[i].fal,
                 p[i + 1].felhasznalo - p[i].felhasznalo, p[i + 1].rendszer - p[i].rendszer,
                 p[i + 1].hibak - p[i].hibak);
  std::fprintf(stderr, "%-24s %9.4f %9.4f %9.4f %10ld\n", "osszesen", p.back().fal - p[0].fal,
               p.back().felhasznalo - p[0].felhasznalo, p.back().rendszer - p[0].rendszer,
               p.back().hibak - p[0].hibak);
  for (const auto& [nev, bajtok] : meretek())
    std::fprintf(stderr, "%-24s %llu\n", nev.c_str(), static_cast<unsigned long long>(bajtok));
  // Emptied so that a later call reports only new marks.
  p.clear();
  meretek().clear();
}

#endif
