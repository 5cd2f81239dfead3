// The chain's rows: made from tables, read back cell by cell, traced to their input lines and
// turned into a table of their own, and a small table's rows cut once. Nothing here joins.
#include "join/lanc.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "alap/szalak.h"

// Makes chains over tables, looks up their column names, finds the input line behind a row, and
// flattens a chain into one table. Chains and cut rows only point into the tables, so the tables
// must outlive them. join_sor_forrasa hands over to lanc_sor_forrasa unless the right row alone is
// to blame; lancot_tablava asks the latter for the lines it stores, since the flattened chain no
// longer knows its earlier tables.
sor_forrasa join_sor_forrasa(const lanc& bal, std::size_t bal_sor, std::size_t bal_cellak,
                             const tabla& jobb, std::size_t jobb_sor, std::size_t jobb_cellak) {
  // A right row whose line is 0, not known, falls through to the left row's source.
  if (bal_cellak >= bal.oszlopok.size() && jobb_cellak < jobb.oszlopok.size())
    if (const std::uint64_t hely = sor_helye(jobb.sorok, jobb_sor)) return {hely, &jobb};
  return lanc_sor_forrasa(bal, bal_sor);
}

lanc lanc_tablabol(const tabla& t, bool bemeneti, oszlopnevek nevek) {
  lanc l;
  l.bemeneti = bemeneti;
  l.tablak = {&t};
  l.sorok = sorok_szama(t.sorok);
  l.oszlopok = std::move(nevek);
  l.legrovidebb = t.sorok.legrovidebb;
  return l;
}

lanc lanc_tablabol(const tabla& t, bool bemeneti) {
  return lanc_tablabol(t, bemeneti, t.oszlopok);
}

namespace {

// Gives begin() a valid iterator for a default-made list, which has no shared store.
const std::deque<std::string> nincs_nev;

std::uint64_t nev_hash(std::string_view nev) {
  return kever(cella_hash(nev, hash_kezd()));
}

}  // namespace

oszlopnevek::oszlopnevek(const std::vector<std::string>& v)
    : tar_(std::make_shared<tar>(tar{{v.begin(), v.end()}, {}, 0})), db_(v.size()) {}

std::deque<std::string>::const_iterator oszlopnevek::begin() const {
  return tar_ != nullptr ? tar_->nevek.cbegin() : nincs_nev.cbegin();
}

void oszlopnevek::push_back(const std::string& nev) {
  // Appending is right only while the shared list ends where this chain's names do. If two chains
  // share 3 names and one adds a fourth, the other finds 4 names against its 3 and copies its own
  // before adding.
  if (tar_ == nullptr || tar_->nevek.size() != db_)
    tar_ = std::make_shared<tar>(tar{{begin(), end()}, {}, 0});
  tar_->nevek.push_back(nev);
  ++db_;
}

// Though const, this fills the map shared with other chains, so lookups on one list must not run
// at the same time.
std::optional<std::size_t> oszlopnevek::elso_helye(std::string_view nev) const {
  if (db_ == 0) return std::nullopt;
  tar& t = *tar_;
  const auto berak = [&](std::size_t p, std::uint64_t h) {
    const std::uint64_t maszk = t.rekeszek.size() - 1;
    for (std::uint64_t r = h & maszk;; r = (r + 1) & maszk) {
      const std::uint64_t e = t.rekeszek[r];
      if (e == 0) {
        // The + 1 keeps a taken slot from being 0 even when position 0 meets a hash with no upper
        // bits set.
        t.rekeszek[r] = (h & ~0xffffffffull) | (p + 1);
        return;
      }
      // Names go in by ascending position, so a repeated name keeps its first one.
      if ((e >> 32) == (h >> 32) && t.nevek[(e & 0xffffffffull) - 1] == t.nevek[p]) return;
    }
  };
  if (t.terkepelt < db_) {
    // Twice the slots whenever they would be half taken, filled again from the start, so
    // that each name is placed a few times in all.
    if (2 * db_ > t.rekeszek.size()) {
      // With 5 names and no slots yet, 10 > 0 gives bit_ceil(20) = 32 slots, enough up to 16
      // names; the 17th makes 128. At least half the slots stay free, which is what ends the
      // probing loops.
      t.rekeszek.assign(std::bit_ceil(std::max<std::size_t>(16, 4 * db_)), 0);
      t.terkepelt = 0;
    }
    for (; t.terkepelt < db_; ++t.terkepelt) berak(t.terkepelt, nev_hash(t.nevek[t.terkepelt]));
  }
  const std::uint64_t h = nev_hash(nev), maszk = t.rekeszek.size() - 1;
  for (std::uint64_t r = h & maszk;; r = (r + 1) & maszk) {
    const std::uint64_t e = t.rekeszek[r];
    if (e == 0) return std::nullopt;
    const std::size_t p = (e & 0xffffffffull) - 1;
    // A name first met past these names is none of them.
    if ((e >> 32) == (h >> 32) && t.nevek[p] == nev)
      return p < db_ ? std::optional(p) : std::nullopt;
  }
}

