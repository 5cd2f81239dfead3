#include "alap/haladas.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using ora = std::chrono::steady_clock;

constexpr std::size_t max_hossz = 120;
constexpr auto ujrarajzolas = std::chrono::milliseconds(100);

struct allapot {
  bool aktiv = false;
  ora::time_point kezdet;
  ora::duration kuszob = std::chrono::seconds(1);
  ora::time_point rajzolva;  // the last redraw
  szakasz sz = szakasz::olvasas;
  std::uint64_t osszes = 0;
  std::uint64_t ertek = 0;
  std::uint64_t lepes = 1;      // units between two looks at the clock
  std::size_t kiirt_hossz = 0;  // the longest line drawn, which the erasing must cover
};

allapot a;

void kiir(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t irt = ::write(STDERR_FILENO, p, n);
    if (irt <= 0) return;  // a progress line is not worth retrying or reporting
    p += irt;
    n -= static_cast<std::size_t>(irt);
  }
}

std::uint64_t mib(std::uint64_t bajt) {
  return (bajt + (1u << 19)) >> 20;
}

std::uint64_t szazalek(std::uint64_t resz, std::uint64_t egesz) {
  if (resz >= egesz) return 100;
  // Divided first where the product would overflow; no file is that large in practice.
  return resz <= std::numeric_limits<std::uint64_t>::max() / 100 ? resz * 100 / egesz
                                                                 : resz / (egesz / 100);
}

void rajzol(ora::time_point most) {
  char sor[max_hossz + 2];
  int n = 0;
  switch (a.sz) {
    case szakasz::olvasas:
      // A pipe's size is not known beforehand: only the bytes read so far are shown.
      if (a.osszes == 0) {
        n = std::snprintf(sor + 1, max_hossz, "olvasas: %llu MiB",
                          static_cast<unsigned long long>(mib(a.ertek)));
      } else {
        // Rounded down, so that 100 % means every byte is in.
        n = std::snprintf(sor + 1, max_hossz, "olvasas: %llu / %llu MiB (%llu %%)",
                          static_cast<unsigned long long>(mib(a.ertek)),
                          static_cast<unsigned long long>(mib(a.osszes)),
                          static_cast<unsigned long long>(szazalek(a.ertek, a.osszes)));
      }
      break;
    case szakasz::feldolgozas:
      // The workers take the pieces in no fixed order, and this thread hears only of its own:
      // no line number or share of the text is known here, only the text's size.
      n = std::snprintf(sor + 1, max_hossz, "feldolgozas: %llu MiB",
                        static_cast<unsigned long long>(mib(a.osszes)));
      break;
    case szakasz::osszekapcsolas:
      n = std::snprintf(sor + 1, max_hossz, "osszekapcsolas");
      break;
    case szakasz::reszekre:
      n = std::snprintf(sor + 1, max_hossz, "reszekre osztas: %llu sor",
                        static_cast<unsigned long long>(a.ertek));
      break;
    case szakasz::reszek:
      n = std::snprintf(sor + 1, max_hossz, "reszek osszekapcsolasa: %llu / %llu",
                        static_cast<unsigned long long>(a.ertek),
                        static_cast<unsigned long long>(a.osszes));
      break;
    case szakasz::osszefesules:
      n = std::snprintf(sor + 1, max_hossz, "osszefesules: %llu %%",
                        static_cast<unsigned long long>(szazalek(a.ertek, a.osszes)));
      break;
    case szakasz::iras:
      n = std::snprintf(sor + 1, max_hossz, "iras: %llu MiB, %llu sor",
                        static_cast<unsigned long long>(mib(a.ertek)),
                        static_cast<unsigned long long>(haladas_eredmeny_sorai));
      break;
  }
  std::size_t hossz =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), max_hossz - 1);
  // A line as wide as the terminal would wrap, and the carriage return could not take it back.
  winsize ablak{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ablak) == 0 && ablak.ws_col > 1) {
    hossz = std::min<std::size_t>(hossz, ablak.ws_col - 1u);
  }
  // Blanks cover what is left of a longer line drawn before.
  const std::size_t teljes = std::max(hossz, a.kiirt_hossz);
  std::memset(sor + 1 + hossz, ' ', teljes - hossz);
  sor[0] = '\r';
  kiir(sor, teljes + 1);
  a.kiirt_hossz = teljes;
  a.rajzolva = most;
}

void megnez(bool uj_szakasz) {
  const ora::time_point most = ora::now();
  if (most - a.kezdet < a.kuszob) return;
  if (!uj_szakasz && most - a.rajzolva < ujrarajzolas) return;
  rajzol(most);
}

}  // namespace

void haladas_indul() {
  a = allapot{};
  haladas_kovetkezo = std::numeric_limits<std::uint64_t>::max();
  haladas_eredmeny_sorai = 0;
  if (::isatty(STDERR_FILENO) != 1) return;
  if (const char* ms = std::getenv("TABLAJOIN_HALADAS_MS")) {
    unsigned long long ertek = 0;
    const char* vege = ms + std::strlen(ms);
    if (std::from_chars(ms, vege, ertek).ptr == vege && *ms != '\0') {
      a.kuszob = std::chrono::milliseconds(ertek);
    }
  }
  a.aktiv = true;
  a.kezdet = ora::now();
}

void haladas_szakasz(szakasz sz, std::uint64_t osszes) {
  if (!a.aktiv) return;
  a.sz = sz;
  a.osszes = osszes;
  a.ertek = 0;
  // Reading and writing report once per large block, the reader's rows one by one; the rows
  // only give the clock a look, so that the line appears during a long taking apart too.
  a.lepes = sz == szakasz::feldolgozas ? std::uint64_t{1} << 16 : 1;
  haladas_kovetkezo = a.lepes;
  megnez(true);
}

void haladas_frissit(std::uint64_t ertek) {
  if (!a.aktiv) return;
  a.ertek = ertek;
  haladas_kovetkezo = ertek + a.lepes;
  megnez(false);
}

void haladas_kikapcsol() {
  haladas_torol();
  a.aktiv = false;
  haladas_kovetkezo = std::numeric_limits<std::uint64_t>::max();
}

void haladas_torol() {
  if (a.kiirt_hossz == 0) return;
  static char ures[max_hossz + 2];
  std::memset(ures, ' ', sizeof ures);
  ures[0] = '\r';
  ures[a.kiirt_hossz + 1] = '\r';
  kiir(ures, a.kiirt_hossz + 2);
  a.kiirt_hossz = 0;
}
