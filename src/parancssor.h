#pragma once
// The command line: both forms read into one value, what to read and how, where to write, how
// much memory the run may hold and where it spills, a usage text or the version asked for, or
// the message of a wrong call. Nothing is opened here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "alap/tabla.h"
#include "csv/futtatas.h"

enum class parancs_fajta {
  tablafajl,  // `tablajoin IN OUT`
  csv,        // `tablajoin --csv [OPTION]... [--] FILE...`
  szoveg,     // --help, -h or --version: the text is the product of the run
  hibas,      // a wrong call, status 2
};

/// What a command line asks for.
struct parancs {
  parancs_fajta fajta = parancs_fajta::hibas;
  std::string bemenet;   // tablafajl: the table file
  csv_bemenetek csv;     // csv: the files in order, and their delimiter
  std::string kimenet;   // tablafajl and csv: the output path ("-": standard output)
  std::string uzenet;    // szoveg: the text; hibas: the message
  std::optional<std::uint64_t> memoria_keret;   // -S, else TABLAJOIN_MEMORIA; none: the default
  std::optional<std::string> ideiglenes_mappa;  // -T, else TMPDIR; none: the default
  std::optional<std::size_t> szalak;  // --parallel, else TABLAJOIN_SZALAK; none: the default
  // hibas, of the CSV form: its output as far as the command line named it ("-" unless -o
  // did), which decides where the message goes.
  std::optional<std::string> hibas_kimenete;
};

/// Reads the arguments behind the program's name, argv[1] to argv[argc - 1]. An option counts
/// only as the single argument, and with two arguments both are the table file's paths, even
/// `--csv`.
parancs parancssort_olvas(int argc, const char* const* argv);

/// Fills in what the command line left unset from the environment's values, each null or empty
/// for unset: the memory budget from `memoria` (TABLAJOIN_MEMORIA, a SIZE as for -S) and the
/// temporary folder from `mappa` (TMPDIR). The message of a SIZE that is wrong; a budget given
/// by -S leaves `memoria` unread.
hibauzenet kornyezetbol_kiegeszit(parancs& p, const char* memoria, const char* mappa);
