#pragma once
// The relational operations: the natural join of two tables (`join`) and the ordering of a
// table's columns by name (`rendez`). Each comes in two layers: a prepared form that hands
// out result rows one by one (so the last join can stream into the writer) and the plain
// function over whole tables built on it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tabla.h"

/// A row that ends before a position that has to be read.
struct rovid_sor {
  bool bal;         // the row is in the left operand (else in the right one)
  std::size_t sor;  // its number there
  bool operator==(const rovid_sor&) const = default;
};

/// The most rows a table taking part in a join may hold: the index, its groups and the chains
/// name rows by 32-bit numbers. A variable only so that tests can reach the limit.
inline std::size_t sorszam_korlat = std::numeric_limits<std::uint32_t>::max();

/// Why a join cannot be made; converts to true when it cannot.
struct join_akadaly {
  std::optional<rovid_sor> rovid;        // a row ends before a position that has to be read
  const tabla* tul_sok_soros = nullptr;  // a table of an operand with too many rows
  explicit operator bool() const { return rovid.has_value() || tul_sok_soros != nullptr; }
};

/// The left operand of a join: one table, or the join of several tables so far. A chain's
/// rows are kept as one row number per table rather than as copies of cells, so a chain of
/// joins holds a few bytes per result row instead of its text.
struct lanc {
  std::vector<const tabla*> tablak;         // in join order
  std::vector<std::vector<char>> parban;    // per table after the first: positions taken by a pair
  // tablak.size() row numbers per row; for one table may be empty: row i is the table's row i
  std::vector<std::uint32_t> sorszamok;
  std::size_t sorok = 0;
  std::vector<std::string> oszlopok;
  std::size_t legrovidebb = std::numeric_limits<std::size_t>::max();  // at most the fewest cells
  bool bemeneti = true;  // its first table is an input table, not a join result
};

/// A table as the left operand of a join.
lanc lanc_tablabol(const tabla& t, bool bemeneti = true);

/// The rows `sorai` of an input table, ascending, as the left operand of a join.
lanc lanc_soraibol(const tabla& t, std::vector<std::uint32_t> sorai);

/// The chain's rows as a table of their own, for a chain grown so long that assembling its
/// rows from all its tables would cost more than their text.
tabla lancot_tablava(const lanc& l);

/// The cells of row `sor`: those of its first table's row, then for every later table the
/// cells of its row that a pair did not take.
void lanc_cellai(const lanc& l, std::size_t sor, std::vector<std::string_view>& cellak);

/// Where a row came from: its input line (0: not known) and the input table that holds the
/// line, where that is known (a chain turned into a table keeps only the lines).
struct sor_forrasa {
  std::uint64_t sor = 0;
  const tabla* tablaja = nullptr;
};

/// The source of row `sor`: a table row shorter than its header (the likely cause of a short
/// row), else the first table's row.
sor_forrasa lanc_sor_forrasa(const lanc& l, std::size_t sor);

/// A join of two tables, ready to hand out its result rows.
struct join_terv {
  std::vector<std::string> oszlopok;             // the result's columns
  std::vector<std::size_t> bal_poz, jobb_poz;    // the pairs, in the right table's column order
  std::vector<char> jobb_parban;                 // per right position: taken by a pair
  std::size_t bal_kell = 0, jobb_kell = 0;       // cells a row needs to hold every paired position
  // The right rows that hold every paired position, grouped by their paired cells; group g
  // is sorrend[csoport_eleje[g]] .. sorrend[csoport_eleje[g + 1] - 1], in right-row order.
  std::vector<std::uint32_t> csoport_eleje;
  std::vector<std::uint32_t> sorrend;
  std::vector<std::uint64_t> rekeszek;  // hash slots: group + 1 below, hash bits above; 0 = free
  // Set by sorrend_helyekre: sorrend holds each right row's start in the text instead of
  // its number.
  bool sorrend_helyekkel = false;
};

/// Whether position p of a right row is taken by a pair (`parban` as join_terv::jobb_parban).
inline bool parban_all(const std::vector<char>& parban, std::size_t p) {
  return p < parban.size() && parban[p] != 0;
}

/// Where right row `ertek` of sorrend starts in the text (see join_terv::sorrend_helyekkel).
inline const char* jobb_sor_eleje(const tabla& jobb, const join_terv& terv, std::uint32_t ertek) {
  return terv.sorrend_helyekkel ? jobb.sorok.tar->data() + ertek : sor_eleje(jobb.sorok, ertek);
}

/// The bits of a key's hash kept beside its group in a slot (of the upper 32), whose match
/// sends a key to the comparison with the group's key; a variable so that tests can make
/// every key's fingerprint the same.
inline std::uint64_t ujjlenyomat_bitjei = ~std::uint64_t{0xffffffff};

/// Finds the columns and pairs of join(bal, jobb) and indexes the right table. Fails on the
/// first table of bal, then jobb, with more than sorszam_korlat rows; else on the first row,
/// in the order of a nested scan over both tables, that ends before a paired position the
/// scan reaches.
join_akadaly join_elokeszit(const lanc& bal, const tabla& jobb, join_terv& terv);

