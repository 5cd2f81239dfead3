// The first pass a window of whole lines at a time, the state between windows kept to where a
// block that runs on began; a window that ends inside a join list or a header is read again
// from that block's start, as a larger window where it must. Then the rows read back a piece
// at a time.
#include "tablafajl/folyam.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "alap/bemenet.h"
#include "alap/uzenet.h"
#include "tablafajl/szerkezet.h"
#include "tablafajl/tartomanyok.h"

namespace {

constexpr std::size_t nincs = std::string::npos;

// Appends the file's bytes [hol, hol + n) to s, fewer at its end; false when a read fails.
bool olvas_innen(int fd, std::uint64_t hol, std::size_t n, std::string& s) {
  const std::size_t eleje = s.size();
  s.resize(eleje + n);
  std::size_t kesz = 0;
  bool jo = true;
  while (kesz < n) {
    const ssize_t r =
        ::pread(fd, s.data() + eleje + kesz, n - kesz, static_cast<off_t>(hol + kesz));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      jo = r == 0;
      break;
    }
    kesz += static_cast<std::size_t>(r);
  }
  s.resize(eleje + kesz);
  return jo;
}

// Hands the file's bytes from `hol` on to f a MiB at a time, until f returns false or the file
// ends; false when a read fails.
template <class F>
bool vegig_olvas(int fd, std::uint64_t hol, F&& f) {
  // What is left of a small file is read in a piece of its size, not in a MiB made for it.
  std::size_t darab = std::size_t{1} << 20;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const auto meret = static_cast<std::uint64_t>(st.st_size);
    darab = static_cast<std::size_t>(std::min<std::uint64_t>(meret - std::min(hol, meret) + 1, darab));
  }
  std::string s;
  for (;;) {
    s.clear();
    if (!olvas_innen(fd, hol, darab, s)) return false;
    if (s.empty() || !f(std::string_view(s))) return true;
    hol += s.size();
  }
}

// Whether the file holds more than line breaks and 0x1A bytes from `hol` on.
bool tobb_van_utana(int fd, std::uint64_t hol, bool& tobb) {
  tobb = false;
  return vegig_olvas(fd, hol, [&](std::string_view c) {
    tobb = c.find_first_not_of("\x1a\r\n") != std::string_view::npos;
    return !tobb;
  });
}

// The line of the file's first 0x1A from `hol` (the line start of line `sora`) on, where more
// than line breaks and 0x1A bytes follow it; 0 where none does.
bool vagas_sorat_keres(int fd, std::uint64_t hol, std::uint64_t sora, std::uint64_t& vagas) {
  vagas = 0;
  std::uint64_t jel = 0;
  bool talalt = false;
  if (!vegig_olvas(fd, hol, [&](std::string_view c) {
        const std::size_t i = c.find('\x1a');
        sora += static_cast<std::uint64_t>(
            std::count(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(std::min(i, c.size())), '\n'));
        if (i != std::string_view::npos) {
          talalt = true;
          jel = hol + i;
          return false;
        }
        hol += c.size();
        return true;
      }))
    return false;
  bool tobb = false;
  if (talalt && !tobb_van_utana(fd, jel, tobb)) return false;
  if (tobb) vagas = sora;
  return true;
}

std::string vagas_figyelmeztetese(std::uint64_t sor) {
  return "Figyelem: a(z) " + std::to_string(sor) +
         ". sorban 0x1A bajt van, a fajl tobbi resze kimarad!";
}

}  // namespace

bool pontos_szelessegu(const tabla_helye& t) {
  return t.sorai == 0 || (t.fej.sorok.legrovidebb == t.fej.oszlopok.size() &&
                          t.fej.sorok.leghosszabb == t.fej.oszlopok.size());
}

