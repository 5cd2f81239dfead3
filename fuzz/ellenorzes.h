#pragma once
// What the fuzz targets check with: a failed rule aborts naming its file and line, so that a
// crash report names the broken rule; and the shape every message of the tool has.

#include <cstdio>
#include <cstdlib>
#include <string>

inline void ellenoriz(bool feltetel, const char* fajl = __builtin_FILE(),
                      int sor = __builtin_LINE()) {
  if (feltetel) return;
  std::fprintf(stderr, "Nem teljesult: %s:%d\n", fajl, sor);
  std::abort();
}

/// One line, ending in "!", as every message of the tool.
inline bool uzenet_alaku(const std::string& u) {
  return !u.empty() && u.back() == '!' && u.find('\n') == std::string::npos;
}