lanc lanc_soraibol(const tabla& t, std::vector<std::uint32_t> sorai) {
  lanc l = lanc_tablabol(t);
  // The size is taken before the move empties the list. An empty selection also leaves sorszamok
  // empty, which elsewhere means every row, so sorok = 0 is what marks it as having none.
  l.sorok = sorai.size();
  l.sorszamok = std::move(sorai);
  return l;
}

namespace {

std::size_t cellak_szama(std::string_view sor) {
  return 1 + static_cast<std::size_t>(std::count(sor.begin(), sor.end(), ','));
}

}  // namespace

sor_forrasa lanc_sor_forrasa(const lanc& l, std::size_t sor) {
  // A first table that is a join result holds lines of several tables.
  const auto forras = [&](std::size_t t, std::uint64_t hely) {
    return sor_forrasa{hely, t > 0 || l.bemeneti ? l.tablak[t] : nullptr};
  };
  const std::size_t db = l.tablak.size();
  if (db == 1)
    return forras(0, sor_helye(l.tablak[0]->sorok, l.sorszamok.empty() ? sor : l.sorszamok[sor]));
  const std::uint32_t* szamok = l.sorszamok.data() + sor * db;
  for (std::size_t t = 0; t < db; ++t) {
    const tabla& tb = *l.tablak[t];
    // A short row with no known line is passed over, and the search goes on to later tables.
    if (cellak_szama(sor_szovege(tb.sorok, szamok[t])) < tb.oszlopok.size())
      if (const std::uint64_t hely = sor_helye(tb.sorok, szamok[t])) return forras(t, hely);
  }
  return forras(0, sor_helye(l.tablak[0]->sorok, szamok[0]));
}

std::unique_ptr<tabla> lancot_tablava(lanc& l, std::unique_ptr<tabla> elozo) {
  assert(elozo == nullptr || (elozo.get() == l.tablak[0] && !l.bemeneti));
  auto t = std::make_unique<tabla>();
  // legrovidebb is at most the fewest cells, so when it reaches the header's width no row is short
  // and the search for sources is skipped.
  const bool helyek_kellenek = l.legrovidebb < l.oszlopok.size();
  std::vector<std::string_view> cellak;
  for (std::size_t i = 0; i < l.sorok; ++i) {
    lanc_cellai(l, i, cellak);
    sor_hozzaad(t->sorok, cellak, helyek_kellenek ? lanc_sor_forrasa(l, i).sor : 0);
  }
  // The names before are those of the table before, which is not read again; only the names
  // its steps added are copied.
  if (elozo != nullptr) t->oszlopok = std::move(elozo->oszlopok);
  t->oszlopok.reserve(l.oszlopok.size());
  // Starts after the names taken over from elozo; without elozo it copies them all.
  for (std::size_t i = t->oszlopok.size(); i < l.oszlopok.size(); ++i)
    t->oszlopok.push_back(l.oszlopok[i]);
  // The chain keeps the address of the heap-held table, which stays the same when the pointer is
  // returned; the caller must keep that table alive while l is used.
  l = lanc_tablabol(*t, false, std::move(l.oszlopok));
  return t;
}

std::shared_ptr<const bontott_sorok> sorokat_bont(const tabla& t, const std::vector<char>& kihagy,
                                                  std::size_t szalak,
                                                  const std::vector<std::uint32_t>* sorai) {
  auto b = std::make_shared<bontott_sorok>();
  for (std::size_t p = 0; p < t.oszlopok.size(); ++p) b->db += !parban_all(kihagy, p);
  const std::size_t n = sorai != nullptr ? sorai->size() : sorok_szama(t.sorok);
  // Sized before the workers start, so that each writes its own range and nothing is reallocated
  // under them.
  b->cellak.resize(n * b->db);
  constexpr std::size_t darab = 4096;
  // Rounded up: 10000 rows make 3 pieces, the last from row 8192 to 9999.
  parhuzamosan(szalak, (n + darab - 1) / darab, [&](std::size_t d) {
    std::vector<std::string_view> cellak;
    for (std::size_t r = d * darab; r < std::min(n, (d + 1) * darab); ++r) {
      cellak.clear();
      // With sorai, the cells are stored under the place r in the list, not under the table's row
      // number.
      cellakat_hozzafuz(t.sorok, sorai != nullptr ? (*sorai)[r] : r, kihagy, cellak);
      std::copy(cellak.begin(), cellak.end(),
                b->cellak.begin() + static_cast<std::ptrdiff_t>(r * b->db));
    }
  });
  return b;
}
