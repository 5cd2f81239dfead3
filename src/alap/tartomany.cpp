// Cutting a text into ranges: fixed lengths, or lengths run on to a line's end.
#include "alap/tartomany.h"

#include <algorithm>
#include <cstring>

std::vector<szelet> szeletekre_vag(std::size_t eleje, std::size_t n, std::size_t darab_bajtjai) {
  std::vector<szelet> szeletek;
  if (eleje >= n) return szeletek;
  // At least 1 here, so the loop advances. For 10 bytes, a wish of 2 gives five ranges, but 3
  // gives a single one.
  const std::size_t hossz = tartomany_hossza(n - eleje, darab_bajtjai);
  for (std::size_t p = eleje; p < n; p += hossz) szeletek.push_back({p, std::min(n, p + hossz)});
  return szeletek;
}

std::vector<szelet> sorkezdeteken_vag(std::string_view s, std::size_t darab_bajtjai) {
  std::vector<szelet> szeletek;
  const char* const b = s.data();
  const std::size_t n = s.size();
  const std::size_t hossz = tartomany_hossza(n, darab_bajtjai);
  for (std::size_t eleje = 0; eleje < n;) {
    std::size_t vege = n;
    if (n - eleje > hossz) {
      // The search starts at the range's last byte, so a line ending exactly there is not run on
      // into the next. With no '\n' left, the range takes the rest.
      const std::size_t tol = eleje + hossz - 1;
      if (const void* lf = std::memchr(b + tol, '\n', n - tol))
        vege = static_cast<std::size_t>(static_cast<const char*>(lf) - b) + 1;
    }
    szeletek.push_back({eleje, vege});
    eleje = vege;
  }
  return szeletek;
}

std::size_t sortorest_zar(std::string& s, std::size_t eleje) {
  // The size test comes first, as back() needs a non-empty text.
  if (s.size() <= eleje || s.back() == '\n') return std::string::npos;
  s.push_back('\n');
  return s.size() - 1;
}
