#pragma once
// The CSV form of the command line, `tablajoin --csv [-o OUT] [-d CHAR] [--] FILE...`: its
// options, and a run over the files it names. Messages, exit statuses and the output's
// guarantees stay the driver's and the sink's.

#include <string>
#include <vector>

#include "alap/tabla.h"

struct csv_parancs {
  std::vector<std::string> fajlok;  // the join list, in order, as given
  std::string kimenet = "-";
  char hatarolo = 0;  // 0: each file's by its name, the output's by its own or the first file's
};

/// Three or more arguments, the first `--csv`: with two, both are the table file's paths.
bool csv_hivas(int argc, char** argv);

/// Reads the options and files behind `--csv`; the message of a usage error otherwise.
hibauzenet csv_parancsot_olvas(int argc, char** argv, csv_parancs& p);

/// The delimiter the output is written with.
char kimeneti_hatarolo(const csv_parancs& p);

/// Reads every file, then joins them and writes the result as CSV: nothing when every byte
/// is written, else the message.
hibauzenet csv_futtat(const csv_parancs& p);
