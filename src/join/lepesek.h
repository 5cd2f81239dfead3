#pragma once
// What the spilling join's stages share: the budget shared out, the run's state, a stage that
// rows pass through, a step's plan, rows gathered into a table, and the join of gathered left
// rows with an indexed right block by the step's kind, written in left-row order. How the
// stages are wired is the spilling join's (lemezen); the step cut into parts is reszelt's.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/ideiglenes.h"
#include "alap/kimenet.h"
#include "alap/tabla.h"
#include "join/index.h"
#include "join/lemezen.h"

namespace lemezen_reszletei {

inline constexpr std::uint64_t kib = 1024, mib = kib * kib;

inline std::uint64_t kozott(std::uint64_t x, std::uint64_t also, std::uint64_t felso) {
  return x < also ? also : x > felso ? felso : x;
}

/// What the memory is shared out as: the pieces a table is read and a chain's rows joined in,
/// the buffers of the spill files a stage writes or reads at once, and the result bytes a
/// worker's piece may grow to.
struct keretek {
  std::uint64_t osszes;
  std::uint64_t darab;
  std::uint64_t fajlokra;
  std::uint64_t munkara;
};

/// A right table held in memory costs about its text again in row starts, slots and groups.
inline std::uint64_t tartott_meret(std::uint64_t szoveg, std::uint64_t sorok) {
  return 2 * szoveg + 48 * sorok;
}

/// Rows gathered into a table of their own, each holding exactly its header's cells (as the
/// rows of every table the spilling join reads do).
inline void sort_gyujt(tabla& t, std::string_view sor) {
  t.sorok.kezdet.push_back(t.sorok.tar->size());
  t.sorok.tar->append(sor);
}

inline void gyujtest_zar(tabla& t) {
  if (!t.sorok.kezdet.empty()) t.sorok.legrovidebb = t.sorok.leghosszabb = t.oszlopok.size();
}

inline void gyujtest_urit(tabla& t) {
  t.sorok.tar->clear();
  t.sorok.kezdet.clear();
  t.sorok.legrovidebb = std::numeric_limits<std::size_t>::max();
  t.sorok.leghosszabb = 0;
}

/// The state that every stage of a run shares; the first failure of a spill file is kept.
struct futas {
  const beallitasok& b;
  const sor_iro& ir;
  const std::function<kimenet*()>& kimenetet_ad;
  keretek k;
  lemezen_meresek m;
  hibauzenet hiba;
  // Per step, where the steps that pair nothing are looked for (null elsewhere): what it met,
  // latott_bal_sor, latott_jobb_sor and latott_par.
  std::unique_ptr<std::atomic<std::uint8_t>[]> latott = nullptr;

  bool nyit(ideiglenes_fajl& f);
  bool rendben(const ideiglenes_iro& w);
  bool olvasva(int hiba_oka);
};

/// A stage that the chain's rows pass through in order, each row's text closed by '\n'.
struct fokozat {
  virtual ~fokozat() = default;
  virtual bool sor(std::string_view sor) = 0;
  virtual bool vege() = 0;
  /// The rows of a piece read from a table, in order.
  virtual bool darab(const tabla& d);
};

/// Hands each row of `bajtok`, whole rows closed by '\n', to `t`.
bool sorokra(std::string_view bajtok, fokozat& t);

/// Where a step's result goes: the rows of a step before the last to the next step, the last
/// step's bytes, written by the run's writer, into the output.
struct atadas {
  const sor_iro& ir;
  std::function<bool(std::string_view)> bajtok;
  fokozat& tovabb;
};

/// A row of a step before the last, as the next step reads it: its cells joined by ','.
extern const sor_iro koztes_iro;

/// A step of the chain: its right table, its two sides' headers alone, its pairs, its kind,
/// and the columns of its rows (a semi or anti join's are the left's).
struct folyo_lepes {
  std::size_t hanyadik = 0;  // the step's place in the chain, from 0
  const folyo_tabla* jobb;
  tabla bal_fej, jobb_fej;
  join_terv terv;
  join_fajta fajta = join_fajta::belso;
  std::vector<std::string> oszlopai;
};

std::vector<folyo_lepes> lepeseket_tervez(const std::vector<folyo_tabla>& tablak,
                                          join_fajta fajta);

inline constexpr std::uint8_t latott_bal_sor = 1, latott_jobb_sor = 2, latott_par = 4;

/// Marks in f.latott, where it is kept, that step `lp` met `mit`.
inline void latta(const futas& f, const folyo_lepes& lp, std::uint8_t mit) {
  if (f.latott) f.latott[lp.hanyadik].fetch_or(mit, std::memory_order_relaxed);
}

/// Where the steps that pair nothing are looked for and step `lp` has found no pair so far:
/// whether a row of `bal` finds a partner in the indexed block `r`, marked as latott_par.
void parokat_keres(const futas& f, const folyo_lepes& lp, const tabla& bal, const tabla& r,
                   const join_terv& terv);

/// Indexes the gathered right rows `r` on the step's pairs; their numbers are kept where the
/// kind marks the right rows a pair took.
void indexel(const folyo_lepes& lp, tabla& r, join_terv& terv, const futas& f);

/// What a join of left rows with a block marks beside writing its pairs: per left row of the
/// gathered table, whether it found a partner; per right row of the block, whether a left row
/// paired with it (both may be null). `parokat` false marks only, for a kind that writes no
/// pairs.
struct jelek {
  bool parokat = true;
  std::uint8_t* bal = nullptr;
  std::atomic<std::uint8_t>* jobb = nullptr;
};

/// Joins every row of the gathered table `bal` with the indexed right block `r`: each pair
/// written by `ir` in left-row order to `tovabb` (records under `szamok` where given), on the
/// workers a piece of left rows each; false when `tovabb` stopped it.
bool darabot_illeszt(const tabla& bal, const std::uint64_t* szamok, const tabla& r,
                     const join_terv& terv, const sor_iro& ir, const futas& f, jelek j,
                     const std::function<bool(std::string_view)>& tovabb);

/// The rows of the gathered table `bal` that the step's kind writes alone, in order: for a
/// left or full join those without a partner (`parja`), the right's cells missing; for a semi
/// join those with one, for an anti join those without, as they are. Written by `ir` to
/// `tovabb`, as records under `szamok` where given.
bool balokat_ir(const tabla& bal, const std::uint8_t* parja, const std::uint64_t* szamok,
                const folyo_lepes& lp, const sor_iro& ir, const futas& f,
                const std::function<bool(std::string_view)>& tovabb);

/// The rows of the right block `r` that no left row paired with (`parja`), in order, the
/// left's cells missing but at the paired positions, which take the right's: written by `ir`
/// to `tovabb`, as records under `szamok` where given.
bool jobbakat_ir(const tabla& r, const std::atomic<std::uint8_t>* parja,
                 const std::uint64_t* szamok, const folyo_lepes& lp, const join_terv& terv,
                 const sor_iro& ir, const futas& f,
                 const std::function<bool(std::string_view)>& tovabb);

/// The left or full join of the gathered table `bal` with the right block `r` held whole,
/// each left row's pairs or, without one, the row with the right's cells missing, in order,
/// marking the right rows paired: written by `ir` to `tovabb`.
bool bal_kulso_illeszt(const tabla& bal, const tabla& r, const folyo_lepes& lp,
                       const join_terv& terv, const sor_iro& ir, const futas& f,
                       std::atomic<std::uint8_t>* jobb_parja,
                       const std::function<bool(std::string_view)>& tovabb);

}  // namespace lemezen_reszletei
