#pragma once
// The index of a join's right table: the join's plan (its columns and pairs) and the right rows
// grouped by their keys in hash slots. The lookups are kereses's; what a chain is belongs to
// the chain (lanc); hashing and comparing keys to the keys unit.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/tabla.h"
#include "join/kulcsok.h"
#include "join/lanc.h"

/// A group number that is no group: of a row that matches none.
inline constexpr std::uint32_t nincs_csoport = 0xffffffffu;

/// A join of two tables, ready to hand out its result rows.
struct join_terv {
  oszlopnevek oszlopok;                        // the result's columns
  std::vector<std::size_t> bal_poz, jobb_poz;  // the pairs, in the right table's column order
  std::vector<char> jobb_parban;               // per right position: taken by a pair
  std::size_t bal_kell = 0, jobb_kell = 0;     // cells a row needs to hold every paired position
  // The right rows that hold every paired position, grouped by their paired cells; group g
  // is sorrend[csoport_eleje[g]] .. sorrend[csoport_eleje[g + 1] - 1], in right-row order.
  std::vector<std::uint32_t> csoport_eleje;
  std::vector<std::uint32_t> sorrend;
  std::vector<std::uint64_t> rekeszek;  // hash slots: group + 1 below, hash bits above; 0 = free
  // Per group its key as rovid_kulcs gives it, when they were asked for and every right row's
  // key is that short; empty otherwise, and the keys are compared in the rows' text.
  std::vector<std::uint64_t> kulcs_szavak;
  hash_allapot kezdet = hash_kezd();  // the key the slots were filled under
  // The bits of a key's hash kept beside its group in a slot (beallitasok::ujjlenyomat_bitjei
  // of the index's settings), which the lookups compare under as the slots were filled.
  std::uint64_t ujjlenyomat_bitjei = ~std::uint64_t{0xffffffff};
  std::size_t kulcscserek = 0;        // fresh keys drawn as the slots were filled
  // Set by sorrend_helyekre: sorrend holds each right row's start in the text instead of
  // its number.
  bool sorrend_helyekkel = false;
};

/// Where right row `ertek` of sorrend starts in the text (see join_terv::sorrend_helyekkel).
inline const char* jobb_sor_eleje(const tabla& jobb, const join_terv& terv, std::uint32_t ertek) {
  return terv.sorrend_helyekkel ? jobb.sorok.tar->data() + ertek : sor_eleje(jobb.sorok, ertek);
}

/// The columns and pairs of join(bal, jobb), no index.
void join_parokat_keres(const lanc& bal, const tabla& jobb, join_terv& terv);

/// Indexes the right rows `sorai` (ascending; every row when null) on the pairs of `terv`,
/// without a search for short rows, in pieces of beall.index_darab_sorai rows on the workers. A row too short for a paired position is left out, so it
/// matches nothing; for tables where no row can be that short. `kulcs_szavakkal`: keep the
/// groups' keys as words where they are short (see join_terv::kulcs_szavak), for lookups that
/// would otherwise read the right rows' text only to compare keys, as a chain's steps do.
void join_indexel(const tabla& jobb, join_terv& terv, const std::vector<std::uint32_t>* sorai,
                  const beallitasok& beall, bool kulcs_szavakkal = false);
