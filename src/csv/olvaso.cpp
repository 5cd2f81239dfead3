// The CSV reader: records into the row store, cut into ranges at record ends outside quotes
// (found by a first pass over the quotes' parity) that the workers rewrite in place. The
// stored form of cells is csv_cella's, reading the file csv_fajl's; the join is not this unit's.
#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

#include "csv/cella.h"
#include "csv/olvaso.h"
#include "alap/haladas.h"
#include "alap/szalak.h"
#include "alap/uzenet.h"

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
      } else if (*c == '\n' || (*c == '\r' && c[1] == '\n' && c + 1 != vedett)) {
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
// `kulon`, where a stored form grew beyond the bytes it was read from.
struct resz {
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

// Reads the records of the range, `mezok` fields each (0: any number), only the first one when
// `egyet`. `vedett` is the '\n' added behind a last line that had none: a CR before it is data.
void reszt_olvas(char* b, std::size_t vedett, char d, std::size_t mezok, bool egyet, resz& z) {
  const keszlet nyers_jelek{d, '\n', '\r', csv_jel, ','};
  const keszlet idezett_jelek{'"', '\n', '\r', csv_jel, ','};
  const char* const vege = b + z.vege;
  const char* r = b + z.eleje;
  char* ki = b + z.eleje;  // in place until a stored form would overtake what is still unread
  bool helyben = true;
  std::uint64_t sor = z.sora;
  std::uint64_t elozo = 0;  // the line of the last row
  char* sor_eleje = ki;
  if (!egyet) z.kezdet.reserve((z.vege - z.eleje) / 16);
  const bool egyszeru = csv_egyszeru_rekordok && !egyet && !hatarolot_is_keres(d);
  const keszlet egyszeru_jelek{d, '"', ','};
  const char* const vedett_p = vedett == nincs ? nullptr : b + vedett;

  const auto masol = [&](const char* tol, const char* ig) {
    if (ki != tol) std::memmove(ki, tol, static_cast<std::size_t>(ig - tol));
    ki += ig - tol;
  };
  // The byte at r, taking two bytes where it took one: once in place would write over r, the
  // row so far and the rest of the range move to a buffer of their own, twice as long as the
  // bytes left can need.
  const auto tarol = [&](char c) {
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
  };
  const auto sortores_e = [&](const char* p) {
    return *p == '\n' ||
           (*p == '\r' && p[1] == '\n' && static_cast<std::size_t>(p + 1 - b) != vedett);
  };
  const auto hibas = [&](hiba_fajta f, std::uint64_t hol, std::size_t db = 0) {
    z.hiba = {f, hol, db};
    z.olvasva = static_cast<std::size_t>(r - b);
    z.olvasva_sora = sor;
  };

  while (r < vege) {
    if (sortores_e(r)) {  // an empty line
      r += *r == '\n' ? 1 : 2;
      ++sor;
      continue;
    }
    // A row is rewritten from its own first byte, as the table file's rows are: one without
    // quotes moves nothing.
    if (helyben) ki = b + (r - b);
    sor_eleje = ki;
    const std::uint64_t sora = sor;
    std::size_t db = 0;
    if (const char* const e =
            egyszeru && helyben ? egyszeru_rekord(r, vege, d, egyszeru_jelek, vedett_p, db)
                                : nullptr) {
      if (d != ',') std::replace(ki, ki + (e - r), d, ',');
      ki += e - r;
      r = e;
    } else {
      for (;;) {  // a field
        if (*r == '"') {
          const std::uint64_t nyitva = sor;
          ++r;
          for (;;) {
            const char* const e = kovetkezo(r, vege, idezett_jelek);
            masol(r, e);
            r = e;
            if (r == vege) return hibas(hiba_fajta::nyitott_idezojel, nyitva);
            if (*r != '"') {
              if (*r == '\n') ++sor;
              tarol(*r);
              ++r;
            } else if (r[1] == '"') {
              *ki++ = '"';
              r += 2;
            } else {
              ++r;
              break;
            }
          }
          if (*r != d && !sortores_e(r)) return hibas(hiba_fajta::idezojel_utan, sor);
        } else {
          for (;;) {
            const char* const e = kovetkezo(r, vege, nyers_jelek);
            masol(r, e);
            r = e;
            if (*r == d || sortores_e(r)) break;
            tarol(*r);
            ++r;
          }
        }
        ++db;
        if (*r != d) break;
        *ki++ = ',';
        ++r;
      }
    }
    r += *r == '\n' ? 1 : 2;
    *ki++ = '\n';
    if (mezok != 0 && db != mezok) return hibas(hiba_fajta::mezoszam, sora, db);
    const std::size_t i = z.kezdet.size();
    z.kezdet.push_back(static_cast<std::uint64_t>(sor_eleje - (helyben ? b : z.kulon.data())));
    if (i == 0) {
      z.elso_sor = sora;
    } else if (sora != elozo + 1) {
      z.ugrasok.emplace_back(i, sora);
    }
    elozo = sora;
    ++sor;
    if (egyet) break;
  }
  if (!helyben) z.kulon.resize(static_cast<std::size_t>(ki - z.kulon.data()));
  z.olvasva = static_cast<std::size_t>(r - b);
  z.olvasva_sora = sor;
}

// A piece of the text as the first pass over it finds it, before anything is moved: its
// quotes and line breaks, and, for either parity of quotes before it, whether a quote in it
// stands inside an unquoted field and where its first line break outside quotes is.
struct felmeres {
  std::size_t eleje = 0, vege = 0;
  std::uint64_t idezojelek = 0, sortoresek = 0;
  bool kobor[2] = {false, false};
  std::size_t elso_lf[2] = {nincs, nincs};
  std::uint64_t lf_elotte[2] = {0, 0};
};

void felmer(const char* b, char d, felmeres& f) {
  const char* p = b + f.eleje;
  const char* const vege = b + f.vege;
  std::uint64_t q = 0, lf = 0;
  for (;;) {
    // Words of neither kind, and words of line breaks alone once both first ones are known,
    // are only counted.
    while (vege - p >= 8) {
      const std::uint64_t w = szo(p);
      if (nulla_bajtok(w ^ mind('"')) != 0) break;
      const std::uint64_t l = nulla_bajtok(w ^ mind('\n'));
      if (l != 0 && f.elso_lf[q & 1] == nincs) break;
      // The top bits summed by a product: a popcount without the instruction is a call.
      lf += (l >> 7) * mind('\x01') >> 56;
      p += 8;
    }
    const char* const resz_vege = std::min(p + 8, vege);
    if (p == resz_vege) break;
    for (; p < resz_vege; ++p) {
      if (*p == '"') {
        // A quote opens a field after a delimiter or a line break, or is the second of a pair.
        const char elotte = p[-1];
        if (elotte != d && elotte != '\n' && elotte != '"') f.kobor[q & 1] = true;
        ++q;
      } else if (*p == '\n') {
        if (f.elso_lf[q & 1] == nincs) {
          f.elso_lf[q & 1] = static_cast<std::size_t>(p - b);
          f.lf_elotte[q & 1] = lf;
        }
        ++lf;
      }
    }
  }
  f.idezojelek = q;
  f.sortoresek = lf;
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

}  // namespace

hibauzenet csv_szovegbol_beolvas(std::string szoveg, char d, const std::string& nev, tabla& t) {
  auto tar = std::make_shared<std::string>(std::move(szoveg));
  std::string& s = *tar;
  const std::size_t bom = s.starts_with("\xef\xbb\xbf") ? 3 : 0;
  // Every record, the last too, ends in a '\n' of the text, which the stored row reuses.
  std::size_t vedett = nincs;
  if (s.size() > bom && s.back() != '\n') {
    s.push_back('\n');
    vedett = s.size() - 1;
  }
  const std::string nincs_fejlec = "Nincs fejlec a(z) \"" + kiirhato(nev) + "\" fajlban!";
  if (s.size() == bom) return nincs_fejlec;

  resz fej;
  fej.eleje = bom;
  fej.vege = s.size();
  fej.sora = 1;
  reszt_olvas(s.data(), vedett, d, 0, true, fej);
  if (fej.hiba.fajta != hiba_fajta::nincs) return hiba_szovege(fej.hiba, nev, 0);
  if (fej.kezdet.empty()) return nincs_fejlec;
  std::vector<std::string> oszlopok;
  {
    const std::string& hol = fej.atteres == 0 ? fej.kulon : s;
    std::string nev_;
    cellankent(hol.data() + fej.kezdet[0], hol.data() + hol.size(),
               [&](const char* eleje, const char* vege) {
                 nev_.clear();
                 cellat_visszaalakit({eleje, static_cast<std::size_t>(vege - eleje)}, nev_);
                 oszlopok.push_back(nev_);
                 return true;
               });
  }
  const std::size_t mezok = oszlopok.size();
  const std::size_t eleje = fej.olvasva;
  const std::size_t n = s.size();
  const std::uint64_t eleje_sora = fej.olvasva_sora;
  char* const b = s.data();

  // Ranges end at line breaks outside quotes. Which are outside follows from the parity of the
  // quotes before them as long as every quote opens a field, closes it or is doubled within;
  // a quote inside an unquoted field is data, and from one on the text is read on one thread.
  std::vector<resz> reszek;
  {
    const std::size_t hossz = (n - eleje) / 4 < csv_darab_bajtjai ? n - eleje : csv_darab_bajtjai;
    std::vector<felmeres> darabok;
    for (std::size_t p = eleje; p < n; p += hossz) {
      felmeres f;
      f.eleje = p;
      f.vege = std::min(n, p + hossz);
      darabok.push_back(f);
    }
    if (darabok.size() > 1)
      parhuzamosan(darabok.size(), [&](std::size_t i) { felmer(b, d, darabok[i]); });
    std::vector<std::pair<std::size_t, std::uint64_t>> hatarok{{eleje, eleje_sora}};
    std::uint64_t q = 0, lf = eleje_sora - 1;  // quotes and line breaks before the piece
    for (std::size_t i = 0; i < darabok.size(); ++i) {
      const felmeres& f = darabok[i];
      const std::size_t par = q & 1;
      if (i > 0 && f.elso_lf[par] != nincs && f.elso_lf[par] + 1 < n)
        hatarok.emplace_back(f.elso_lf[par] + 1, lf + f.lf_elotte[par] + 2);
      if (f.kobor[par]) {
        hatarok.resize(1);
        break;
      }
      q += f.idezojelek;
      lf += f.sortoresek;
    }
    for (std::size_t i = 0; i < hatarok.size(); ++i) {
      resz z;
      z.eleje = hatarok[i].first;
      z.sora = hatarok[i].second;
      z.vege = i + 1 < hatarok.size() ? hatarok[i + 1].first : n;
      reszek.push_back(std::move(z));
    }
  }
  const std::thread::id hivo = std::this_thread::get_id();
  const auto olvas = [&](std::size_t i) {
    reszt_olvas(b, vedett, d, mezok, false, reszek[i]);
    if (std::this_thread::get_id() == hivo) haladas_all(reszek[i].sora);
  };
  if (reszek.size() > 1) {
    parhuzamosan(reszek.size(), olvas);
  } else if (!reszek.empty()) {
    olvas(0);
  }

  // A range read wrongly can only follow one with an error, which is named first.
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

  sortar uj;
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
  t.nev = nev;
  t.oszlopok = std::move(oszlopok);
  t.sorok = std::move(uj);
  return {};
}
