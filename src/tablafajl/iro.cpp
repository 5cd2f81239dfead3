// The writer: names with their line breaks as CR LF, headers, rows as they are stored, and
// large tables put into their written form on the workers, a piece at a time and in order.
#include "tablafajl/iro.h"

#include <algorithm>

#include "alap/profil.h"
#include "alap/szalak.h"

// Each pass writes the text up to the next '\n', then CR LF in its place, so "a\nb" comes out as
// a, CR LF, b. Only '\n' is looked for: a '\r' in the text is written as it stands.
void szoveget_ir(kimenet& k, std::string_view szoveg) {
  for (;;) {
    const std::size_t lf = szoveg.find('\n');
    if (lf == std::string_view::npos) break;
    nyersen_ir(k, szoveg.substr(0, lf));
    sortores(k);
    szoveg.remove_prefix(lf + 1);
  }
  // What follows the last '\n', or the whole text where there is none.
  nyersen_ir(k, szoveg);
}

void join_listat_ir(kimenet& k, const std::vector<std::string>& join_lista) {
  nyersen_ir(k, "join(");
  for (std::size_t i = 0; i < join_lista.size(); ++i) {
    if (i > 0) nyersen_ir(k, ",");
    szoveget_ir(k, join_lista[i]);
  }
  nyersen_ir(k, ")");
  sortores(k);
  sortores(k);
}

void tablafejet_ir(kimenet& k, std::string_view nev, const std::vector<std::string>& oszlopok) {
  szoveget_ir(k, nev);
  nyersen_ir(k, "(");
  for (std::size_t i = 0; i < oszlopok.size(); ++i) {
    if (i > 0) nyersen_ir(k, ", ");
    szoveget_ir(k, oszlopok[i]);
  }
  nyersen_ir(k, ")");
  sortores(k);
}

namespace {

// Writes the rows [eleje, vege), so neighbouring ranges join without a gap or a repeated row.
void sorokat_ir(kimenet& k, const sortar& sorok, std::size_t eleje, std::size_t vege) {
  for (std::size_t i = eleje; i < vege; ++i) {
    nyersen_ir(k, sor_szovege(sorok, i));
    sortores(k);
  }
}

void mindet_ir(kimenet& k, const std::vector<std::string>& join_lista,
               const std::vector<tabla>& tablak, const tabla& eredmeny) {
  join_listat_ir(k, join_lista);
  // Default settings will do: tablat_ir takes from them only how the work is split, which doesn't
  // change the bytes.
  const beallitasok b;
  for (const tabla& t : tablak) tablat_ir(k, t, b);
  // Unlike an input table, the result gets no empty line after its rows.
  if (!eredmeny.oszlopok.empty()) {
    tablafejet_ir(k, eredmeny.nev, eredmeny.oszlopok);
    sorokat_ir(k, eredmeny.sorok, 0, sorok_szama(eredmeny.sorok));
  }
}

}  // namespace

namespace {

struct sorok_darabja {
  kimenet k;  // into bajtok
  std::string bajtok;
};

}  // namespace

void tablat_ir(kimenet& k, const tabla& t, const beallitasok& b) {
  tablafejet_ir(k, t.nev, t.oszlopok);
  tabla_sorait_ir(k, t, b);
  sortores(k);
}

void tabla_sorait_ir(kimenet& k, const tabla& t, const beallitasok& b) {
  const std::size_t n = sorok_szama(t.sorok), darab_sorai = b.iras_darab_sorai;
  // Rounded up, so a last short piece counts: 10 rows at 4 a piece make 3. The divisor must not be
  // 0. No rows make 0 pieces, which takes the direct branch.
  const std::size_t darabok = (n + darab_sorai - 1) / darab_sorai;
  if (szalak_szama(b.szalak) <= 1 || darabok < 2) {
    sorokat_ir(k, t.sorok, 0, n);
  } else {
    // The rows are put into their written form on the workers, a piece at a time, while this
    // thread writes the pieces before them.
    sorrendben<sorok_darabja>(
        b.szalak, darabok,
        [&](std::size_t i, sorok_darabja& d) {
          d.bajtok.clear();
          memoriaba_nyit(d.k, d.bajtok);
          // The last piece ends at n: with 10 rows at 4 a piece, i = 2 covers rows 8 and 9.
          sorokat_ir(d.k, t.sorok, i * darab_sorai, std::min(n, (i + 1) * darab_sorai));
          // Closed before the other callback reads bajtok, as the sink buffers what it is given.
          kimenet_zar(d.k);
        },
        [&](std::size_t, sorok_darabja& d) {
          kimenet_tovabb(k, d.bajtok);
          return !k.hibas;
        });
  }
}

std::string szovegbe_ir(const std::vector<std::string>& join_lista,
                        const std::vector<tabla>& tablak, const tabla& eredmeny) {
  std::string cel;
  kimenet k;
  memoriaba_nyit(k, cel);
  mindet_ir(k, join_lista, tablak, eredmeny);
  // The close has to come before cel is returned, or bytes still in the buffer would be missing
  // from it.
  kimenet_zar(k);
  return cel;
}

void tablafajl_iro::kezd(kimenet& k) const {
  profil_pont("bemeneti tablak irasa");
  join_listat_ir(k, join_lista);
  for (const tabla& t : tablak) tablat_ir(k, t, b);
}

// False tells the caller that no header was written, as there are no columns.
bool tablafajl_eredmeny_iro::fejet_ir(kimenet& k, const std::vector<std::string>& nevek) const {
  if (nevek.empty()) return false;
  tablafejet_ir(k, "result", nevek);
  return true;
}
