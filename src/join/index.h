#pragma once
// The index of a join's right table: the join's plan (its columns and pairs) and the right rows
// grouped by their keys in hash slots. The lookups are kereses's; what a chain is belongs to
// the chain (lanc); hashing and comparing keys to the keys unit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/tabla.h"
#include "join/kulcsok.h"
#include "join/lanc.h"

/// A group number that is no group: of a row that matches none.
inline constexpr std::uint32_t nincs_csoport = 0xffffffffu;

/// A join of two tables, ready to hand out its result rows. join_parokat_keres fills the
/// columns and pairs, join_indexel the groups and slots; the lookups (kereses) only read it,
/// but for sorrend_helyekre, which turns its rows' numbers into their starts.
struct join_terv {
  // The result's columns: the left operand's, then the right table's that no pair took.
  oszlopnevek oszlopok;
  // The pairs, in the right table's column order: left position bal_poz[k] with right position
  // jobb_poz[k], the first left column of the right column's name.
  std::vector<std::size_t> bal_poz, jobb_poz;
  // Per right position up to the last paired one: 1 where a pair takes it (see parban_all).
  std::vector<char> jobb_parban;
  // The cells a row needs to hold every paired position: the last such position + 1.
  std::size_t bal_kell = 0, jobb_kell = 0;
  // The right rows that hold every paired position, grouped by their paired cells (without
  // pairs: every right row, in one group); group g is sorrend[csoport_eleje[g]] ..
  // sorrend[csoport_eleje[g + 1] - 1], by the rows' numbers in the table, in right-row order.
  std::vector<std::uint32_t> csoport_eleje;
  std::vector<std::uint32_t> sorrend;
  // The same rows by their starts in the table's text instead of their numbers: sorrend_helyekre
  // moves sorrend here for a join whose right rows are from then on only read, and leaves
  // sorrend empty. Empty until then. The lookups hand out the rows of whichever holds them
  // (kiadott_sorok), and jobb_sor_eleje finds a handed-out row's text in either form.
  std::vector<std::uint32_t> sorrend_helyei;
  // Where sorrend_helyekre was asked to, the right rows copied in group order, each closed by
  // '\n': sorrend_helyei then holds the starts in this text, where a group's rows lie side by
  // side, instead of in the table's. Empty otherwise.
  std::string csoportok_szovege;
  // Where the right table is small and its rows read many times: the cells of the rows of
  // sorrend, in its order, cut once (see bontott_sorok); null otherwise.
  std::shared_ptr<const bontott_sorok> jobb_cellai;
  // Hash slots, a power of two of them: a group + 1 in the low 32 bits, the key's hash under
  // ujjlenyomat_bitjei above; 0 = free. Empty without pairs.
  std::vector<std::uint64_t> rekeszek;
  // The slots are filled in parts of reszmaszk + 1 side by side, each on a worker of its own:
  // a walk along the slots that passes a part's last goes on at that part's first (see
  // kovetkezo_rekesz). One part of them all where they are filled on one thread.
  std::uint64_t reszmaszk = 0;
  // Per group its key as rovid_kulcs gives it, when they were asked for and every right row's
  // key is that short; empty otherwise, and the keys are compared in the rows' text.
  std::vector<std::uint64_t> kulcs_szavak;
  // The key the slots were filled under: the run's, or one drawn afresh (kulcscserek times)
  // where the run's let the slots fill up.
  hash_allapot kezdet = hash_kezd();
  std::size_t kulcscserek = 0;
  // The bits of a key's hash kept beside its group in a slot (beallitasok::ujjlenyomat_bitjei
  // of the index's settings), which the lookups compare under as the slots were filled.
  std::uint64_t ujjlenyomat_bitjei = ~std::uint64_t{0xffffffff};
};

/// The slot after `hely` in a walk along the slots of parts of `reszmaszk` + 1.
inline std::uint64_t kovetkezo_rekesz(std::uint64_t hely, std::uint64_t reszmaszk) {
  return (hely & ~reszmaszk) | ((hely + 1) & reszmaszk);
}

/// The right rows of the groups as the lookups hand them out: sorrend's numbers, or after
/// sorrend_helyekre the starts of sorrend_helyei.
inline const std::vector<std::uint32_t>& kiadott_sorok(const join_terv& terv) {
  return terv.sorrend_helyei.empty() ? terv.sorrend : terv.sorrend_helyei;
}

/// The text that holds the right rows the lookups hand out: the table's, or the rows copied
/// in group order (see join_terv::csoportok_szovege).
inline std::string_view jobb_szovege(const tabla& jobb, const join_terv& terv) {
  return terv.csoportok_szovege.empty() ? std::string_view(*jobb.sorok.tar)
                                        : std::string_view(terv.csoportok_szovege);
}

/// Where the right row that a lookup handed out as `ertek` starts in the text.
inline const char* jobb_sor_eleje(const tabla& jobb, const join_terv& terv, std::uint32_t ertek) {
  return terv.sorrend_helyei.empty() ? sor_eleje(jobb.sorok, ertek)
                                     : jobb_szovege(jobb, terv).data() + ertek;
}

/// The end of the text that holds that row (see cellankent).
inline const char* jobb_szoveg_vege(const tabla& jobb, const join_terv& terv) {
  const std::string_view sz = jobb_szovege(jobb, terv);
  return sz.data() + sz.size();
}

/// The columns and pairs of join(bal, jobb), no index.
void join_parokat_keres(const lanc& bal, const tabla& jobb, join_terv& terv);

/// Indexes the right rows `sorai` (ascending; every row when null) on the pairs of `terv`,
/// without a search for short rows, in pieces of beall.index_darab_sorai rows on the workers.
/// A row too short for a paired position is left out, so it matches nothing; for tables where
/// no row can be that short. `kulcs_szavakkal`: keep the groups' keys as words where they are short
/// (see join_terv::kulcs_szavak), for lookups that would otherwise read the right rows' text only
/// to compare keys, as a chain's steps do.
void join_indexel(const tabla& jobb, join_terv& terv, const std::vector<std::uint32_t>* sorai,
                  const beallitasok& beall, bool kulcs_szavakkal = false);
