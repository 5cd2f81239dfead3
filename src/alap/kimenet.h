#pragma once
// The output sink: a buffer of bytes in front of the output, a file written through a
// temporary file beside it and put in place only once every byte is written (a failure or a
// signal leaves the old file as it was), a descriptor the caller handed over, or a text in
// memory. What the bytes say is the writers'.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "alap/beallitasok.h"
#include "alap/tabla.h"

/// Where the output goes: the file at `utvonal`, or `*memoria` when that is set.
struct kimenet_cel {
  std::string utvonal;
  std::string* memoria = nullptr;
  // When set, told at the end whether a write failed because the output's reader had gone.
  bool* olvaso_nelkul = nullptr;
  // When set, called once just before the output is opened, when its first bytes are on
  // their way: what the run has to tell before its result, it tells then.
  std::function<void()> nyitas_elott;
};

inline constexpr std::size_t kimenet_puffer = std::size_t{1} << 20;

/// A buffered byte sink: an output file being written, or a text in memory.
struct kimenet {
  int fd = -1;
  std::string* memoria = nullptr;  // when set, bytes go here instead of to fd
  std::unique_ptr<char[]> puffer;
  std::size_t hossz = 0;
  bool hibas = false;       // a write failed; nothing more is written
  int hiba_oka = 0;         // the errno of the failed write
  bool sajat_fd = true;     // fd was opened here (not a descriptor the caller handed over)
  bool nevtelen = false;    // fd is a file without a name yet, named at the end
  bool cel_volt = false;    // `cel` existed when the output was opened
  std::string ideiglenes;   // the temporary file, renamed over `cel` at the end
  std::string cel;          // the file that the temporary one replaces
  std::uint64_t kiirt = 0;  // bytes passed on from the buffer so far
  // A write into a pipe or a socket failed because its reader had gone: the run is then ended
  // as the signal of a closed pipe ends a program, rather than reported as failed.
  bool olvaso_nelkul = false;
};

/// Opens the output at `utvonal`. A regular file (or none yet) is written into a file without
/// a name in its folder, which is named and renamed over the old one only once every byte is
/// written, so that even a killed run leaves nothing behind but in the moment between the two
/// (a file system that has no such files gets a temporary file beside the output instead);
/// and only where the caller may write the existing file. Anything
/// else (a pipe, a terminal) is written directly. "-" and the paths of this process's own
/// descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N) are written into that descriptor.
/// `b.nevtelen_fajllal` false takes the temporary file's way on every file system.
hibauzenet kimenet_nyit(kimenet& k, const std::string& utvonal, const beallitasok& b);

/// The message of a write that failed with errno `ok`, naming the cause where there is one.
const char* iras_hibaja(int ok);

/// Writes every byte of `s` into `fd`, again after a signal; false when a write fails (errno
/// says why). Allocates nothing, so the out-of-memory handler can call it.
bool mind_kiir(int fd, std::string_view s);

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

/// Passes on what the buffer holds, then takes the bytes: into the buffer where they are
/// few (under a sixteenth of it), else straight on.
void kimenet_tovabb(kimenet& k, std::string_view bajtok);

/// Passes on what the buffer holds.
void kimenet_urit(kimenet& k);

/// Bytes as they are, through the buffer.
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
