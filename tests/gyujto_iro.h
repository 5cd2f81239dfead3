#pragma once
// A writer of the join's result in no form at all, for the tests and the fuzz targets.

#include <string>
#include <vector>

#include "alap/kimenet.h"
#include "join/eredmeny.h"

// A writer of no form at all: what it is handed, one line a call, cells between '|', so that
// a test sees exactly the calls of the run.
struct gyujto_iro {
  void kezd(kimenet& k) const { nyersen_ir(k, "kezd\n"); }
  bool fejet_ir(kimenet& k, const std::vector<std::string>& nevek) const {
    nyersen_ir(k, "fej");
    for (const std::string& n : nevek) {
      nyersen_ir(k, "|");
      nyersen_ir(k, n);
    }
    nyersen_ir(k, "\n");
    return true;
  }
  template <class Cella>
  void sort_ir(kimenet& k, std::size_t db, Cella&& cella) const {
    nyersen_ir(k, "sor");
    for (std::size_t i = 0; i < db; ++i) {
      nyersen_ir(k, "|");
      nyersen_ir(k, cella(i));
    }
    nyersen_ir(k, "\n");
  }
};
static_assert(eredmeny_iro<gyujto_iro>);