/// The table of join(bal, jobb) with more rows than sorszam_korlat, or null.
const tabla* tul_sok_soros_tabla(const lanc& bal, const tabla& jobb);

/// The first half of join_elokeszit: the columns and pairs of join(bal, jobb), no index.
void join_parokat_keres(const lanc& bal, const tabla& jobb, join_terv& terv);

/// The second half without the search for short rows: indexes the right rows `sorai`
/// (ascending; every row when null) on the pairs of `terv`. A row too short for a paired
/// position is left out, so it matches nothing; for tables where no row can be that short.
void join_indexel(const tabla& jobb, join_terv& terv, const std::vector<std::uint32_t>* sorai);

/// Called for each left row with matches, in left-row order, with its cells and its matching
/// right rows in right-row order; returning false stops the join.
using join_kiado = std::function<bool(std::size_t bal_sor, std::span<const std::uint32_t> jobb_sorok,
                                      const std::vector<std::string_view>& bal_cellak)>;

/// Hands out the matches of a join prepared by join_elokeszit for the same two tables, for the
/// left rows [eleje, vege) (vege beyond the rows: to the last one).
void join_bejar(const lanc& bal, const tabla& jobb, const join_terv& terv,
                const join_kiado& kiad, std::size_t eleje = 0,
                std::size_t vege = std::numeric_limits<std::size_t>::max());

/// For a join whose right rows are handed out to be read, never named by their numbers (the
/// last join of a run, once no failure can be left to report): puts each right row's start
/// in the text in sorrend in place of its number, so that a match leads to its row's text
/// without a look into the table's row starts. Only where the text is shorter than 4 GiB.
void sorrend_helyekre(const tabla& jobb, join_terv& terv);

/// Left rows per piece when a chain's join is split over the workers; a variable so that
/// tests can send small inputs down that path.
inline std::size_t lanc_darab_sorai = 16384;

/// Right rows per piece when their keys are hashed on the workers for the index.
inline std::size_t index_darab_sorai = 65536;

/// Whether a step of a chain may look up each row of the table that holds the chain's key
/// once rather than each row of the chain; a variable so that tests can compare the two.
inline bool forrasbol_bovit = true;

/// The chain that join(bal, jobb) gives, prepared as `terv`.
lanc lancot_bovit(const lanc& bal, const tabla& jobb, const join_terv& terv);

/// A result row: every left cell, then every right cell whose position is not in a pair.
void join_sort_epit(const std::vector<std::string_view>& bal,
                    const std::vector<std::string_view>& jobb, const join_terv& terv,
                    std::vector<std::string_view>& ki);

/// The source of a result row: an operand row shorter than its header (the likely cause of a
/// short result row; the right one when only it is short), else the left row's source.
sor_forrasa join_sor_forrasa(const lanc& bal, std::size_t bal_sor, std::size_t bal_cellak,
                             const tabla& jobb, std::size_t jobb_sor, std::size_t jobb_cellak);

struct join_eredmeny {
  tabla eredmeny;                        // unnamed; meaningful only without either failure
  std::optional<rovid_sor> hiba;
  const tabla* tul_sok_soros = nullptr;  // an operand with more than sorszam_korlat rows
};

/// The natural join of two tables, its rows in left-major order.
join_eredmeny join(const tabla& bal, const tabla& jobb);

/// The keys (cells at some positions, in their order) of a set of rows, kept as a filter that
/// never misses a key that a row had, and holds one that no row had only when a 16-bit
/// fingerprint of its hash matches one near its slot (about one key in 40,000): a key it does
/// not hold belongs to no row, so a semi-join can drop the rows with such keys and no others.
struct kulcsszuro {
  std::vector<std::uint16_t> rekeszek;  // a power of two, at most half taken; 0 = free
};

/// An empty filter for up to `kulcsok` keys.
kulcsszuro kulcsszuro_keszit(std::size_t kulcsok);

/// A filter and the positions of a row at which its key for that filter lies.
struct szuro_oszlopai {
  kulcsszuro* szuro;
  const std::vector<std::size_t>* poz;
};

/// One pass over the rows `sorai` of t (every row when null), each of which must hold every
/// position named: a row stays when each filter of `probak` may hold its key, and the key of
/// each row that stays goes into each filter of `bovitendok`. Returns the rows that stay, in
/// order, or none when every row stays.
std::optional<std::vector<std::uint32_t>> kulcsszurokkel_valogat(
    const tabla& t, const std::vector<std::uint32_t>* sorai,
    const std::vector<szuro_oszlopai>& probak, const std::vector<szuro_oszlopai>& bovitendok);

/// The column order `rendez` reaches: the column at position j comes from position sorrend[j].
/// The same exchanges as a selection sort that moves the first greatest name to the back.
std::vector<std::size_t> rendez_sorrend(const std::vector<std::string>& oszlopok);

/// A row put in the column order `sorrend`; cells beyond the columns keep their places.
void rendezett_sor(const std::vector<std::string_view>& cellak,
                   const std::vector<std::size_t>& sorrend, std::vector<std::string_view>& ki);

/// Orders the columns of t by name, moving every row's cells with them. With two or more
/// columns every row must hold a cell for each; the first that does not is returned and t is
/// left unchanged.
std::optional<std::size_t> rendez(tabla& t);
