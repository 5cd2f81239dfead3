#pragma once
// What the spilling join's tests and its fuzzing share: a table in memory handed out a piece
// at a time, as a file read in pieces is, and the two runs whose bytes must agree.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gyujto_iro.h"
#include "join/lemezen.h"
#include "join/osszekapcsolas.h"

namespace lemezen_segito {

/// `t` handed out `darab_sorai` rows a piece (after its header alone), as a file read a
/// piece at a time; `meret` is the size the join is told it has. `t` must outlive it.
inline folyo_tabla folyova(const tabla& t, std::size_t darab_sorai, std::uint64_t meret) {
  folyo_tabla f;
  f.nev = t.nev;
  f.oszlopok = t.oszlopok;
  f.meret = meret;
  f.olvas = [&t, darab_sorai](std::size_t, const std::function<bool(const tabla&)>& darab) {
    tabla d;
    d.nev = t.nev;
    d.oszlopok = t.oszlopok;
    if (!darab(d)) return hibauzenet{};
    std::vector<std::string> cellak;
    std::vector<std::string_view> nezet;
    for (std::size_t i = 0; i < sorok_szama(t.sorok);) {
      d.sorok = sortar{};
      for (std::size_t j = 0; j < darab_sorai && i < sorok_szama(t.sorok); ++j, ++i) {
        cellak = sor_cellai(t.sorok, i);
        nezet.assign(cellak.begin(), cellak.end());
        sor_hozzaad(d.sorok, nezet);
      }
      if (!darab(d)) break;
    }
    return hibauzenet{};
  };
  return f;
}

struct kimenetel {
  hibauzenet uzenet;
  std::string bajtok;
};

/// The join of every table of `tablak` in order, of the kind `fajta`, in memory.
inline kimenetel memoriaban(const std::vector<tabla>& tablak,
                            join_fajta fajta = join_fajta::belso) {
  kimenetel k;
  kimenet_cel cel;
  cel.memoria = &k.bajtok;
  std::vector<std::string> lista;
  for (const tabla& t : tablak) lista.push_back(t.nev);
  beallitasok b;
  b.fajta = fajta;
  k.uzenet = osszekapcsol(lista, tablak, cel, gyujto_iro{}, b);
  return k;
}

/// The same join spilling under `b`.
inline kimenetel lemezen(const std::vector<folyo_tabla>& folyok, const beallitasok& b,
                         lemezen_meresek* m = nullptr) {
  kimenetel k;
  kimenet_cel cel;
  cel.memoria = &k.bajtok;
  k.uzenet = lemezen_osszekapcsol_es_ir(folyok, cel, gyujto_iro{}, b, nullptr, m);
  return k;
}

}  // namespace lemezen_segito
