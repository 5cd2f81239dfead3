// Micro-benchmarks of the reader, the join and the writer over generated tables in memory.
// They print figures only; none is a test.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "alap/szalak.h"
#include "futtatas.h"
#include "join/lancolas.h"
#include "join/muveletek.h"
#include "tablafajl/iro.h"
#include "tablafajl/olvaso.h"

namespace {

// A table file of W1's shape: A(id, x, y) and B(id, a, b), n rows each, every id in both,
// or of W2's shape when `ismetlodo`: A(k, x) and B(k, a) with keys drawn from n / 10 values.
std::string tablafajl(std::size_t n, bool ismetlodo) {
  std::mt19937_64 g(42);
  std::uniform_int_distribution<std::size_t> ertek(0, n);
  std::uniform_int_distribution<std::size_t> kulcs(0, std::max<std::size_t>(1, n / 10) - 1);
  const char* const fejek[2][2] = {{"A(id, x, y)", "B(id, a, b)"}, {"A(k, x)", "B(k, a)"}};
  std::string s = "join(A,B)\n";
  for (const char* fej : fejek[ismetlodo]) {
    s += std::string("\n") + fej + "\n";
    std::vector<std::size_t> id(n);
    std::iota(id.begin(), id.end(), std::size_t{1});
    std::shuffle(id.begin(), id.end(), g);
    for (std::size_t i = 0; i < n; ++i) {
      s += std::to_string(ismetlodo ? kulcs(g) : id[i]) + ',' + std::to_string(ertek(g));
      if (!ismetlodo) s += ',' + std::to_string(ertek(g));
      s += '\n';
    }
  }
  return s;
}

// The reader on st.range(1) threads (0: as many as the machine has), timed by the clock on the
// wall, as the workers' time is not this thread's. The text is copied for each read, as the
// reader takes it over, outside the timing.
void olvasas(benchmark::State& st) {
  const std::string be = tablafajl(static_cast<std::size_t>(st.range(0)), false);
  beallitasok b;
  b.szalak = static_cast<std::size_t>(st.range(1));
  for (auto _ : st) {
    st.PauseTiming();
    std::string szoveg = be;
    std::vector<std::string> lista;
    std::vector<tabla> tablak;
    st.ResumeTiming();
    benchmark::DoNotOptimize(szovegbol_beolvas(std::move(szoveg), lista, tablak, b));
    benchmark::DoNotOptimize(tablak.data());
    st.PauseTiming();
    tablak.clear();
    st.ResumeTiming();
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * be.size()));
}

void join_merese(benchmark::State& st, bool ismetlodo) {
  std::vector<std::string> lista;
  std::vector<tabla> tablak;
  szovegbol_beolvas(tablafajl(static_cast<std::size_t>(st.range(0)), ismetlodo), lista, tablak,
                    beallitasok{});
  std::size_t sorok = 0;
  for (auto _ : st) {
    join_eredmeny e = join(tablak[0], tablak[1]);
    sorok = sorok_szama(e.eredmeny.sorok);
    benchmark::DoNotOptimize(e);
  }
  st.counters["result_rows"] = static_cast<double>(sorok);
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * sorok));
}

void join_egy_egy(benchmark::State& st) { join_merese(st, false); }
void join_sok_sok(benchmark::State& st) { join_merese(st, true); }

// The index alone: pairs and the hash index over the right table.
void join_elokeszites(benchmark::State& st) {
  std::vector<std::string> lista;
  std::vector<tabla> tablak;
  szovegbol_beolvas(tablafajl(static_cast<std::size_t>(st.range(0)), false), lista, tablak,
                    beallitasok{});
  const lanc bal = lanc_tablabol(tablak[0]);
  for (auto _ : st) {
    join_terv terv;
    benchmark::DoNotOptimize(join_elokeszit(bal, tablak[1], terv, beallitasok{}));
    benchmark::DoNotOptimize(terv.sorrend.data());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void iras(benchmark::State& st) {
  std::vector<std::string> lista;
  std::vector<tabla> tablak;
  szovegbol_beolvas(tablafajl(static_cast<std::size_t>(st.range(0)), false), lista, tablak,
                    beallitasok{});
  const tabla ures;
  std::size_t bajtok = 0;
  for (auto _ : st) {
    const std::string ki = szovegbe_ir(lista, tablak, ures);
    bajtok = ki.size();
    benchmark::DoNotOptimize(ki.data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * bajtok));
}

// A whole run in memory: reading, the join streamed into the writer, the ordered result.
void egesz_futas(benchmark::State& st, bool ismetlodo) {
  const std::string be = tablafajl(static_cast<std::size_t>(st.range(0)), ismetlodo);
  std::size_t bajtok = 0;
  for (auto _ : st) {
    std::string ki;
    benchmark::DoNotOptimize(memoriaban_futtat(be, ki));
    bajtok = ki.size();
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * bajtok));
}

void futas_egy_egy(benchmark::State& st) { egesz_futas(st, false); }
void futas_sok_sok(benchmark::State& st) { egesz_futas(st, true); }

}  // namespace

BENCHMARK(olvasas)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {1, 2}})
    ->ArgNames({"n", "szalak"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(join_elokeszites)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(join_egy_egy)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(join_sok_sok)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(iras)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(futas_egy_egy)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(futas_sok_sok)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
