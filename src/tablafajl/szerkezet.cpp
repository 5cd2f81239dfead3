// The format's structure: blocks, the join list, the tables' headers, and the warnings that
// headers and rows give rise to.
#include "tablafajl/szerkezet.h"

#include <algorithm>
#include <cstring>

#include "alap/tartomany.h"
#include "alap/uzenet.h"

namespace {

std::string hiba_a_sorban(const char* mi, std::uint64_t sor, const char* mi_hianyzik) {
  return std::string("Hibas ") + mi + " a(z) " + std::to_string(sor) + ". sorban: nincs \"" +
         mi_hianyzik + "\"!";
}

std::vector<std::string> tisztitott_darabok(std::string_view szoveg) {
  std::vector<std::string_view> darabok = darabol(szoveg, ",", 0);
  tisztit(darabok);
  // The pieces are views into the caller's text, so they are copied into strings that outlive it.
  return {darabok.begin(), darabok.end()};
}

// Where the line starting at p ends: its '\n', which the block ending at `vege` holds.
std::size_t sor_vege(const char* b, std::size_t p, std::size_t vege) {
  // p must be below `vege`: a null from memchr is not checked for, so callers stop at the block's
  // end.
  return static_cast<std::size_t>(static_cast<const char*>(std::memchr(b + p, '\n', vege - p)) - b);
}

}  // namespace

std::vector<blokk> blokkokra_bont(const char* b, std::size_t n,
                                  const std::vector<tartomany>& tartomanyok, std::uint64_t sorok) {
  std::vector<blokk> blokkok;
  std::size_t eleje = 0;
  std::uint64_t sora = 1;
  const auto lezar = [&](std::size_t vege, std::uint64_t vegsor) {
    // Leading, trailing and repeated empty lines leave no bytes between them, so no block is ever
    // empty.
    if (vege > eleje) blokkok.push_back({eleje, vege, sora, vegsor});
  };
  for (const tartomany& t : tartomanyok) {
    for (const ures_hely& u : t.uresek) {
      lezar(u.poz, t.sora + u.elotte);
      // The separator itself is skipped: one byte for LF, two for CR LF.
      eleje = u.poz + (b[u.poz] == '\n' ? 1 : 2);
      sora = t.sora + u.elotte + 1;
    }
  }
  lezar(n, sorok);
  return blokkok;
}

hibauzenet join_listat_olvas(const char* b, const blokk& j, std::size_t vedett,
                             std::vector<std::string>& lista) {
  std::string szoveg;
  std::size_t nyito = std::string::npos;
  std::size_t zaro = std::string::npos;
  for (std::size_t p = j.eleje; p < j.vege && zaro == std::string::npos;) {
    const std::size_t lf = sor_vege(b, p, j.vege);
    const std::size_t eddig = szoveg.size();
    if (p > j.eleje) szoveg += '\n';
    szoveg.append(b + p, tartalom_vege(b, p, lf, vedett) - p);
    if (nyito == std::string::npos) nyito = szoveg.find('(', eddig);
    // Starting behind the '(' ignores an earlier ')', as in "x)(a,b)"; starting at `eddig` avoids
    // searching the earlier lines again.
    if (nyito != std::string::npos) zaro = szoveg.find(')', std::max(eddig, nyito + 1));
    p = lf + 1;
  }
  if (nyito == std::string::npos) return hiba_a_sorban("join lista", j.sora, "(");
  const std::string_view nevek(szoveg);
  // A missing ')' is no error: the list then runs to the block's end.
  lista = tisztitott_darabok(zaro == std::string::npos ? nevek.substr(nyito + 1)
                                                       : nevek.substr(nyito + 1, zaro - nyito - 1));
  return {};
}

