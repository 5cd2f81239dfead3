#pragma once
// What the table file's readers' tests share: a table file with the format's corners at
// random, and everything a read gives written out as text, so that two ways of reading can be
// compared line by line.

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "alap/beallitasok.h"
#include "alap/figyelmeztetes.h"
#include "alap/tabla.h"
#include "tablafajl/folyam.h"
#include "tablafajl/olvaso.h"

// A table file with the format's corners at random: LF, CR LF and lone CRs, runs of empty
// lines (CR LF ones too), headers over several lines, spaces around cells, empty cells,
// long tables, now and then a 0x1A, a missing last line break, or a header without "(" or ")".
inline std::string veletlen_tablafajl(std::mt19937& v) {
  static const char* const cellak[] = {"", " ", "1", " 2", "3 ", " a b ", "\t", "x\ry", "01", "  "};
  const auto egy_a = [&](unsigned n) { return v() % n == 0; };
  const unsigned vegek = v() % 3;  // LF, CR LF, or either line by line
  const auto sortores = [&] { return vegek == 0 || (vegek == 2 && egy_a(2)) ? "\n" : "\r\n"; };
  std::string s;
  while (egy_a(4)) s += sortores();
  s += egy_a(3) ? "join( A ," : "join(A, ";
  if (egy_a(4)) s += sortores();
  s += "B) ";
  const unsigned tablak = v() % 5;
  for (unsigned t = 0; t < tablak; ++t) {
    s += sortores();
    do s += sortores(); while (egy_a(3));
    s += egy_a(20) ? "T x" : " T(";
    s += egy_a(3) ? " a ,b" : "a";
    if (egy_a(3)) (s += ",") += sortores();
    s += egy_a(20) ? ") " : " c)";
    const unsigned sorok = egy_a(4) ? 200 + v() % 3000 : v() % 6;
    for (unsigned r = 0; r < sorok; ++r) {
      s += sortores();
      const unsigned db = 1 + v() % 4;
      for (unsigned c = 0; c < db; ++c) {
        if (c > 0) s += ',';
        s += cellak[v() % std::size(cellak)];
      }
      if (s.back() == '\n') s += '0';  // an empty line would end the table
      if (egy_a(50)) s += '\r';
    }
  }
  if (!egy_a(4)) s += sortores();
  if (egy_a(8)) s[v() % s.size()] = '\x1a';
  return s;
}

// Everything a read gives, row by row, as text, and how many rows it holds.
struct olvasas_kepe {
  std::string kep;
  std::size_t sorok = 0;
  bool hibas = false;

  void sor(std::string_view mi, std::string_view ertek) {
    kep.append(mi).append(": ").append(ertek).append("\n");
  }
  void tabla_feje(const tabla& t) {
    sor("tabla", t.nev);
    for (const std::string& o : t.oszlopok) sor("oszlop", o);
    sor("legrovidebb", std::to_string(t.sorok.legrovidebb));
  }
  void sorai(const tabla& t) {
    for (std::size_t i = 0; i < sorok_szama(t.sorok); ++i)
      sor(std::to_string(sor_helye(t.sorok, i)), sor_szovege(t.sorok, i));
    sorok += sorok_szama(t.sorok);
  }
  void figyelmeztetesei(const figyelmeztetesek& figy) {
    for (const std::string& f : figy) sor("figyelem", f);
  }
};

/// The picture of szovegbol_beolvas's read, with its warnings where `figyelve`.
inline olvasas_kepe memoriaban_olvasva(const std::string& bemenet, const beallitasok& b,
                                       bool figyelve) {
  std::vector<std::string> join_lista;
  std::vector<tabla> tablak;
  figyelmeztetesek figy;
  const hibauzenet h = szovegbol_beolvas(bemenet, join_lista, tablak, b, figyelve ? &figy : nullptr);
  olvasas_kepe k;
  k.hibas = h.has_value();
  if (h) k.sor("hiba", *h);
  for (const std::string& nev : join_lista) k.sor("join", nev);
  for (const tabla& t : tablak) {
    k.tabla_feje(t);
    k.sorai(t);
  }
  k.figyelmeztetesei(figy);
  return k;
}

/// The picture of the read of the file open at `fd` a window of `ablak` bytes and a piece of
/// `darab` bytes at a time, with its warnings.
inline olvasas_kepe folyamban_olvasva(int fd, std::size_t ablak, std::size_t darab,
                                      const beallitasok& b) {
  tablafajl_vaza v;
  figyelmeztetesek figy;
  olvasas_kepe k;
  const hibauzenet h = vazat_olvas(fd, ablak, b, v, &figy);
  k.hibas = h.has_value();
  if (h) {
    k.sor("hiba", *h);
  } else {
    for (const std::string& nev : v.join_lista) k.sor("join", nev);
    for (const tabla_helye& t : v.tablak) {
      k.tabla_feje(t.fej);
      const hibauzenet sh = sorokat_olvas(fd, v, t, darab, b, [&](const tabla& d) {
        if (d.oszlopok != t.fej.oszlopok) k.sor("oszlopok", "masok");
        k.sorai(d);
        return true;
      });
      if (sh) k.sor("hiba", *sh);
    }
  }
  k.figyelmeztetesei(figy);
  return k;
}
