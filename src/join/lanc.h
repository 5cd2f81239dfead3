#pragma once
// The chain: the left operand of a join, one table or the join of several tables so far, held
// as row numbers into its tables; reading its rows' cells and where they came from. How a
// chain grows by a step is the chain steps' (lancolas); how its rows find their matches, the
// index's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alap/tabla.h"
#include "join/kulcsok.h"

/// A chain's column names: the first size() of a list that chains grown from one another
/// share, so that a step adds its right table's names rather than copying all before them,
/// and with it each name's first position, which a step looks up for its right columns. A
/// chain that adds to a list another has already grown copies its own names first.
class oszlopnevek {
 public:
  oszlopnevek() = default;
  oszlopnevek(const std::vector<std::string>& v);  // a table's columns
  std::size_t size() const { return db_; }
  bool empty() const { return db_ == 0; }
  const std::string& operator[](std::size_t i) const { return tar_->nevek[i]; }
  std::deque<std::string>::const_iterator begin() const;
  std::deque<std::string>::const_iterator end() const {
    return begin() + static_cast<std::ptrdiff_t>(db_);
  }
  operator std::vector<std::string>() const { return {begin(), end()}; }
  void push_back(const std::string& nev);
  /// The first position of `nev` among these names; none when no name is it.
  std::optional<std::size_t> elso_helye(std::string_view nev) const;

 private:
  struct tar {
    std::deque<std::string> nevek;  // a deque: adding a name moves none of the others
    // Each name's first position + 1 below, its hash's upper bits above; 0 = free. Made
    // when a lookup needs the names not yet in it.
    std::vector<std::uint64_t> rekeszek;
    std::size_t terkepelt = 0;  // the names in the slots, each under its first position
  };
  std::shared_ptr<tar> tar_;
  std::size_t db_ = 0;
};

/// The cells of a small table's rows cut once, for a chain or a join that reads each row many
/// times: row r's are cellak[r * db, (r + 1) * db), views into the table's text.
struct bontott_sorok {
  std::vector<std::string_view> cellak;
  std::size_t db = 0;
};

/// A table's rows cut once, leaving out the positions marked in `kihagy`; the rows `sorai`
/// in that order (null: every row, in order). Only for a table whose every row holds exactly
/// its header's cells. Pieces of rows on `szalak` workers.
std::shared_ptr<const bontott_sorok> sorokat_bont(const tabla& t, const std::vector<char>& kihagy,
                                                  std::size_t szalak,
                                                  const std::vector<std::uint32_t>* sorai = nullptr);

/// Whether a table of `sorai` rows read by `olvasasok` rows of a chain is worth cutting once
/// (sorokat_bont): it is small, and read far more often than it has rows.
inline bool bontasra_ero(std::size_t sorai, std::size_t olvasasok) {
  return sorai <= (std::size_t{1} << 16) && olvasasok >= 8 * sorai;
}

/// The left operand of a join: one table, or the join of several tables so far. A chain's
/// rows are kept as one row number per table rather than as copies of cells, so a chain of
/// joins holds a few bytes per result row instead of its text.
struct lanc {
  std::vector<const tabla*> tablak;       // in join order
  std::vector<std::vector<char>> parban;  // per table after the first: positions taken by a pair
  // Per table (none for the first): its rows' cells that the chain reads, those no pair took,
  // cut once, where it is small and read often; null, or missing, where its rows are cut as
  // they are read.
  std::vector<std::shared_ptr<const bontott_sorok>> bontva;
  // tablak.size() row numbers per row; for one table may be empty: row i is the table's row i
  std::vector<std::uint32_t> sorszamok;
  std::size_t sorok = 0;
  oszlopnevek oszlopok;
  std::size_t legrovidebb = std::numeric_limits<std::size_t>::max();  // at most the fewest cells
  bool bemeneti = true;  // its first table is an input table, not a join result
};

/// Whether position p of a table's row is taken by a pair (`parban` as lanc::parban or
/// join_terv::jobb_parban).
inline bool parban_all(const std::vector<char>& parban, std::size_t p) {
  return p < parban.size() && parban[p] != 0;
}

/// A table as the left operand of a join.
lanc lanc_tablabol(const tabla& t, bool bemeneti = true);

/// The same under `nevek`, a list of t's column names that a chain already holds, so that a
/// step that makes a table keeps the chain's names and their map of positions.
lanc lanc_tablabol(const tabla& t, bool bemeneti, oszlopnevek nevek);

/// The rows `sorai` of an input table, ascending, as the left operand of a join.
lanc lanc_soraibol(const tabla& t, std::vector<std::uint32_t> sorai);