// "t(a,b\nc)\n" gives the name "t" and the columns "a" and "b\nc". On failure t is untouched, but
// `p` and `sora` may have moved.
hibauzenet tablafejet_olvas(const char* b, const blokk& bl, std::size_t vedett, tabla& t,
                            std::size_t& p, std::uint64_t& sora) {
  std::string fej;
  p = bl.eleje;
  sora = bl.sora;
  for (;;) {
    const std::size_t lf = sor_vege(b, p, bl.vege);
    const std::size_t vege = tartalom_vege(b, p, lf, vedett);
    ++sora;
    // Only a ')' at the line's end closes the header, so "t(a),b)" has the columns "a)" and "b".
    if (b[vege - 1] == ')') {
      fej.append(b + p, vege - 1 - p);
      p = lf + 1;
      break;
    }
    // Returning at the block's last line keeps p inside the block for sor_vege.
    if (lf + 1 == bl.vege) return hiba_a_sorban("tablafej", bl.sora, ")");
    fej.append(b + p, vege - p);
    fej += '\n';
    p = lf + 1;
  }
  const std::size_t fej_nyito = fej.find('(');
  if (fej_nyito == std::string::npos) return hiba_a_sorban("tablafej", bl.sora, "(");
  // The name keeps its edge spaces, unlike the columns; fejet_figyel warns of them.
  t.nev = fej.substr(0, fej_nyito);
  t.oszlopok = tisztitott_darabok(std::string_view(fej).substr(fej_nyito + 1));
  return {};
}

void fejet_figyel(const tabla& t, std::uint64_t sora, std::uint64_t sorai,
                  std::unordered_set<std::string>& nevek, figyelmeztetesek& figy) {
  std::string nev = "\"";
  nev += kiirhato(t.nev);
  nev += '"';
  const std::string hol = std::to_string(sora);
  if (sorai > 1)
    figy.push_back("Figyelem: a(z) " + nev + " tabla fejlece tobb sorra tort (" + hol +
                   ". sor), az oszlopnevben sortores van!");
  if (t.nev != tisztitott(t.nev) || t.nev.starts_with("\xef\xbb\xbf"))
    figy.push_back("Figyelem: a(z) " + nev + " tabla nevenek szelen (" + hol +
                   ". sor) szokoz vagy BOM all, ez is a nev resze!");
  // The insert also records the name for later headers, so tables must come here in file order.
  if (!nevek.insert(t.nev).second)
    figy.push_back("Figyelem: a(z) " + nev + " nevu tabla ismet szerepel (" + hol +
                   ". sor), a join lista csak az elsot eri el!");
}

void ures_sorokat_figyel(const tabla& t, figyelmeztetesek& figy) {
  for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i) {
    const std::string_view sor = sor_szovege(t.sorok, i);
    // A row already stripped to nothing is reported too, since searching an empty text also gives
    // npos.
    if (sor.find_first_not_of(" \r") != std::string_view::npos) continue;
    figy.push_back("Figyelem: a(z) " + std::to_string(sor_helye(t.sorok, i)) +
                   ". sor csak szokozokbol vagy CR bajtokbol all, nem valaszt el tablakat!");
  }
}

// Stricter than join_listat_olvas, which accepts a list without its ')'.
bool join_lista_lezarva(const char* b, const blokk& j) {
  const void* nyito = std::memchr(b + j.eleje, '(', j.vege - j.eleje);
  if (nyito == nullptr) return false;
  const char* const n = static_cast<const char*>(nyito) + 1;
  return std::memchr(n, ')', static_cast<std::size_t>(b + j.vege - n)) != nullptr;
}

// Uses the same line-end test as tablafejet_olvas; true does not promise that the header has a
// '('.
bool tablafej_lezarva(const char* b, const blokk& bl, std::size_t vedett) {
  for (std::size_t p = bl.eleje; p < bl.vege;) {
    const std::size_t lf = sor_vege(b, p, bl.vege);
    const std::size_t vege = tartalom_vege(b, p, lf, vedett);
    // Without `vege > p`, a line with no content would be judged by the byte before it.
    if (vege > p && b[vege - 1] == ')') return true;
    p = lf + 1;
  }
  return false;
}
