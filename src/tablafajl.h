#pragma once
// The table file: its reader (`fajlt_beolvas`), its writer (`fajlba_ir`) and the byte sink
// under the writer, which replaces the output file only once every byte is written.
// Line breaks are handled here byte by byte: CR LF or LF in, CR LF out, 0x1A ends the input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tabla.h"

/// Bytes of text per range of the reader's workers. Measured on two cores: from four ranges
/// on, two threads read faster than one (1.5 times from 12 MB on), below that they gain
/// nothing or lose, so a shorter text is read on this thread alone. A variable so that tests
/// can send small texts through many ranges.
inline std::size_t olvasas_darab_bajtjai = std::size_t{1} << 20;

/// Reads a table file held in memory; the text becomes the tables' row store.
/// On success replaces `join_lista` and appends the tables to `tablak`.
hibauzenet szovegbol_beolvas(std::string szoveg, std::vector<std::string>& join_lista,
                             std::vector<tabla>& tablak);

/// Reads the table file at `utvonal` (see szovegbol_beolvas).
hibauzenet fajlt_beolvas(const std::string& utvonal, std::vector<std::string>& join_lista,
                         std::vector<tabla>& tablak);

inline constexpr std::size_t kimenet_puffer = std::size_t{1} << 20;

/// A buffered byte sink: an output file being written, or a text in memory.
struct kimenet {
  int fd = -1;
  std::string* memoria = nullptr;  // when set, bytes go here instead of to fd
  std::unique_ptr<char[]> puffer;
  std::size_t hossz = 0;
  bool hibas = false;           // a write failed; nothing more is written
  bool sajat_fd = true;         // fd was opened here (not a descriptor the caller handed over)
  std::string ideiglenes;       // the temporary file, renamed over `cel` at the end
  std::string cel;              // the file that the temporary one replaces
  std::uint64_t kiirt = 0;      // bytes passed on from the buffer so far
};

/// Opens the output at `utvonal`. A regular file (or none yet) is written through a
/// temporary file beside it, and only where the caller may write the existing file; anything
/// else (a pipe, a terminal) is written directly. "-" and the paths of this process's own
/// descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N) are written into that descriptor.
hibauzenet kimenet_nyit(kimenet& k, const std::string& utvonal);

/// True when the output path `utvonal` leads to the same file as the open descriptor `fd`.
bool ugyanaz_a_fajl(const std::string& utvonal, int fd);

/// Points the sink at a text in memory; a sink used before keeps its buffer.
void memoriaba_nyit(kimenet& k, std::string& cel);

/// Writes every byte and puts the output file in place; on failure removes the temporary file.
hibauzenet kimenet_zar(kimenet& k);

/// Abandons the output: the temporary file is removed and the old output stays as it was.
void kimenet_elvet(kimenet& k);

/// Removes the temporary file from a handler that must not allocate (out of memory, a signal).
void kimenet_veszhelyzetben_elvet();

/// Passes on what the buffer holds, then takes the bytes: into the buffer where they fit in
/// it, else straight on.
void kimenet_tovabb(kimenet& k, std::string_view bajtok);

/// Passes on what the buffer holds.
void kimenet_urit(kimenet& k);

/// Bytes as they are; they must hold no '\n'.
inline void nyersen_ir(kimenet& k, std::string_view bajtok) {
  if (bajtok.size() <= kimenet_puffer - k.hossz) {
    std::memcpy(k.puffer.get() + k.hossz, bajtok.data(), bajtok.size());
    k.hossz += bajtok.size();
  } else {
    kimenet_tovabb(k, bajtok);
  }
}

/// Room for n more bytes (at most kimenet_puffer) at the end of the buffer, which is passed
/// on first where they would not fit; the caller writes there and moves k.hossz past them.
inline char* helyet_ad(kimenet& k, std::size_t n) {
  if (n > kimenet_puffer - k.hossz) kimenet_urit(k);
  return k.puffer.get() + k.hossz;
}

/// A text whose '\n' bytes are written as CR LF.
void szoveget_ir(kimenet& k, std::string_view szoveg);

/// The line break of the file: CR LF.
inline void sortores(kimenet& k) { nyersen_ir(k, "\r\n"); }

/// The line `join(...)` and the empty line after it.
void join_listat_ir(kimenet& k, const std::vector<std::string>& join_lista);

/// A table's header line: name, "(", the column names joined by ", ", ")".
void tablafejet_ir(kimenet& k, std::string_view nev, const std::vector<std::string>& oszlopok);

/// Rows per piece when a table's rows are put into their written form on the workers; a
/// variable so that tests can send small tables down that path.
inline std::size_t iras_darab_sorai = 32768;

/// An input table: header, rows, and the empty line after it.
void tablat_ir(kimenet& k, const tabla& t);

/// One row: its cells joined by ','. The byte behind each cell must be readable, as it is for
/// cells of stored rows (a ',' or the row's '\n').
void sort_ir(kimenet& k, const std::vector<std::string_view>& cellak);

/// Writes the join list, every table and the result (left out when it has no columns).
hibauzenet fajlba_ir(const std::string& utvonal, const std::vector<std::string>& join_lista,
                     const std::vector<tabla>& tablak, const tabla& eredmeny);

/// The same layout as fajlba_ir, as bytes in memory.
std::string szovegbe_ir(const std::vector<std::string>& join_lista,
                        const std::vector<tabla>& tablak, const tabla& eredmeny);
