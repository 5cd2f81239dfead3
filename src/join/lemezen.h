#pragma once
// The join of tables that need more memory than the run may use: each table read a piece at
// a time, each step's two sides cut by their key's hash into spill files, each pair of parts
// joined in memory by the index, and the parts' results merged back by their left rows'
// numbers, so that the rows come out in the order and with the bytes of the join in memory.
// Which tables there are and how their pieces are read is the caller's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/figyelmeztetes.h"
#include "alap/haladas.h"
#include "alap/kimenet.h"
#include "alap/tabla.h"
#include "join/eredmeny.h"
#include "join/oszloprend.h"

/// A table of the join list as the spilling join reads it.
struct folyo_tabla {
  std::string nev;
  std::vector<std::string> oszlopok;
  std::uint64_t meret = 0;  // its bytes, which size its parts; 0: not known
  // Hands the table's rows to `darab` a piece of about `darab_bajtjai` bytes at a time, in
  // order, each piece a table of these columns, until it returns false; the message of a
  // failed reading.
  std::function<hibauzenet(std::size_t darab_bajtjai,
                           const std::function<bool(const tabla&)>& darab)>
      olvas;
};

/// Writes one result row, its cells in join order, into a sink; called on several workers at
/// once, each with a sink of its own, so it keeps no state between calls.
using sor_iro = std::function<void(kimenet& k, const std::vector<std::string_view>& cellak)>;

/// What a spilling run did, for the benchmark and the tests.
struct lemezen_meresek {
  std::uint64_t kiirt_bajtok = 0;  // bytes written into spill files
  std::size_t reszek = 0;          // parts of all steps
  std::size_t blokkok = 0;         // pairs of parts whose right side was joined in blocks
  std::size_t memoriaban = 0;      // steps whose right table was held whole
};

/// The result's columns in join order: the first table's, then for each step of a kind other
/// than the semi and anti join its right table's that no pair took.
std::vector<std::string> lemezen_oszlopai(const std::vector<folyo_tabla>& tablak,
                                          join_fajta fajta);

/// Joins `tablak` from left to right by the kind b.fajta within b.memoria_keret bytes, spilling into files in
/// b.ideiglenes_mappa: every result row written by `ir`, in the order of the join in memory,
/// into the sink that `kimenetet_ad` opens when the first row is on its way (null: it could
/// not be opened, which ends the run). Where `figy` is given, the steps that pair no column
/// are added to it.
hibauzenet lemezen_osszekapcsol(const std::vector<folyo_tabla>& tablak, const beallitasok& b,
                                const sor_iro& ir, const std::function<kimenet*()>& kimenetet_ad,
                                figyelmeztetesek* figy, lemezen_meresek* meresek = nullptr);

/// The spilling join written through `iro` into `cel`: the output is opened when the first
/// row is on its way, or at the end, so that an input's error is named before the output's;
/// a failure abandons it, leaving the old output as it was.
template <eredmeny_iro Iro>
hibauzenet lemezen_osszekapcsol_es_ir(const std::vector<folyo_tabla>& tablak,
                                      const kimenet_cel& cel, const Iro& iro,
                                      const beallitasok& b, figyelmeztetesek* figy,
                                      lemezen_meresek* meresek = nullptr) {
  const std::vector<std::string> oszlopok = lemezen_oszlopai(tablak, b.fajta);
  const std::vector<std::size_t> sorrend = iras_sorrendje(oszlopok, b.oszlopok_nev_szerint);
  std::vector<std::string> nevek;
  for (const std::size_t j : sorrend) nevek.push_back(oszlopok[j]);
  // The header is made first, as whether rows follow it decides what the workers write.
  std::string fej;
  bool sorokkal;
  {
    kimenet fk;
    memoriaba_nyit(fk, fej);
    sorokkal = iro.fejet_ir(fk, nevek);
    kimenet_urit(fk);
  }
  kimenet k;
  bool nyitva = false;
  hibauzenet nyitas_hibaja;
  const auto nyit = [&]() -> kimenet* {
    if (!nyitva) {
      nyitva = true;
      if (cel.nyitas_elott) cel.nyitas_elott();
      if (cel.memoria != nullptr) {
        memoriaba_nyit(k, *cel.memoria);
      } else if ((nyitas_hibaja = kimenet_nyit(k, cel.utvonal, b))) {
        return nullptr;
      }
      iro.kezd(k);
      kimenet_tovabb(k, fej);
    }
    return nyitas_hibaja ? nullptr : &k;
  };
  // Every row holds a cell for each column, which ordering by name only reorders.
  const sor_iro ir = [&](kimenet& ki, const std::vector<std::string_view>& cellak) {
    if (sorokkal) iro.sort_ir(ki, sorrend.size(), [&](std::size_t i) { return cellak[sorrend[i]]; });
  };
  const hibauzenet h = lemezen_osszekapcsol(tablak, b, ir, nyit, figy, meresek);
  if (nyitas_hibaja) return nyitas_hibaja;
  if (h && !k.hibas) {
    if (nyitva) kimenet_elvet(k);
    return h;
  }
  if (nyit() == nullptr) return nyitas_hibaja;
  hibauzenet z = kimenet_zar(k);
  if (cel.olvaso_nelkul != nullptr) *cel.olvaso_nelkul = k.olvaso_nelkul;
  return z;
}
