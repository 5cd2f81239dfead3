#pragma once
// The join run: finds the tables of the join list, drops from each entry the rows that take
// part in no result row, joins the entries from left to right, and hands the last join, its
// columns ordered by name, to the writer of the run's form. It names what failed; the driver
// turns that into the run's outcome and prints it.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/figyelmeztetes.h"
#include "alap/haladas.h"
#include "alap/kimenet.h"
#include "alap/profil.h"
#include "alap/tabla.h"
#include "join/eredmeny.h"

/// A run joined up to its last step, which is written as its rows are made.
struct osszekapcsolt {
  utolso_lepes u;
  std::vector<std::size_t> sorrend;   // the result's columns in written order
  std::vector<std::string> oszlopok;  // their names, in that order
  std::unique_ptr<tabla> koztes;      // a long chain turned into a table, which u.bal reads
};

/// Adds to `figy` (where given) that the step joining `bal` with `jobb` as `terv` pairs no
/// column, so joins every row with every row: often a misspelt column.
void szorzatot_figyel(const lanc& bal, const tabla& jobb, const join_terv& terv,
                      figyelmeztetesek* figy);

/// Everything of the run that can fail but the writing: nothing when `ki` holds the last
/// step, else the message. Every step is a join of the kind `b.fajta`. `b.szukitve` false
/// keeps every row of every entry, as the run that the reduced one agrees with byte for byte.
/// Where `figy` is given, rows of another width than their header in the entries and steps
/// that pair no column are added to it.
hibauzenet osszekapcsolast_tervez(const std::vector<std::string>& join_lista,
                                  const std::vector<tabla>& tablak, const beallitasok& b,
                                  figyelmeztetesek* figy, osszekapcsolt& ki);

/// The same over a join list already looked up: entry i joins `bejegyzesek[i]`, which several
/// entries may share.
hibauzenet osszekapcsolast_tervez(const std::vector<const tabla*>& bejegyzesek,
                                  const beallitasok& b, figyelmeztetesek* figy,
                                  osszekapcsolt& ki);

/// The writing of a run planned: the output is opened only now, once the run can no longer
/// fail but by a failing write; then `iro` writes what precedes the result and its header, and
/// the last join streams into it. Nothing when every byte is written, else the message.
template <eredmeny_iro Iro>
hibauzenet osszekapcsoltat_ir(const osszekapcsolt& o, const kimenet_cel& cel, const Iro& iro,
                              const beallitasok& b) {
  kimenet k;
  if (cel.nyitas_elott) cel.nyitas_elott();
  if (cel.memoria != nullptr) {
    memoriaba_nyit(k, *cel.memoria);
  } else if (hibauzenet h = kimenet_nyit(k, cel.utvonal, b)) {
    return h;
  }
  haladas_szakasz(szakasz::iras);
  iro.kezd(k);
  if (iro.fejet_ir(k, o.oszlopok)) {
    profil_pont("utolso lepes es iras");
    eredmenyt_ir(k, iro, o.u, o.sorrend, b);
  }
  hibauzenet h = kimenet_zar(k);
  if (cel.olvaso_nelkul != nullptr) *cel.olvaso_nelkul = k.olvaso_nelkul;
  return h;
}

/// The join run and the writing (see osszekapcsoltat_ir).
template <eredmeny_iro Iro>
hibauzenet osszekapcsol(const std::vector<std::string>& join_lista,
                        const std::vector<tabla>& tablak, const kimenet_cel& cel, const Iro& iro,
                        const beallitasok& b, figyelmeztetesek* figy = nullptr) {
  osszekapcsolt o;
  if (hibauzenet h = osszekapcsolast_tervez(join_lista, tablak, b, figy, o)) return h;
  return osszekapcsoltat_ir(o, cel, iro, b);
}

/// The same over a join list already looked up (see osszekapcsolast_tervez).
template <eredmeny_iro Iro>
hibauzenet osszekapcsol(const std::vector<const tabla*>& bejegyzesek, const kimenet_cel& cel,
                        const Iro& iro, const beallitasok& b, figyelmeztetesek* figy = nullptr) {
  osszekapcsolt o;
  if (hibauzenet h = osszekapcsolast_tervez(bejegyzesek, b, figy, o)) return h;
  return osszekapcsoltat_ir(o, cel, iro, b);
}
