#pragma once
// The CSV run: the files named on the command line read as tables named by their paths, what
// their headers may not mean told as warnings, and the join's result written as CSV. Reading
// the command line is the driver's; messages, exit statuses and the output's guarantees stay
// the driver's and the sink's.

#include <optional>
#include <string>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/figyelmeztetes.h"
#include "alap/kimenet.h"
#include "alap/tabla.h"
#include "join/kulcsvalasztas.h"

/// The CSV files of a run, how they are read and how they are joined.
struct csv_bemenetek {
  std::vector<std::string> fajlok;  // the join list, in order, as given
  char hatarolo = 0;  // 0: each file's by its name, the output's by its own or the first file's
  join_fajta fajta = join_fajta::belso;  // the kind of every step
  // The keys chosen: one list for every step, or one per step; none: every equally named
  // column, as in the table file.
  std::vector<kulcslista> kulcsok;
  bool bemeneti_sorrend = false;     // the result's columns as the join made them, not by name
  std::optional<std::string> hianyzo;  // the text written for a missing cell; none: empty
};

/// The delimiter the output at `kimenet` is written with.
char kimeneti_hatarolo(const csv_bemenetek& be, const std::string& kimenet);

/// Adds to `figy` what the headers of `tablak` (read with `hatarolo`, 0 as in csv_bemenetek)
/// may not mean, in the order met: a header of one field that holds a tab, a semicolon or a
/// '|' (the delimiter is probably another), a column name with a space or a byte-order mark at
/// its edge, and names of two files that differ only by the case of ASCII letters and by
/// spaces or a byte-order mark at their edges (meant as a key, they pair nothing), once per
/// pair of names; the last only where `kulcsnevek`, the keys being the equally named columns.
void csv_fejleceket_figyel(const std::vector<tabla>& tablak, char hatarolo,
                           figyelmeztetesek& figy, bool kulcsnevek = true);

/// Reads every file, then joins them, by the kind be.fajta in place of b's, and writes the
/// result as CSV into `cel` (its delimiter chosen here): nothing when every byte is written,
/// else the message. Where `figy` is given, the headers' warnings and the join's are added to
/// it.
hibauzenet csv_futtat(const csv_bemenetek& be, const kimenet_cel& cel, const beallitasok& b,
                      figyelmeztetesek* figy = nullptr);