hibauzenet vazat_olvas(int fd, std::size_t ablak, const beallitasok& beall, tablafajl_vaza& v,
                       figyelmeztetesek* figy) {
  tablafajl_vaza uj;
  figyelmeztetesek fejek, sorok_figy;
  std::unordered_set<std::string> nevek;
  std::uint64_t elvagva = 0;
  std::uint64_t pos = 0, sora = 1;  // the window's start, a line start, and its line
  bool blokkban = false;            // the window starts inside the block of the one before
  bool lista_megvan = false;
  std::size_t folyo = nincs;  // the table whose rows run on into the window; none: the list's
  std::size_t meret = std::max<std::size_t>(ablak, 2);
  const auto tar = std::make_shared<std::string>();
  std::string& s = *tar;

  // A fault: the reader in memory would have told a 0x1A with text behind it first, and the
  // headers before the faulty one.
  const auto hibaval = [&](std::string uzenet) -> hibauzenet {
    if (figy == nullptr) return uzenet;
    if (elvagva == 0 && !vagas_sorat_keres(fd, pos, sora, elvagva))
      return bemenet_hibaja(bemenet_hiba::olvasas, {}, false);
    if (elvagva != 0) figy->push_back(vagas_figyelmeztetese(elvagva));
    figy->insert(figy->end(), fejek.begin(), fejek.end());
    return uzenet;
  };

  for (bool utolso = false; !utolso;) {
    // A window of whole lines: cut behind its last line break, grown while one line fills it.
    for (std::size_t n = meret;; n *= 2) {
      s.clear();
      if (!olvas_innen(fd, pos, n, s)) return bemenet_hibaja(bemenet_hiba::olvasas, {}, false);
      if (s.size() < n) {
        utolso = true;
        break;
      }
      if (const std::size_t lf = s.rfind('\n'); lf != nincs) {
        s.resize(lf + 1);
        break;
      }
    }
    const std::size_t nyers = s.size();
    std::size_t vedett;
    std::uint64_t sorai, vagas;
    const std::vector<tartomany> tr = tartomanyokat_felmer(s, beall, vedett, sorai, vagas);
    if (!tr.empty() && tr.back().vag != nincs) {
      bool tobb = false;
      if (vagas == 0 && !utolso && !tobb_van_utana(fd, pos + nyers, tobb))
        return bemenet_hibaja(bemenet_hiba::olvasas, {}, false);
      if (tobb) vagas = tr.back().sora + tr.back().sortoresek;
      if (vagas != 0) elvagva = sora + vagas - 1;
      utolso = true;
      uj.vege = pos + tr.back().vag;
    } else if (utolso) {
      uj.vege = pos + nyers;
    }
    std::vector<blokk> blokkok = blokkokra_bont(s.data(), s.size(), tr, sorai);
    for (blokk& bl : blokkok) {
      bl.sora += sora - 1;
      bl.vegsor += sora - 1;
    }
    bool ujra = false;
    for (std::size_t k = 0; k < blokkok.size() && !ujra; ++k) {
      const blokk& bl = blokkok[k];
      const bool nyitott = !utolso && bl.vege == s.size();
      std::size_t sorok_eleje = bl.eleje;
      if (k == 0 && bl.eleje == 0 && blokkban) {
        if (folyo == nincs) continue;  // the lines behind the join list
      } else {
        // A join list or a header that the window cuts is read again from its block's start.
        if (nyitott && !(lista_megvan ? tablafej_lezarva(s.data(), bl, vedett)
                                      : join_lista_lezarva(s.data(), bl))) {
          if (bl.eleje == 0) meret *= 2;
          pos += bl.eleje;
          sora = bl.sora;
          blokkban = false;
          ujra = true;
          break;
        }
        if (!lista_megvan) {
          if (hibauzenet h = join_listat_olvas(s.data(), bl, vedett, uj.join_lista))
            return hibaval(*h);
          lista_megvan = true;
          folyo = nincs;
          continue;
        }
        tabla_helye t;
        if (hibauzenet h = tablafejet_olvas(s.data(), bl, vedett, t.fej, sorok_eleje, t.sora))
          return hibaval(*h);
        if (figy != nullptr) fejet_figyel(t.fej, bl.sora, t.sora - bl.sora, nevek, fejek);
        t.eleje = pos + sorok_eleje;
        folyo = uj.tablak.size();
        uj.tablak.push_back(std::move(t));
      }
      tabla_helye& t = uj.tablak[folyo];
      if (sorok_eleje < bl.vege) {
        const tabla d = sorokat_atir(tar, sorok_eleje, bl.vege, vedett, t.sora + t.sorai, beall);
        t.fej.sorok.legrovidebb = std::min(t.fej.sorok.legrovidebb, d.sorok.legrovidebb);
        t.fej.sorok.leghosszabb = std::max(t.fej.sorok.leghosszabb, d.sorok.leghosszabb);
        t.sorai += sorok_szama(d.sorok);
        if (figy != nullptr) ures_sorokat_figyel(d, sorok_figy);
      }
      // The '\n' added behind a last line is not the file's.
      t.vege = utolso ? std::min(pos + bl.vege, uj.vege) : pos + bl.vege;
    }
    if (ujra) continue;
    meret = std::max<std::size_t>(ablak, 2);
    blokkban = !blokkok.empty() && blokkok.back().vege == s.size();
    pos += s.size();
    sora += sorai - 1;
  }
  if (!lista_megvan) return hibaval("Ures a bemeneti fajl!");
  if (figy != nullptr) {
    if (elvagva != 0) figy->push_back(vagas_figyelmeztetese(elvagva));
    figy->insert(figy->end(), fejek.begin(), fejek.end());
    figy->insert(figy->end(), sorok_figy.begin(), sorok_figy.end());
  }
  v = std::move(uj);
  return {};
}

hibauzenet sorokat_olvas(int fd, const tablafajl_vaza& v, const tabla_helye& t,
                         std::size_t darab_bajtjai, const beallitasok& beall,
                         const std::function<bool(const tabla&)>& darab) {
  std::uint64_t hol = t.eleje, sora = t.sora;
  while (hol < t.vege) {
    const auto tar = std::make_shared<std::string>();
    std::string& s = *tar;
    for (std::size_t n = std::max<std::size_t>(darab_bajtjai, 2);; n *= 2) {
      s.clear();
      const auto kell = static_cast<std::size_t>(std::min<std::uint64_t>(n, t.vege - hol));
      // The file was read through once: a read that ends early means it changed since.
      if (!olvas_innen(fd, hol, kell, s) || s.size() < kell)
        return bemenet_hibaja(bemenet_hiba::olvasas, {}, false);
      if (hol + s.size() == t.vege) break;
      if (const std::size_t lf = s.rfind('\n'); lf != nincs) {
        s.resize(lf + 1);
        break;
      }
    }
    hol += s.size();
    // Only the input's last line can lack its line break, as only the reader adds it.
    std::size_t vedett = nincs;
    if (s.back() != '\n' && hol == v.vege) {
      vedett = s.size();
      s += '\n';
    }
    tabla d = sorokat_atir(tar, 0, s.size(), vedett, sora, beall);
    d.nev = t.fej.nev;
    d.oszlopok = t.fej.oszlopok;
    sora += sorok_szama(d.sorok);
    if (!darab(d)) break;
  }
  return {};
}
