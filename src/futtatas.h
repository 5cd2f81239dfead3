#pragma once
// The driver: checks the command line, reads the input, folds the join over the join list
// from left to right, orders the result's columns, writes the output and names the outcome
// in one message. It alone decides exit statuses and prints.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tabla.h"

struct futas_eredmeny {
  int kod;              // exit status: 0 done, 1 failed, 2 wrong command line
  std::string uzenet;   // the one message of the run, without a line break (the --help and
                        // --version texts aside)
  bool szoveg = false;  // the message is the product of the run: the --help or --version text
};

/// Where the output goes: the file at `utvonal`, or `*memoria` when that is set.
struct kimenet_cel {
  std::string utvonal;
  std::string* memoria = nullptr;
};

/// When the last step's rows are made on several threads: the left rows of a piece, and the
/// bytes a piece may grow to before the rest of it is left to the writing thread, so that a
/// left row with very many matches cannot make memory grow with the result. Variables so that
/// tests can send small inputs down that path.
inline std::size_t eredmeny_darab_sorai = 8192;
inline std::uint64_t eredmeny_darab_korlat = std::uint64_t{16} << 20;

/// The join run and the writing over tables already read. The output is opened only once
/// the run can no longer fail except by a failing write, and the last join streams into it.
futas_eredmeny osszekapcsol_es_ir(const std::vector<std::string>& join_lista,
                                  const std::vector<tabla>& tablak, const kimenet_cel& cel);

/// A whole run over a table file held in memory; the output bytes land in `kimenet`.
futas_eredmeny memoriaban_futtat(std::string bemenet, std::string& kimenet);

/// The program itself: prints the run's message and returns its exit status.
int futtat(int argc, char** argv);
