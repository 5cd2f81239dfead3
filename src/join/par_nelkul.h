#pragma once
// Steps that pair no row though both their sides have rows: often keys never meant as keys,
// or keys whose values are written in another form. Told as warnings; the join is the same.

#include <string>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/figyelmeztetes.h"
#include "alap/tabla.h"
#include "join/index.h"
#include "join/lanc.h"

/// The warning that the step joining the table `jobb_neve` pairs no row on the chain's columns
/// `kulcsok`, each named once.
std::string par_nelkuli_uzenet(const std::string& jobb_neve, const std::vector<std::string>& kulcsok);

/// Whether some left row of the step prepared as `terv` (its index built) finds a right row:
/// pieces of the left rows on the workers, each stopping at its first match.
bool van_par(const lanc& bal, const tabla& jobb, const join_terv& terv, const beallitasok& b);

/// Whether the step joining `bal` with `jobb` as `terv` (prepared, not yet joined) has keys
/// and rows on both sides, and pairs no row.
bool par_nelkuli_lepes(const lanc& bal, const tabla& jobb, const join_terv& terv,
                       const beallitasok& b);

/// Adds to `figy` the warning of such a step.
void par_nelkulit_figyel(const lanc& bal, const tabla& jobb, const join_terv& terv,
                         figyelmeztetesek& figy);

/// The same for an inner chain of `bejegyzesek` whose reduction left its steps rows that
/// pair nothing, or none at all: the reduction drops rows for later steps, so the step that
/// pairs nothing is found by growing the chain again without it, and is not told where that
/// grows large.
void szukitve_par_nelkulit_figyel(const std::vector<const tabla*>& bejegyzesek,
                                  const beallitasok& b, figyelmeztetesek& figy);
