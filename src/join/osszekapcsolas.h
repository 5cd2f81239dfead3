#pragma once
// The join run: finds the tables of the join list, drops from each entry the rows that take
// part in no result row, joins the entries from left to right and streams the last join, its
// columns ordered by name, into the writer behind the join list and every input table. It
// names what failed; the driver turns that into the run's outcome and prints it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "join/eredmeny.h"
#include "alap/beallitasok.h"
#include "alap/figyelmeztetes.h"
#include "alap/kimenet.h"
#include "alap/tabla.h"

/// The join run and the writing over tables already read: nothing when every byte is
/// written, else the message. The output is opened only once the run can no longer fail but
/// by a failing write, and the last join streams into it. `szukitve` false keeps every row of
/// every entry, as the run that the reduced one agrees with byte for byte. Where `figy` is
/// given, rows of another width than their header in the entries and steps that pair no
/// column are added to it. `beall`: the join's settings (for now only tests pass them; the
/// run's value is yet to be wired from the driver).
hibauzenet osszekapcsol(const std::vector<std::string>& join_lista,
                        const std::vector<tabla>& tablak, const kimenet_cel& cel,
                        bool szukitve = true, figyelmeztetesek* figy = nullptr,
                        const beallitasok& beall = {});
