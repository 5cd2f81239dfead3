// The CSV reader: records into the row store, cut into ranges at record ends outside quotes
// (found by a first pass over the quotes' parity) that the workers rewrite in place. The
// stored form of cells is cella.h's, reading the file fajl.cpp's; the join is not this unit's.
#include "csv/olvaso.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <thread>

#include "alap/bemenet.h"
#include "alap/haladas.h"
#include "alap/szalak.h"
#include "alap/tartomany.h"
#include "alap/uzenet.h"
#include "csv/cella.h"
#include "csv/tartomanyok.h"

namespace {

constexpr std::size_t nincs = std::numeric_limits<std::size_t>::max();

// A set of bytes: the delimiter and two more, and every control byte (below 0x20) a word can
// be looked over for at once; which of those are really in the set decides `tag`.
struct keszlet {
  std::uint64_t m[2];
  bool tag[256] = {};
  explicit keszlet(std::initializer_list<char> bajtok) {
    int i = 0;
    for (const char c : bajtok) {
      if (static_cast<unsigned char>(c) >= 0x20 && i < 2) m[i++] = mind(c);
      tag[static_cast<unsigned char>(c)] = true;
    }
    for (; i < 2; ++i) m[i] = mind('\n');
  }
  std::uint64_t maszk(std::uint64_t w) const {
    return nulla_bajtok(w & mind('\xe0')) | nulla_bajtok(w ^ m[0]) | nulla_bajtok(w ^ m[1]);
  }
};

// The first byte of the set in [p, vege), or vege.
[[gnu::always_inline]] inline const char* kovetkezo(const char* p, const char* vege,
                                                    const keszlet& k) {
  for (; vege - p >= 8; p += 8)
    for (std::uint64_t m = k.maszk(szo(p)); m != 0; m &= m - 1)
      if (const char* const c = p + std::countr_zero(m) / 8; k.tag[static_cast<unsigned char>(*c)])
        return c;
  while (p < vege && !k.tag[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// The record at r when it holds neither a quote nor a byte to store, as most do: the first
// byte of its line break, its fields counted into db; null, with nothing changed, for any
// other. For a comma or a control byte as the delimiter; `jelek` holds it, '"' and ','.
const char* egyszeru_rekord(const char* r, const char* vege, char d, const keszlet& jelek,
                            const char* vedett, std::size_t& db) {
  std::size_t n = 1;
  for (const char* p = r; vege - p >= 8; p += 8) {
    for (std::uint64_t m = jelek.maszk(szo(p)); m != 0; m &= m - 1) {
      const char* const c = p + std::countr_zero(m) / 8;
      if (*c == d) {
        ++n;
      } else if (sortores_e(c, vedett)) {
        db = n;
        return c;
      } else if (*c == '"' || tarolando(*c)) {
        return nullptr;
      }
    }
  }
  return nullptr;
}

enum class hiba_fajta { nincs, mezoszam, nyitott_idezojel, idezojel_utan };

struct olvasasi_hiba {
  hiba_fajta fajta = hiba_fajta::nincs;
  std::uint64_t sor = 0;
  std::size_t mezok = 0;
};

// A range of whole records [eleje, vege) of the text, its last byte a '\n', as a worker leaves
// it: each row rewritten in place from its own first byte, or, from row `atteres` on, in
// `kulon`, where a stored form grew beyond the bytes it was read from. On cache lines of its
// own: its row starts grow at every row beside the other workers' ranges.
struct alignas(64) resz {
  std::size_t eleje = 0, vege = 0;
  std::uint64_t sora = 0;  // the line at eleje
  std::vector<std::uint64_t> kezdet;
  std::size_t atteres = nincs;
  std::string kulon;
  std::uint64_t elso_sor = 0;  // the line of its first row
  std::vector<std::pair<std::size_t, std::uint64_t>>
      ugrasok;                     // rows not on the line after the last
  std::size_t olvasva = 0;         // where reading stopped
  std::uint64_t olvasva_sora = 0;  // and the line there
  olvasasi_hiba hiba;
};

// A range's reading under way: the next byte to read, where its stored form goes (in place
// until a stored form would overtake what is still unread), and the row being stored.
struct olvasas {
  char* const b;
  const char* const vege;
  const char* const vedett;  // the '\n' that sortorest_zar added, or null
  resz& z;
  const char* r;
  char* ki;
  char* sor_eleje;
  std::uint64_t sor;
  bool helyben = true;

  [[gnu::always_inline]] bool sortores(const char* p) const { return sortores_e(p, vedett); }
  [[gnu::always_inline]] void masol(const char* tol, const char* ig) {
    if (ki != tol) std::memmove(ki, tol, static_cast<std::size_t>(ig - tol));
    ki += ig - tol;
  }
  // The byte at r, taking two bytes where it took one: once in place would write over r, the
  // row so far and the rest of the range move to a buffer of their own, twice as long as the
  // bytes left can need.
  [[gnu::always_inline]] void tarol(char c) {
    if (helyben && ki == r) {
      const auto eddig = static_cast<std::size_t>(ki - sor_eleje);
      z.kulon.resize(eddig + 2 * static_cast<std::size_t>(vege - r) + 1);
      std::memcpy(z.kulon.data(), sor_eleje, eddig);
      z.atteres = z.kezdet.size();
      helyben = false;
      sor_eleje = z.kulon.data();
      ki = sor_eleje + eddig;
    }
    *ki++ = csv_jel;
    *ki++ = jel_betuje(c);
  }
  // Ends the range's reading at r with an error at line `hol`.
  bool hibas(hiba_fajta f, std::uint64_t hol, std::size_t db = 0) {
    z.hiba = {f, hol, db};
    z.olvasva = static_cast<std::size_t>(r - b);
    z.olvasva_sora = sor;
    return false;
  }
};

// The quoted field whose opening quote is at o.r, stored up to its closing quote, which the
// delimiter or the record's end must follow; false, the error recorded, otherwise.
[[gnu::always_inline]] inline bool idezett_mezo(olvasas& o, char d, const keszlet& jelek) {
  const std::uint64_t nyitva = o.sor;
  ++o.r;
  for (;;) {
    const char* const e = kovetkezo(o.r, o.vege, jelek);
    o.masol(o.r, e);
    o.r = e;
    if (o.r == o.vege) return o.hibas(hiba_fajta::nyitott_idezojel, nyitva);
    if (*o.r != '"') {
      if (*o.r == '\n') ++o.sor;
      o.tarol(*o.r);
      ++o.r;
    } else if (o.r[1] == '"') {
      *o.ki++ = '"';
      o.r += 2;
    } else {
      ++o.r;
      break;
    }
  }
  if (*o.r != d && !o.sortores(o.r)) return o.hibas(hiba_fajta::idezojel_utan, o.sor);
  return true;
}

// The unquoted field at o.r, stored up to the delimiter or the record's end: the range's last
// byte is a '\n', so one of them comes.
[[gnu::always_inline]] inline void nyers_mezo(olvasas& o, char d, const keszlet& jelek) {
  for (;;) {
    const char* const e = kovetkezo(o.r, o.vege, jelek);
    o.masol(o.r, e);
    o.r = e;
    if (*o.r == d || o.sortores(o.r)) return;
    o.tarol(*o.r);
    ++o.r;
  }
}

// The fields of the record at o.r, field by field, joined by ',' and counted into db, up to
// its line break; false, the error recorded, on a broken quoted field.
[[gnu::always_inline]] inline bool mezoket_olvas(olvasas& o, char d, const keszlet& nyers_jelek,
                                                 const keszlet& idezett_jelek, std::size_t& db) {
  for (;;) {
    if (*o.r == '"') {
      if (!idezett_mezo(o, d, idezett_jelek)) return false;
    } else {
      nyers_mezo(o, d, nyers_jelek);
    }
    ++db;
    if (*o.r != d) return true;
    *o.ki++ = ',';
    ++o.r;
  }
}

// Reads the records of the range, `mezok` fields each (0: any number), only the first one when
// `egyet`; records without a quote or a byte to store are only looked over where `egyszeru`.
// `vedett` is the '\n' added behind a last line that had none: a CR before it is data.
void reszt_olvas(char* b, std::size_t vedett, char d, std::size_t mezok, bool egyet,
                 bool egyszeru_rekordok, resz& z) {
  const keszlet nyers_jelek{d, '\n', '\r', csv_jel, ','};
  const keszlet idezett_jelek{'"', '\n', '\r', csv_jel, ','};
  const keszlet egyszeru_jelek{d, '"', ','};
  const bool egyszeru = egyszeru_rekordok && !egyet && !hatarolot_is_keres(d);
  olvasas o{b,           b + z.vege,  vedett == nincs ? nullptr : b + vedett,
            z,           b + z.eleje, b + z.eleje,
            b + z.eleje, z.sora};
  std::uint64_t elozo = 0;  // the line of the last row
  if (!egyet) z.kezdet.reserve((z.vege - z.eleje) / 16);
  while (o.r < o.vege) {
    if (o.sortores(o.r)) {  // an empty line
      o.r += *o.r == '\n' ? 1 : 2;
      ++o.sor;
      continue;
    }
    // A row is rewritten from its own first byte, as the table file's rows are: one without
    // quotes moves nothing.
    if (o.helyben) o.ki = b + (o.r - b);
    o.sor_eleje = o.ki;
    const std::uint64_t sora = o.sor;
    std::size_t db = 0;
    if (const char* const e = egyszeru && o.helyben
                                  ? egyszeru_rekord(o.r, o.vege, d, egyszeru_jelek, o.vedett, db)
                                  : nullptr) {
      if (d != ',') std::replace(o.ki, o.ki + (e - o.r), d, ',');
      o.ki += e - o.r;
      o.r = e;
    } else if (!mezoket_olvas(o, d, nyers_jelek, idezett_jelek, db)) {
      return;
    }
    o.r += *o.r == '\n' ? 1 : 2;
    *o.ki++ = '\n';
    if (mezok != 0 && db != mezok) {
      o.hibas(hiba_fajta::mezoszam, sora, db);
      return;
    }
    const std::size_t i = z.kezdet.size();
    z.kezdet.push_back(static_cast<std::uint64_t>(o.sor_eleje - (o.helyben ? b : z.kulon.data())));
    if (i == 0) {
      z.elso_sor = sora;
    } else if (sora != elozo + 1) {
      z.ugrasok.emplace_back(i, sora);
    }
    elozo = sora;
    ++o.sor;
    if (egyet) break;
  }
  if (!o.helyben) z.kulon.resize(static_cast<std::size_t>(o.ki - z.kulon.data()));
  z.olvasva = static_cast<std::size_t>(o.r - b);
  z.olvasva_sora = o.sor;
}

std::string hiba_szovege(const olvasasi_hiba& h, const std::string& nev, std::size_t mezok) {
  const std::string hol =
      "a(z) \"" + kiirhato(nev) + "\" fajl " + std::to_string(h.sor) + ". soraban";
  switch (h.fajta) {
    case hiba_fajta::mezoszam:
      return "Hibas mezoszam " + hol + ": " + std::to_string(h.mezok) + " mezo, a fejlecben " +
             std::to_string(mezok) + "!";
    case hiba_fajta::nyitott_idezojel:
      return "Lezaratlan idezojel " + hol + "!";
    default:
      return "Hibas bajt a zaro idezojel utan " + hol + "!";
  }
}

// The rows the ranges read, as one row store over the text `tar`, the rows a range stored apart
// appended to it; or the first range's error: a range read wrongly can only follow one with an
// error, which is named first.
hibauzenet sortarba_gyujt(const std::shared_ptr<std::string>& tar, std::vector<resz>& reszek,
                          std::size_t mezok, const std::string& nev, sortar& uj) {
  std::size_t sorok = 0, kulon = 0;
  bool sorrol_sorra = true;
  std::uint64_t kovetkezo_sor = 0;
  for (const resz& z : reszek) {
    if (z.hiba.fajta != hiba_fajta::nincs) return hiba_szovege(z.hiba, nev, mezok);
    if (z.kezdet.empty()) continue;
    sorrol_sorra =
        sorrol_sorra && z.ugrasok.empty() && (kovetkezo_sor == 0 || z.elso_sor == kovetkezo_sor);
    kovetkezo_sor = z.elso_sor + z.kezdet.size();
    sorok += z.kezdet.size();
    kulon += z.kulon.size();
  }
  std::string& s = *tar;
  uj.tar = tar;
  if (kulon > 0) s.reserve(s.size() + kulon);
  uj.kezdet.reserve(sorok);
  if (!sorrol_sorra) uj.helyek.reserve(sorok);
  for (resz& z : reszek) {
    const std::uint64_t alap = s.size();
    for (std::size_t i = 0; i < z.kezdet.size(); ++i)
      uj.kezdet.push_back(z.kezdet[i] + (i >= z.atteres ? alap : 0));
    s += z.kulon;
    std::string().swap(z.kulon);
    if (!sorrol_sorra) {
      std::uint64_t hely = z.elso_sor;
      auto u = z.ugrasok.begin();
      for (std::size_t i = 0; i < z.kezdet.size(); ++i, ++hely) {
        if (u != z.ugrasok.end() && u->first == i) hely = (u++)->second;
        uj.helyek.push_back(hely);
      }
    }
  }
  if (sorok > 0) {
    uj.legrovidebb = uj.leghosszabb = mezok;
    for (const resz& z : reszek)
      if (!z.kezdet.empty() && sorrol_sorra) {
        uj.elso_sor = z.elso_sor;
        break;
      }
  }
  return {};
}

}  // namespace

hibauzenet csv_fejlecet_olvas(std::string& s, std::size_t bom, std::size_t vedett, char d,
                          const std::string& nev, std::vector<std::string>& oszlopok,
                          std::size_t& eleje, std::uint64_t& eleje_sora) {
  const std::string nincs_fejlec = "Nincs fejlec a(z) \"" + kiirhato(nev) + "\" fajlban!";
  if (s.size() == bom) return nincs_fejlec;
  resz fej;
  fej.eleje = bom;
  fej.vege = s.size();
  fej.sora = 1;
  reszt_olvas(s.data(), vedett, d, 0, true, false, fej);
  if (fej.hiba.fajta != hiba_fajta::nincs) return hiba_szovege(fej.hiba, nev, 0);
  if (fej.kezdet.empty()) return nincs_fejlec;
  const std::string& hol = fej.atteres == 0 ? fej.kulon : s;
  std::string oszlop;
  cellankent(hol.data() + fej.kezdet[0], hol.data() + hol.size(),
             [&](const char* tol, const char* ig) {
               oszlop.clear();
               cellat_visszaalakit({tol, static_cast<std::size_t>(ig - tol)}, oszlop);
               oszlopok.push_back(oszlop);
               return true;
             });
  eleje = fej.olvasva;
  eleje_sora = fej.olvasva_sora;
  return {};
}

hibauzenet csv_rekordokat_olvas(const std::shared_ptr<std::string>& tar, std::size_t eleje,
                                std::uint64_t eleje_sora, std::size_t vedett, char d,
                                std::size_t mezok, const std::string& nev,
                                const beallitasok& beall, sortar& uj) {
  std::string& s = *tar;
  char* const b = s.data();
  std::vector<resz> reszek;
  for (const csv_tartomany& tr : csv_tartomanyokra_vag(b, s.size(), d, eleje, eleje_sora, beall)) {
    resz& z = reszek.emplace_back();
    z.eleje = tr.eleje;
    z.vege = tr.vege;
    z.sora = tr.sora;
  }
  const std::thread::id hivo = std::this_thread::get_id();
  parhuzamosan(tartomanyok_szalai(beall.szalak, reszek.size()), reszek.size(), [&](std::size_t i) {
    reszt_olvas(b, vedett, d, mezok, false, beall.csv_egyszeru_rekordok, reszek[i]);
    if (std::this_thread::get_id() == hivo) haladas_all(reszek[i].sora);
  });
  return sortarba_gyujt(tar, reszek, mezok, nev, uj);
}

hibauzenet csv_szovegbol_beolvas(std::string szoveg, char d, const std::string& nev, tabla& t,
                                 const beallitasok& beall) {
  // Read as CSV, a compressed file would fail only at a later record, with a misleading message.
  if (const char* const f = tomorito_neve(szoveg))
    return "A(z) \"" + kiirhato(nev) + "\" fajl tomoritett (" + f + "), elobb ki kell bontani!";
  auto tar = std::make_shared<std::string>(std::move(szoveg));
  std::string& s = *tar;
  const std::size_t bom = s.starts_with("\xef\xbb\xbf") ? 3 : 0;
  // Every record, the last too, ends in a '\n' of the text, which the stored row reuses.
  const std::size_t vedett = sortorest_zar(s, bom);
  std::vector<std::string> oszlopok;
  std::size_t eleje = 0;
  std::uint64_t eleje_sora = 0;
  if (hibauzenet h = csv_fejlecet_olvas(s, bom, vedett, d, nev, oszlopok, eleje, eleje_sora))
    return h;
  sortar uj;
  if (hibauzenet h = csv_rekordokat_olvas(tar, eleje, eleje_sora, vedett, d, oszlopok.size(), nev,
                                          beall, uj))
    return h;
  t.nev = nev;
  t.oszlopok = std::move(oszlopok);
  t.sorok = std::move(uj);
  return {};
}
