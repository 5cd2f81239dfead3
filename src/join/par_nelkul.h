#pragma once
// Steps that pair no row though both their sides have rows: often keys never meant as keys,
// or keys whose values are written in another form. Told as warnings; the join is the same.

#include <vector>

#include "alap/beallitasok.h"
#include "alap/figyelmeztetes.h"
#include "alap/tabla.h"
#include "join/index.h"
#include "join/lanc.h"

/// Adds to `figy` (where given) that the step joining `bal` with `jobb` as `terv` (prepared,
/// not yet joined) has keys and rows on both sides and pairs no row; whether it did.
bool par_nelkulit_figyel(const lanc& bal, const tabla& jobb, const join_terv& terv,
                         const beallitasok& b, figyelmeztetesek* figy);

/// The same for an inner chain of `bejegyzesek` that the reduction left without a row, where
/// no step sees a row to pair: the first step that pairs nothing, found by growing the chain
/// again without the reduction, given up where that grows large.
void szukitve_par_nelkulit_figyel(const std::vector<const tabla*>& bejegyzesek,
                                  const beallitasok& b, figyelmeztetesek* figy);
