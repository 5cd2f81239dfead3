// The writer: names with their line breaks as CR LF, headers, rows as they are stored, and
// large tables put into their written form on the workers, a piece at a time and in order.
#include "tablafajl/iro.h"

#include <algorithm>

#include "alap/szalak.h"

void szoveget_ir(kimenet& k, std::string_view szoveg) {
  for (;;) {
    const std::size_t lf = szoveg.find('\n');
    if (lf == std::string_view::npos) break;
    nyersen_ir(k, szoveg.substr(0, lf));
    sortores(k);
    szoveg.remove_prefix(lf + 1);
  }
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

void sorokat_ir(kimenet& k, const sortar& sorok, std::size_t eleje, std::size_t vege) {
  for (std::size_t i = eleje; i < vege; ++i) {
    nyersen_ir(k, sor_szovege(sorok, i));
    sortores(k);
  }
}

void mindet_ir(kimenet& k, const std::vector<std::string>& join_lista,
               const std::vector<tabla>& tablak, const tabla& eredmeny) {
  join_listat_ir(k, join_lista);
  for (const tabla& t : tablak) tablat_ir(k, t);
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

void tablat_ir(kimenet& k, const tabla& t) {
  tablafejet_ir(k, t.nev, t.oszlopok);
  const std::size_t n = sorok_szama(t.sorok);
  const std::size_t darabok = (n + iras_darab_sorai - 1) / iras_darab_sorai;
  if (szalak_szama() <= 1 || darabok < 2) {
    sorokat_ir(k, t.sorok, 0, n);
  } else {
    // The rows are put into their written form on the workers, a piece at a time, while this
    // thread writes the pieces before them.
    sorrendben<sorok_darabja>(
        darabok,
        [&](std::size_t i, sorok_darabja& d) {
          d.bajtok.clear();
          memoriaba_nyit(d.k, d.bajtok);
          sorokat_ir(d.k, t.sorok, i * iras_darab_sorai, std::min(n, (i + 1) * iras_darab_sorai));
          kimenet_zar(d.k);
        },
        [&](std::size_t, sorok_darabja& d) {
          kimenet_tovabb(k, d.bajtok);
          return !k.hibas;
        });
  }
  sortores(k);
}

void sort_ir(kimenet& k, const std::vector<std::string_view>& cellak) {
  // Cells that stand side by side in one stored row, one ',' apart, go out as one piece.
  const char* eleje = cellak.empty() ? nullptr : cellak[0].data();
  const char* vege = cellak.empty() ? nullptr : eleje + cellak[0].size();
  for (std::size_t i = 1; i < cellak.size(); ++i) {
    if (cellak[i].data() == vege + 1 && *vege == ',') {
      vege = cellak[i].data() + cellak[i].size();
      continue;
    }
    nyersen_ir(k, {eleje, static_cast<std::size_t>(vege - eleje)});
    nyersen_ir(k, ",");
    eleje = cellak[i].data();
    vege = eleje + cellak[i].size();
  }
  if (eleje != nullptr) nyersen_ir(k, {eleje, static_cast<std::size_t>(vege - eleje)});
  sortores(k);
}

hibauzenet fajlba_ir(const std::string& utvonal, const std::vector<std::string>& join_lista,
                     const std::vector<tabla>& tablak, const tabla& eredmeny) {
  kimenet k;
  if (hibauzenet h = kimenet_nyit(k, utvonal, beallitasok{})) return h;
  mindet_ir(k, join_lista, tablak, eredmeny);
  return kimenet_zar(k);
}

std::string szovegbe_ir(const std::vector<std::string>& join_lista,
                        const std::vector<tabla>& tablak, const tabla& eredmeny) {
  std::string cel;
  kimenet k;
  memoriaba_nyit(k, cel);
  mindet_ir(k, join_lista, tablak, eredmeny);
  kimenet_zar(k);
  return cel;
}