/// Turns chain l, grown so long that assembling its rows from all its tables would cost more
/// than their text, into a table of its own, and l into the chain of that table alone, which
/// is no input table; the chain's names and their map of first positions go on with it.
/// `elozo`: the table l starts from where an earlier call made it, else null. The new table
/// takes its column names over rather than copying them, so that a name is copied once
/// however often a long chain is turned; elozo is freed.
std::unique_ptr<tabla> lancot_tablava(lanc& l, std::unique_ptr<tabla> elozo);

/// Appends the cells of row i of s, leaving out the positions marked in `kihagy`.
inline void cellakat_hozzafuz(const sortar& s, std::size_t i, const std::vector<char>& kihagy,
                              std::vector<std::string_view>& cellak) {
  std::size_t poz = 0;
  cellankent(sor_eleje(s, i), szoveg_vege(s), [&](const char* eleje, const char* vege) {
    if (!parban_all(kihagy, poz))
      cellak.emplace_back(eleje, static_cast<std::size_t>(vege - eleje));
    ++poz;
    return true;
  });
}

/// The cells of row r of the chain's table t (after the first) that a pair did not take.
inline void lanc_tablajat_hozzafuz(const lanc& l, std::size_t t, std::size_t r,
                                   std::vector<std::string_view>& cellak) {
  if (t < l.bontva.size() && l.bontva[t] != nullptr) {
    const bontott_sorok& b = *l.bontva[t];
    cellak.insert(cellak.end(), b.cellak.begin() + static_cast<std::ptrdiff_t>(r * b.db),
                  b.cellak.begin() + static_cast<std::ptrdiff_t>((r + 1) * b.db));
    return;
  }
  cellakat_hozzafuz(l.tablak[t]->sorok, r, l.parban[t - 1], cellak);
}

/// The cells of row `sor`: those of its first table's row, then for every later table the
/// cells of its row that a pair did not take. Inline: the lookups and the writer call it for
/// every row.
inline void lanc_cellai(const lanc& l, std::size_t sor, std::vector<std::string_view>& cellak) {
  const std::size_t db = l.tablak.size();
  if (db == 1) {
    sort_bont(l.tablak[0]->sorok, l.sorszamok.empty() ? sor : l.sorszamok[sor], cellak);
    return;
  }
  const std::uint32_t* szamok = l.sorszamok.data() + sor * db;
  sort_bont(l.tablak[0]->sorok, szamok[0], cellak);
  for (std::size_t t = 1; t < db; ++t) lanc_tablajat_hozzafuz(l, t, szamok[t], cellak);
}

/// At least the first `db` cells of row `sor` as lanc_cellai gives them, every cell where it
/// holds fewer: for a lookup that reads only its key, so that a wide row, such as that of a
/// long chain turned into a table, is not cut to its end at every step.
inline void lanc_cellai_elejen(const lanc& l, std::size_t sor, std::size_t db,
                               std::vector<std::string_view>& cellak) {
  cellak.clear();
  if (db == 0) return;
  const std::size_t tablak = l.tablak.size();
  // One table may have no row numbers: row `sor` is then its own.
  const std::uint32_t* szamok = l.sorszamok.empty() ? nullptr : l.sorszamok.data() + sor * tablak;
  const sortar& elso = l.tablak[0]->sorok;
  cellankent(sor_eleje(elso, szamok != nullptr ? szamok[0] : sor), szoveg_vege(elso),
             [&](const char* eleje, const char* vege) {
               cellak.emplace_back(eleje, static_cast<std::size_t>(vege - eleje));
               return cellak.size() < db;
             });
  for (std::size_t t = 1; t < tablak && cellak.size() < db; ++t)
    lanc_tablajat_hozzafuz(l, t, szamok[t], cellak);
}

/// Where a row came from: its input line (0: not known) and the input table that holds the
/// line, where that is known (a chain turned into a table keeps only the lines).
struct sor_forrasa {
  std::uint64_t sor = 0;
  const tabla* tablaja = nullptr;
};

/// The source of row `sor`: a table row shorter than its header (the likely cause of a short
/// row), else the first table's row.
sor_forrasa lanc_sor_forrasa(const lanc& l, std::size_t sor);

/// The source of a result row: an operand row shorter than its header (the likely cause of a
/// short result row; the right one when only it is short), else the left row's source.
sor_forrasa join_sor_forrasa(const lanc& bal, std::size_t bal_sor, std::size_t bal_cellak,
                             const tabla& jobb, std::size_t jobb_sor, std::size_t jobb_cellak);
