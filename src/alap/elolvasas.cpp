// Reading ahead: the input read while it stays within its bound, then copied on a block at a
// time.
#include "alap/elolvasas.h"

#include <algorithm>

#include "alap/bemenet.h"
#include "alap/haladas.h"

// The path works only while `masolat` holds the descriptor open, and leads to the copy although
// the file has no name.
std::string elolvasott::ut() const {
  return masolat.fd ? "/proc/self/fd/" + std::to_string(*masolat.fd) : std::string();
}

hibauzenet elore_olvas(const std::string& ut, std::uint64_t korlat, const std::string& mappa,
                       bool olvasasban_is, elolvasott& e) {
  bemeneti_folyam f;
  if (const bemenet_hiba h = folyamot_nyit(ut, f); h != bemenet_hiba::nincs)
    return bemenet_hibaja(h, ut, olvasasban_is);
  std::string s;
  // Blocks of 64 MiB let the progress line follow a slow pipe.
  haladas_szakasz(szakasz::olvasas);
  while (!f.vege && s.size() <= korlat) {
    // One byte past the bound is asked for, to tell an input that just fits from a longer one:
    // with `korlat` 100, an input of 100 bytes falls short of the 101 and so meets its end, while
    // one of 101 leaves the loop by its size.
    const std::uint64_t hatra = korlat + 1 - s.size();
    if (folyambol_olvas(f, s, static_cast<std::size_t>(std::min<std::uint64_t>(hatra, std::uint64_t{64} << 20))) !=
        bemenet_hiba::nincs)
      return bemenet_hibaja(bemenet_hiba::olvasas, ut, olvasasban_is);
    haladas_all(s.size());
  }
  e.meret = s.size();
  if (f.vege) {
    e.szoveg = std::move(s);
    return {};
  }
  if (hibauzenet h = ideiglenest_nyit(mappa, e.masolat)) return h;
  ideiglenes_iro w;
  ideiglenes_iro_nyit(w, e.masolat, std::size_t{1} << 20);
  // The first round writes what was read ahead, later ones a block each. An empty read ends the
  // loop, not `f.vege`, because the block that met the end must still be written.
  while (!s.empty()) {
    ideiglenesbe_ir(w, s);
    if (w.hiba_oka != 0) return ideiglenes_irasi_hiba(mappa, w.hiba_oka);
    s.clear();
    if (folyambol_olvas(f, s, std::size_t{1} << 20) != bemenet_hiba::nincs)
      return bemenet_hibaja(bemenet_hiba::olvasas, ut, olvasasban_is);
    haladas_all(e.masolat.meret + w.puffer.size() + s.size());
  }
  // The size is taken only after this flush, since `masolat.meret` does not count bytes still in
  // the buffer.
  if (!ideiglenes_urit(w)) return ideiglenes_irasi_hiba(mappa, w.hiba_oka);
  e.meret = e.masolat.meret;
  return {};
}
