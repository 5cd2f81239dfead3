// The column order by name, found over a tournament tree of the positions, and a row put in
// that order.
#include "join/oszloprend.h"

#include <bit>
#include <numeric>
#include <utility>

std::vector<std::size_t> rendez_sorrend(const std::vector<std::string>& oszlopok) {
  const std::size_t n = oszlopok.size();
  std::vector<std::size_t> sorrend(n);
  std::iota(sorrend.begin(), sorrend.end(), std::size_t{0});
  if (n < 2) return sorrend;
  // A tournament tree over the positions; each node holds the first position of its range
  // with the greatest name, so each pass of the selection sort costs log n comparisons.
  constexpr std::size_t ures = static_cast<std::size_t>(-1);
  const std::size_t levelek = std::bit_ceil(n);
  std::vector<std::size_t> fa(2 * levelek, ures);
  const auto gyoztes = [&](std::size_t elol, std::size_t hatul) {
    if (elol == ures) return hatul;
    if (hatul == ures) return elol;
    return oszlopok[sorrend[hatul]] > oszlopok[sorrend[elol]] ? hatul : elol;
  };
  const auto frissit = [&](std::size_t poz, std::size_t ertek) {
    std::size_t i = levelek + poz;
    fa[i] = ertek;
    for (i /= 2; i > 0; i /= 2) fa[i] = gyoztes(fa[2 * i], fa[2 * i + 1]);
  };
  for (std::size_t i = 0; i < n; ++i) fa[levelek + i] = i;
  for (std::size_t i = levelek - 1; i > 0; --i) fa[i] = gyoztes(fa[2 * i], fa[2 * i + 1]);
  for (std::size_t hatar = n - 1; hatar > 0; --hatar) {
    const std::size_t legnagyobb = fa[1];
    std::swap(sorrend[hatar], sorrend[legnagyobb]);
    frissit(hatar, ures);
    if (legnagyobb != hatar) frissit(legnagyobb, legnagyobb);
  }
  return sorrend;
}

void rendezett_sor(const std::vector<std::string_view>& cellak,
                   const std::vector<std::size_t>& sorrend, std::vector<std::string_view>& ki) {
  ki.resize(cellak.size());
  for (std::size_t j = 0; j < sorrend.size(); ++j) ki[j] = cellak[sorrend[j]];
  for (std::size_t j = sorrend.size(); j < cellak.size(); ++j) ki[j] = cellak[j];
}

std::vector<std::size_t> iras_sorrendje(const std::vector<std::string>& oszlopok,
                                        bool nev_szerint) {
  if (nev_szerint) return rendez_sorrend(oszlopok);
  std::vector<std::size_t> sorrend(oszlopok.size());
  std::iota(sorrend.begin(), sorrend.end(), std::size_t{0});
  return sorrend;
}
