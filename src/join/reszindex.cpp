// The fill of an index's slots in parts: the keys hashed on the workers, every row's place in
// its part's list found by counting, each part filled on a worker in row order, and the groups
// numbered part after part.
#include "join/reszindex.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "alap/szalak.h"
#include "join/kulcsok.h"
#include "join/rekeszbe.h"

using namespace rekeszbe;

bool reszekben_oszt(const tabla& jobb, join_terv& terv, const std::vector<std::uint32_t>* sorai,
                    std::vector<std::uint32_t>& csoportja, std::vector<std::uint32_t>& kepviselo,
                    std::size_t korlat, bool kulcs_szavakkal, std::size_t reszek,
                    const beallitasok& beall) {
  const std::size_t nj = sorai != nullptr ? sorai->size() : sorok_szama(jobb.sorok);
  const std::size_t meret = std::bit_ceil(std::max<std::size_t>(16 * reszek, nj * 2));
  const std::size_t resz_meret = meret / reszek;
  const int eltolas = std::countr_zero(resz_meret);
  const std::uint64_t maszk = meret - 1, bitjei = terv.ujjlenyomat_bitjei;
  terv.reszmaszk = resz_meret - 1;
  nagy_helyet_foglal(terv.rekeszek, meret);
  terv.rekeszek.resize(meret);
  const std::size_t szalak = beall.szalak;
  // Each part's slots are cleared by the worker that fills them, so that their pages are
  // touched there, not by this thread alone.
  const std::size_t darab_sorai = beall.index_darab_sorai;
  const std::size_t darabok = (nj + darab_sorai - 1) / darab_sorai;
  // Arrays that the workers fill, left uninitialised here: zeroing them on this thread would
  // cost every page's first touch before the work is shared out.
  const auto hashek = std::make_unique_for_overwrite<std::uint64_t[]>(nj);
  const auto szavak = std::make_unique_for_overwrite<std::uint64_t[]>(kulcs_szavakkal ? nj : 0);
  const auto teljes = std::make_unique_for_overwrite<char[]>(nj);
  std::vector<std::uint32_t> szamlak(darabok * reszek, 0);  // rows of piece d in part q: d * reszek + q
  std::vector<char> hosszu(darabok, 0);
  const auto resze = [&](std::uint64_t h) { return static_cast<std::size_t>((h & maszk) >> eltolas); };
  parhuzamosan(szalak, darabok, [&](std::size_t d) {
    const std::size_t eleje = d * darab_sorai, vege = std::min(nj, eleje + darab_sorai);
    sorokat_hashel(jobb, terv, sorai, eleje, vege, hashek.get() + eleje,
                   kulcs_szavakkal ? szavak.get() + eleje : nullptr, teljes.get() + eleje);
    std::uint32_t* const sz = szamlak.data() + d * reszek;
    bool h = false;
    for (std::size_t k = eleje; k < vege; ++k) {
      if (teljes[k] == 0) continue;
      ++sz[resze(hashek[k])];
      h = h || (kulcs_szavakkal && szavak[k] == hosszu_kulcs);
    }
    hosszu[d] = h;
  });
  // Every key is short, or the groups are compared by their text from the first row on, as
  // the one-thread fill ends up doing.
  const bool rovid = kulcs_szavakkal && std::find(hosszu.begin(), hosszu.end(), 1) == hosszu.end();
  // Where piece d's rows of part q go in the lists of rows by part: szamlak turned into starts.
  std::vector<std::size_t> resz_eleje(reszek + 1, 0);
  {
    std::size_t hely = 0;
    for (std::size_t q = 0; q < reszek; ++q) {
      resz_eleje[q] = hely;
      for (std::size_t d = 0; d < darabok; ++d) {
        const std::uint32_t db = szamlak[d * reszek + q];
        szamlak[d * reszek + q] = static_cast<std::uint32_t>(hely);
        hely += db;
      }
    }
    resz_eleje[reszek] = hely;
  }
  // The rows indexed part by part, each with its hash, which the fill then reads in order.
  struct listan {
    std::uint64_t hash;
    std::uint32_t k;
  };
  const std::size_t listazott = resz_eleje[reszek];
  const auto lista = std::make_unique_for_overwrite<listan[]>(listazott);
  parhuzamosan(szalak, darabok, [&](std::size_t d) {
    std::vector<std::uint32_t> hova(szamlak.begin() + static_cast<std::ptrdiff_t>(d * reszek),
                                    szamlak.begin() + static_cast<std::ptrdiff_t>((d + 1) * reszek));
    for (std::size_t k = d * darab_sorai; k < std::min(nj, (d + 1) * darab_sorai); ++k)
      if (teljes[k] != 0)
        lista[hova[resze(hashek[k])]++] = {hashek[k], static_cast<std::uint32_t>(k)};
  });
  // Per part: its groups' first rows and words, and per row of its list the group it joined.
  struct alignas(64) resz_toltese {
    std::vector<std::uint32_t> kepviselo;
    std::vector<std::uint64_t> szavak;
    std::size_t tobblet = 0;
  };
  std::vector<resz_toltese> toltesek(reszek);
  std::vector<std::uint32_t> helyi;  // per row of the lists: its group, the part's own number
  nagy_helyet_foglal(helyi, listazott);
  helyi.resize(listazott);
  parhuzamosan(szalak, reszek, [&](std::size_t q) {
    std::fill(terv.rekeszek.begin() + static_cast<std::ptrdiff_t>(q * resz_meret),
              terv.rekeszek.begin() + static_cast<std::ptrdiff_t>((q + 1) * resz_meret), 0);
    resz_toltese& rt = toltesek[q];
    std::vector<std::uint32_t> kepv;
    std::vector<std::uint64_t> szav;
    toltes t{jobb, terv, helyi, kepv, szav, {}, {}, {}, rovid, terv.reszmaszk};
    constexpr std::size_t elore = 16;
    const std::size_t eleje = resz_eleje[q], vege = resz_eleje[q + 1];
    for (std::size_t i = eleje; i < std::min(vege, eleje + elore); ++i)
      __builtin_prefetch(&terv.rekeszek[lista[i].hash & maszk], 1);
    // A part's rows lie spread over the table: where their keys are compared by their text,
    // each row's start and then its text are asked for ahead too.
    const std::uint64_t* const kezdet = jobb.sorok.kezdet.data();
    const char* const szoveg = jobb.sorok.tar->data();
    for (std::size_t i = eleje; i < vege; ++i) {
      if (i + elore < vege) __builtin_prefetch(&terv.rekeszek[lista[i + elore].hash & maszk], 1);
      if (!rovid && i + 2 * elore < vege)
        __builtin_prefetch(&kezdet[indexelt_sor(sorai, lista[i + 2 * elore].k)]);
      if (!rovid && i + elore < vege)
        __builtin_prefetch(szoveg + kezdet[indexelt_sor(sorai, lista[i + elore].k)]);
      const std::uint32_t k = lista[i].k;
      if (!sort_berak(t, i, indexelt_sor(sorai, k), lista[i].hash, rovid ? szavak[k] : 0, maszk,
                      bitjei, korlat))
        break;
    }
    rt.kepviselo = std::move(kepv);
    rt.szavak = std::move(szav);
    rt.tobblet = t.tobblet;
  });
  std::size_t tobblet = 0;
  for (const resz_toltese& rt : toltesek) tobblet += rt.tobblet;
  if (tobblet > korlat) return false;
  // The groups numbered part after part: each part's own numbers moved on by the groups of
  // the parts before it, in its slots and in its rows.
  std::vector<std::uint32_t> csoport_eltolas(reszek + 1, 0);
  for (std::size_t q = 0; q < reszek; ++q)
    csoport_eltolas[q + 1] =
        csoport_eltolas[q] + static_cast<std::uint32_t>(toltesek[q].kepviselo.size());
  kepviselo.resize(csoport_eltolas[reszek]);
  terv.kulcs_szavak.clear();
  if (rovid) terv.kulcs_szavak.resize(csoport_eltolas[reszek]);
  parhuzamosan(szalak, reszek, [&](std::size_t q) {
    const std::uint32_t el = csoport_eltolas[q];
    for (std::size_t h = q * resz_meret; h < (q + 1) * resz_meret; ++h)
      if (terv.rekeszek[h] != 0) terv.rekeszek[h] += el;
    std::copy(toltesek[q].kepviselo.begin(), toltesek[q].kepviselo.end(), kepviselo.begin() + el);
    if (rovid)
      std::copy(toltesek[q].szavak.begin(), toltesek[q].szavak.end(),
                terv.kulcs_szavak.begin() + el);
    for (std::size_t i = resz_eleje[q]; i < resz_eleje[q + 1]; ++i) helyi[i] += el;
  });
  nagy_helyet_foglal(csoportja, nj + 1);
  csoportja.resize(nj);
  parhuzamosan(szalak, darabok, [&](std::size_t d) {
    std::vector<std::uint32_t> honnan(szamlak.begin() + static_cast<std::ptrdiff_t>(d * reszek),
                                      szamlak.begin() + static_cast<std::ptrdiff_t>((d + 1) * reszek));
    for (std::size_t k = d * darab_sorai; k < std::min(nj, (d + 1) * darab_sorai); ++k)
      csoportja[k] = teljes[k] != 0 ? helyi[honnan[resze(hashek[k])]++] : nincs_csoport;
  });
  return true;
}

std::size_t index_reszei(std::size_t nj, const beallitasok& beall) {
  if (beall.index_reszei > 0) return beall.index_reszei;
  return szalak_szama(beall.szalak) > 4 && nj >= (std::size_t{1} << 16) ? 64 : 1;
}
