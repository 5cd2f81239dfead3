#pragma once
// The table file's writer: the join list, the tables and the result in the
// file's layout, every line break written as CR LF, into the output sink. What is read back
// is the reader's (tablafajl); where the bytes go and when the file is replaced, the sink's.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/kimenet.h"
#include "alap/tabla.h"

/// A text whose '\n' bytes are written as CR LF.
void szoveget_ir(kimenet& k, std::string_view szoveg);

/// The line break of the file: CR LF.
inline void sortores(kimenet& k) {
  nyersen_ir(k, "\r\n");
}

/// The line `join(...)` and the empty line after it.
void join_listat_ir(kimenet& k, const std::vector<std::string>& join_lista);

/// A table's header line: name, "(", the column names joined by ", ", ")".
void tablafejet_ir(kimenet& k, std::string_view nev, const std::vector<std::string>& oszlopok);

/// An input table: header, rows, and the empty line after it; a large table's rows are put
/// into their written form on the workers, b.iras_darab_sorai rows a piece.
void tablat_ir(kimenet& k, const tabla& t, const beallitasok& b);

/// The join list, every table and the result (left out when it has no columns), as the bytes
/// of a table file in memory.
std::string szovegbe_ir(const std::vector<std::string>& join_lista,
                        const std::vector<tabla>& tablak, const tabla& eredmeny);

/// The rows of a table, each closed by CR LF, put into their written form on the workers, a
/// piece of b.iras_darab_sorai rows at a time, where there are many.
void tabla_sorait_ir(kimenet& k, const tabla& t, const beallitasok& b);

/// The table "result" of the table file, left out when it has no columns: its header and its
/// rows, what the writers of a run's output share.
struct tablafajl_eredmeny_iro {
  bool fejet_ir(kimenet& k, const std::vector<std::string>& nevek) const;

  /// One row of db cells, cella(i) the i-th, joined by ','. Straight into the buffer where
  /// it fits there, which is nearly always.
  template <class Cella>
  void sort_ir(kimenet& k, std::size_t db, Cella&& cella) const {
    std::size_t hossz = db + 2;
    for (std::size_t i = 0; i < db; ++i) hossz += cella(i).size();
    if (hossz > kimenet_puffer) {
      for (std::size_t i = 0; i < db; ++i) {
        if (i > 0) nyersen_ir(k, ",");
        nyersen_ir(k, cella(i));
      }
      sortores(k);
      return;
    }
    char* const eleje = helyet_ad(k, hossz);
    char* p = eleje;
    for (std::size_t i = 0; i < db; ++i) {
      const std::string_view c = cella(i);
      std::memcpy(p, c.data(), c.size());
      p += c.size();
      *p++ = ',';
    }
    // The ',' behind the last cell becomes the line break.
    if (db > 0) --p;
    *p++ = '\r';
    *p++ = '\n';
    k.hossz += static_cast<std::size_t>(p - eleje);
  }
};

/// The writer of a run's result as the table file: the join list and every input table, then
/// the table "result".
struct tablafajl_iro : tablafajl_eredmeny_iro {
  const std::vector<std::string>& join_lista;
  const std::vector<tabla>& tablak;
  const beallitasok& b;

  tablafajl_iro(const std::vector<std::string>& j, const std::vector<tabla>& t,
                const beallitasok& be)
      : join_lista(j), tablak(t), b(be) {}
  void kezd(kimenet& k) const;
};
