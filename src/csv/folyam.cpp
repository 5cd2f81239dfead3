// Pieces of a CSV file: bytes read on until the first pass finds a record end outside quotes
// behind the first range, the text up to the last such end read as records, the rest carried
// over to the next piece.
#include "csv/folyam.h"

#include <memory>
#include <utility>

#include "alap/bemenet.h"
#include "alap/tartomany.h"
#include "alap/uzenet.h"
#include "csv/olvaso.h"
#include "csv/tartomanyok.h"

hibauzenet csv_darabonkent_olvas(const std::string& ut, char d, std::size_t darab_bajtjai,
                                 const beallitasok& beall,
                                 const std::function<bool(const tabla&)>& darab,
                                 const std::string* nev) {
  const std::string& utvonal = nev != nullptr ? *nev : ut;
  bemeneti_folyam be;
  if (const bemenet_hiba h = folyamot_nyit(ut, be); h != bemenet_hiba::nincs)
    return bemenet_hibaja(h, utvonal);
  // Each piece starts with a '\n' of its own, so that the byte before its first record can be
  // read, as the first pass reads the byte before a quote.
  std::string s = "\n";
  std::size_t cel = darab_bajtjai;
  beallitasok vagas = beall;
  vagas.csv_darab_bajtjai = std::max<std::size_t>(darab_bajtjai / 16, 4096);
  bool elso = true;
  std::uint64_t sora = 1;
  tabla t;
  t.nev = utvonal;
  for (;;) {
    if (s.size() < cel + 1 && !be.vege) {
      if (folyambol_olvas(be, s, cel + 1 - s.size()) != bemenet_hiba::nincs)
        return bemenet_hibaja(bemenet_hiba::olvasas, utvonal);
      if (elso)
        if (const char* const f = tomorito_neve(std::string_view(s).substr(1)))
          return "A(z) \"" + kiirhato(utvonal) + "\" fajl tomoritett (" + f +
                 "), elobb ki kell bontani!";
    }
    const std::size_t eleje =
        1 + (elso && std::string_view(s).substr(1).starts_with("\xef\xbb\xbf") ? 3 : 0);
    std::size_t vag = s.size(), vedett = std::string::npos;
    std::uint64_t kovetkezo_sora = 0;
    if (be.vege) {
      vedett = sortorest_zar(s, eleje);
      vag = s.size();
    } else {
      const std::vector<csv_tartomany> tr =
          csv_tartomanyokra_vag(s.data(), s.size(), d, eleje, sora, vagas);
      if (tr.size() < 2) {
        cel *= 2;  // no record end yet behind the first range
        continue;
      }
      vag = tr.back().eleje;
      kovetkezo_sora = tr.back().sora;
    }
    std::string maradek = "\n";
    if (vag < s.size()) maradek.append(s, vag, std::string::npos);
    s.resize(vag);
    auto tar = std::make_shared<std::string>(std::move(s));
    std::size_t rekordok = eleje;
    std::uint64_t rekordok_sora = sora;
    if (elso) {
      if (hibauzenet h = csv_fejlecet_olvas(*tar, eleje, vedett, d, utvonal, t.oszlopok, rekordok,
                                            rekordok_sora))
        return h;
      elso = false;
      if (!darab(t)) return {};
    }
    if (rekordok < tar->size()) {
      if (hibauzenet h = csv_rekordokat_olvas(tar, rekordok, rekordok_sora, vedett, d,
                                              t.oszlopok.size(), utvonal, beall, t.sorok))
        return h;
      if (!darab(t)) return {};
      t.sorok = sortar{};
    }
    if (be.vege) return {};
    s = std::move(maradek);
    sora = kovetkezo_sora;
    cel = darab_bajtjai;
  }
}
