#pragma once
// Spill files: files without a name in the temporary folder, which vanish with their last
// descriptor, so that even a killed run leaves nothing behind; written and read back through
// buffers of a size the caller chooses, a record at a time. What the records mean is the
// spilling join's.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "alap/tabla.h"

/// A spill file: its descriptor (closed with the last copy) and the bytes written to it.
struct ideiglenes_fajl {
  std::shared_ptr<int> fd;
  std::uint64_t meret = 0;
};

/// Opens a new spill file in `mappa`: without a name (O_TMPFILE), or, where the file system
/// has none, created and unlinked at once. The message says what is wrong with the folder.
hibauzenet ideiglenest_nyit(const std::string& mappa, ideiglenes_fajl& f);

/// The message for a write into a spill file in `mappa` that failed with errno `ok`.
std::string ideiglenes_irasi_hiba(const std::string& mappa, int ok);

/// Appends to a spill file through a buffer of `puffer` bytes. After a failed write nothing
/// more is written; `hiba_oka` holds its errno.
struct ideiglenes_iro {
  ideiglenes_fajl* f = nullptr;
  std::string puffer;
  std::size_t meret = 0;
  int hiba_oka = 0;
};

void ideiglenes_iro_nyit(ideiglenes_iro& w, ideiglenes_fajl& f, std::size_t puffer);

/// Passes on what the buffer holds; false once a write has failed.
bool ideiglenes_urit(ideiglenes_iro& w);

/// Writes bytes at least as many as the buffer holds straight on, once it is passed on.
void ideiglenesbe_kozvetlenul(ideiglenes_iro& w, std::string_view bajtok);

inline void ideiglenesbe_ir(ideiglenes_iro& w, std::string_view bajtok) {
  if (w.puffer.size() + bajtok.size() > w.meret) {
    ideiglenes_urit(w);
    if (bajtok.size() >= w.meret) return ideiglenesbe_kozvetlenul(w, bajtok);
  }
  w.puffer.append(bajtok);
}

/// Reads a spill file from its start through a buffer of about `puffer` bytes.
struct ideiglenes_olvaso {
  const ideiglenes_fajl* f = nullptr;
  std::string puffer;
  std::size_t eleje = 0;    // the first unread byte of the buffer
  std::uint64_t hol = 0;    // the file's bytes read into buffers so far
  std::size_t meret = 0;
  int hiba_oka = 0;
  // Frees the file's bytes once they are read, so that a file read once holds no disk and
  // no page waiting to be written behind the reading.
  bool elenged = false;
  std::uint64_t elengedve = 0;
};

void ideiglenes_olvaso_nyit(ideiglenes_olvaso& r, const ideiglenes_fajl& f, std::size_t puffer,
                            bool elenged = false);

/// ideiglenesbol_olvas where the buffer holds fewer than `n` bytes: refills it.
std::string_view ideiglenesbol_tolt(ideiglenes_olvaso& r, std::size_t n);

/// The next `n` bytes of the file, valid until the next call; fewer only at its end or when a
/// read failed (hiba_oka).
inline std::string_view ideiglenesbol_olvas(ideiglenes_olvaso& r, std::size_t n) {
  if (r.puffer.size() - r.eleje < n) return ideiglenesbol_tolt(r, n);
  const std::string_view v(r.puffer.data() + r.eleje, n);
  r.eleje += n;
  return v;
}
