#pragma once
// An input read whole into memory: a file, or standard input for "-", and a pipe, a FIFO or
// a device read to its end like a file, with the progress line following it; the words for an
// input that could not be read, and the compressor that an input read may come from. What the
// bytes mean is the readers' (the table file's, the CSV files').

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Why an input could not be read.
enum class bemenet_hiba {
  nincs,     // read
  fajlnev,   // missing, a folder, or cannot be opened
  olvasas,   // reading it failed
};

/// Reads the input at `utvonal` ("-": standard input; a file named "-" is "./-") into
/// `szoveg`, replacing what it held; a large regular file on `szalak` threads (0: the
/// default count), in blocks side by side.
bemenet_hiba fajlt_memoriaba(const std::string& utvonal, std::string& szoveg,
                             std::size_t szalak = 1);

/// An input read a block at a time: a file, or standard input for "-". Closes what it opened
/// when it goes.
struct bemeneti_folyam {
  int fd = -1;
  bool sajat = false;        // fd was opened here
  bool szabalyos = false;    // a regular file, whose size is known
  std::uint64_t meret = 0;   // its size then
  bool vege = false;         // its end has been read
  bemeneti_folyam() = default;
  bemeneti_folyam(const bemeneti_folyam&) = delete;
  bemeneti_folyam& operator=(const bemeneti_folyam&) = delete;
  ~bemeneti_folyam();
};

/// Opens the input at `utvonal` into a stream not yet opened: a missing path, a folder or one
/// that cannot be opened is bemenet_hiba::fajlnev.
bemenet_hiba folyamot_nyit(const std::string& utvonal, bemeneti_folyam& f);

/// Appends to `szoveg` up to `n` bytes of the input, fewer only at its end (f.vege).
bemenet_hiba folyambol_olvas(bemeneti_folyam& f, std::string& szoveg, std::size_t n);

/// The message for an input that could not be read (`h` other than nincs), named by `nev`, its
/// path as given; where `olvasasban_is` is false, as for the table file, the run's one input,
/// only a path that cannot be opened is named, a read error tells of "the input file".
std::string bemenet_hibaja(bemenet_hiba h, std::string_view nev, bool olvasasban_is = true);

/// The compressor whose output `szoveg` begins like, by its magic bytes: "gzip" (1f 8b),
/// "zstd" (28 b5 2f fd), "bzip2" ("BZh", a block size from 1 to 9, then "1AY&SY" or the end's
/// 17 72 45 38 50 90) or "xz" (fd 37 7a 58 5a 00); null for any other text.
const char* tomorito_neve(std::string_view szoveg);
