#pragma once
// The driver: checks the command line, reads the input, hands the tables to the join run and
// names the outcome in one message. It alone decides exit statuses and prints.

#include <string>
#include <vector>

#include "join/osszekapcsolas.h"
#include "alap/tabla.h"

struct futas_eredmeny {
  int kod;              // exit status: 0 done, 1 failed, 2 wrong command line
  std::string uzenet;   // the one message of the run, without a line break (the --help and
                        // --version texts aside)
  bool szoveg = false;  // the message is the product of the run: the --help or --version text
};

/// The join run and the writing over tables already read, as the run's outcome; `figy` and
/// `beall` as for osszekapcsol.
futas_eredmeny osszekapcsol_es_ir(const std::vector<std::string>& join_lista,
                                  const std::vector<tabla>& tablak, const kimenet_cel& cel,
                                  figyelmeztetesek* figy = nullptr, const beallitasok& beall = {});

/// The most warnings a run shows; the rest are counted in one line.
inline constexpr std::size_t figyelmeztetesek_korlatja = 10;

/// A whole run over a table file held in memory; the output bytes land in `kimenet`. `beall`
/// reaches the join only (see osszekapcsol).
futas_eredmeny memoriaban_futtat(std::string bemenet, std::string& kimenet,
                                 const beallitasok& beall = {});

/// The program itself: prints the run's message and returns its exit status.
int futtat(int argc, char** argv);
