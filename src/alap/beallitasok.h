#pragma once
// The settings of one run: how many workers it may use, how large the pieces are that they
// take, and the switches between a fast path and the plain one it is proven against. The
// driver makes one value with these defaults and every step reads what it needs from it;
// tests change fields to send small inputs down the parallel and the rare paths.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

/// The kind of every join of a run. An inner join makes the pairs; a left, right or full join
/// also keeps, once each, the left rows, the right rows or both that have no partner, the
/// other side's columns filled with missing cells; a semi or an anti join keeps the left rows
/// that have a partner, or that have none, once each, and the right adds no column.
enum class join_fajta { belso, bal, jobb, teljes, felig, anti };

struct beallitasok {
  // The kind of the joins; the table file's are inner.
  join_fajta fajta = join_fajta::belso;
  // The result's columns ordered by name; false keeps them as the join made them: the first
  // table's, then each step's added ones in its right table's order.
  bool oszlopok_nev_szerint = true;

  // Workers: 0 takes TABLAJOIN_SZALAK or the machine's cores (see szalak_szama).
  std::size_t szalak = 0;

  // Reading: the bytes of a piece that a worker takes apart.
  std::size_t olvasas_darab_bajtjai = std::size_t{1} << 20;
  std::size_t csv_darab_bajtjai = std::size_t{1} << 20;
  // A CSV record free of quotes and of bytes to store is looked over a word at a time
  // instead of being taken apart field by field.
  bool csv_egyszeru_rekordok = true;

  // The join: rows of a piece, and how far a row may be numbered.
  std::size_t sorszam_korlat = std::numeric_limits<std::uint32_t>::max();
  std::size_t index_darab_sorai = 65536;
  std::size_t szuro_darab_sorai = 16384;
  std::size_t lanc_darab_sorai = 16384;
  // The taken slots that the rows indexed may pass, and the comparisons that may fail on a
  // matching fingerprint, per row, before the slots are filled again under a fresh key; at
  // most index_kulcsai keys in all, the last without a limit.
  std::size_t index_kitero_korlat = 4;
  std::size_t index_kulcsai = 3;
  // The parts an index's slots are filled in, each on a worker; 0: several where more than
  // four workers share the fill of many rows, else one.
  std::size_t index_reszei = 0;
  // The bits of a key's hash kept beside its slot; tests keep none, so that every
  // fingerprint is equal and every key is compared.
  std::uint64_t ujjlenyomat_bitjei = ~std::uint64_t{0xffffffff};
  // A step of a chain may look up each row of the table that holds the chain's key once
  // rather than each row of the chain.
  bool forrasbol_bovit = true;
  // A small table whose rows a chain or the last step reads many times is cut into its cells
  // once (see bontott_sorok) rather than at every read.
  bool kis_tablakat_bont = true;
  // Drops from each entry of a chain the rows that take part in no result row.
  bool szukitve = true;
  // An entry of this many rows left or more is tested against its partners' filters only
  // where a sample of its rows loses some; 0 tests every entry in full.
  std::size_t szukites_mintaja = std::size_t{1} << 16;

  // Writing: rows of a piece written on a worker, and the bytes a piece of the result may
  // grow to before the rest of it is left to the writing thread.
  std::size_t iras_darab_sorai = 32768;
  std::size_t eredmeny_darab_sorai = 4096;
  std::uint64_t eredmeny_darab_korlat = std::uint64_t{4} << 20;
  // CSV rows whose fields may take up to this many bytes go straight into the output buffer,
  // longer ones field by field through it; at most the buffer's size.
  std::size_t csv_sor_puffere = std::size_t{1} << 20;
  // An output file is written without a name until it is complete; false takes the way of
  // file systems without such files, a temporary file beside the output.
  bool nevtelen_fajllal = true;

  // Memory: the bytes the run may hold, 0 for no limit (the driver sets the default), and the
  // folder where spill files go.
  std::uint64_t memoria_keret = 0;
  std::string ideiglenes_mappa = "/tmp";
};
