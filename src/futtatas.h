#pragma once
// The driver: acts on the command line read (parancssor), reads the input, hands the tables to
// the join run or the CSV run and names the outcome in one message. It alone decides exit
// statuses and prints.

#include <string>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/figyelmeztetes.h"
#include "alap/kimenet.h"
#include "alap/tabla.h"

struct futas_eredmeny {
  int kod;              // exit status: 0 done, 1 failed, 2 wrong command line
  std::string uzenet;   // the one message of the run, without a line break (the --help and
                        // --version texts aside)
  bool szoveg = false;  // the message is the product of the run: the --help or --version text
  bool olvaso_nelkul = false;  // the output's reader had gone: the run ends by SIGPIPE
};

/// The join run and the writing over tables already read, as the run's outcome; `figy` as
/// for osszekapcsol.
futas_eredmeny osszekapcsol_es_ir(const std::vector<std::string>& join_lista,
                                  const std::vector<tabla>& tablak, const kimenet_cel& cel,
                                  const beallitasok& b, figyelmeztetesek* figy = nullptr);

/// The most warnings a run shows; the rest are counted in one line.
inline constexpr std::size_t figyelmeztetesek_korlatja = 10;

/// A whole run over a table file held in memory; the output bytes land in `kimenet`.
futas_eredmeny memoriaban_futtat(std::string bemenet, std::string& kimenet,
                                 const beallitasok& b = {});

/// The program itself: prints the run's warnings and message and returns its exit status.
int futtat(int argc, char** argv);
