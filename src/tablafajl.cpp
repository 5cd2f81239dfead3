#include "tablafajl.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>

#include "haladas.h"
#include "szalak.h"

namespace {

const char* const hibas_fajlnev = "Hibas fajlnev!";
const char* const olvasasi_hiba = "Olvasasi hiba a bemeneti fajlban!";
const char* const letrehozasi_hiba = "A kimeneti fajl nem hozhato letre!";
const char* const irasi_hiba = "A kimeneti fajl irasa nem sikerult!";
const char* const nem_irhato = "A kimeneti fajl nem irhato!";

// The temporary file being written, so that running out of memory can still remove it.
char elvetendo_ut[PATH_MAX + 1];

std::string hiba_a_sorban(const char* mi, std::uint64_t sor, const char* mi_hianyzik) {
  return std::string("Hibas ") + mi + " a(z) " + std::to_string(sor) + ". sorban: nincs \"" +
         mi_hianyzik + "\"!";
}

std::vector<std::string> tisztitott_darabok(std::string_view szoveg) {
  std::vector<std::string_view> darabok = darabol(szoveg, ",", 0);
  tisztit(darabok);
  return {darabok.begin(), darabok.end()};
}

// True when the line starting at p holds nothing but its line break (LF, or CR LF).
// The byte after p must be readable, as the closing NUL of a std::string is.
bool ures_sor(const char* p) { return p[0] == '\n' || (p[0] == '\r' && p[1] == '\n'); }

// Where the text of the line [eleje, lf) ends: a CR right before the LF belongs to the line
// break, but not before `vedett`, the LF added behind a last line that had none.
std::size_t tartalom_vege(const char* b, std::size_t eleje, std::size_t lf, std::size_t vedett) {
  return lf > eleje && b[lf - 1] == '\r' && lf != vedett ? lf - 1 : lf;
}

struct ures_hely {
  std::size_t poz;
  std::uint64_t elotte;  // line breaks of its range before it
};

// A part of the text that starts at a line start, as a worker finds it before anything is
// changed: its line breaks, its empty lines, and its first 0x1A, which ends the input.
struct tartomany {
  std::size_t eleje = 0;
  std::size_t vege = 0;
  std::uint64_t sora = 0;  // the line at `eleje`
  std::uint64_t sortoresek = 0;
  std::size_t vag = std::string::npos;
  std::vector<ures_hely> uresek;
};

void felmer(const char* b, tartomany& t) {
  const char* p = b + t.eleje;
  const char* const vege = b + t.vege;
  std::uint64_t db = 0;
  if (ures_sor(p)) t.uresek.push_back({t.eleje, 0});
  for (;;) {
    // Empty lines and 0x1A are rare: 64 bytes at a time are only counted, a loop the compiler
    // turns into vector code, until a block holds one of them.
    while (vege - p > 64) {
      unsigned char lf = 0;  // byte counters keep the vector code narrow; 64 fit in one
      unsigned char jel = 0;
      for (int i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        const auto d = static_cast<unsigned char>(p[i + 1]);
        lf = static_cast<unsigned char>(lf + (c == '\n'));
        jel |= static_cast<unsigned char>((c == '\n') & ((d == '\n') | (d == '\r')));
        jel |= static_cast<unsigned char>(c == 0x1a);
      }
      if (jel != 0) break;
      db += lf;
      p += 64;
    }
    for (const char* const resz_vege = std::min(p + 64, vege); p < resz_vege; ++p) {
      if (*p == '\x1a') {
        t.vag = static_cast<std::size_t>(p - b);
        t.sortoresek = db;
        return;
      }
      if (*p == '\n') {
        ++db;
        if (p + 1 < vege && ures_sor(p + 1)) t.uresek.push_back({static_cast<std::size_t>(p + 1 - b), db});
      }
    }
    if (p == vege) break;
  }
  t.sortoresek = db;
}

// A block: whole lines [eleje, vege), each closed by '\n'.
struct blokk {
  std::size_t eleje;
  std::size_t vege;
  std::uint64_t sora;    // the line at `eleje`
  std::uint64_t vegsor;  // the line at `vege`
};

// Rewrites row [eleje, vege) in place at `eleje` with its cells stripped of spaces.
// Returns where the rewritten row ends.
std::size_t cellakat_tisztit(char* b, std::size_t eleje, std::size_t vege) {
  std::size_t ir = eleje;
  for (std::size_t p = eleje;;) {
    const void* vesszo = std::memchr(b + p, ',', vege - p);
    const std::size_t cella_vege =
        vesszo ? static_cast<std::size_t>(static_cast<const char*>(vesszo) - b) : vege;
    const std::string_view cella = tisztitott({b + p, cella_vege - p});
    std::memmove(b + ir, cella.data(), cella.size());
    ir += cella.size();
    if (cella_vege == vege) return ir;
    b[ir++] = ',';
    p = cella_vege + 1;
  }
}

// Rows [eleje, vege) of one table, whole lines: how many precede them in the table, the line
// of the first, and the fewest cells of a row, once they are rewritten.
struct darab {
  std::size_t tabla;
  std::size_t eleje;
  std::size_t vege;
  std::size_t elso;
  std::uint64_t sora;
  std::size_t legrovidebb = std::numeric_limits<std::size_t>::max();
  std::size_t leghosszabb = 0;
};

// How many bytes have their top bit set in a mask of nulla_bajtok: the flags moved to the
// bottom of each byte are summed in the top byte by one multiplication. std::popcount would be
// a library call on processors without its instruction.
constexpr std::size_t bajtok_szama(std::uint64_t maszk) {
  return static_cast<std::size_t>(((maszk >> 7) * 0x0101010101010101) >> 56);
}

// Rewrites each row of the piece in place at its own start, as its cells stripped of spaces,
// joined by ',' and closed by '\n', and records where it starts. A row never grows, so pieces
// never touch each other's bytes, and the bytes left behind a row are never read again.
void darabot_tomorit(char* b, std::size_t vedett, std::uint64_t* kezdet, darab& d, bool jelez) {
  char* p = b + d.eleje;
  char* const vege = b + d.vege;
  std::uint64_t sor = d.sora;
  while (p < vege) {
    // The row's commas and spaces and its end, eight bytes at a time while the piece has them.
    char* q = p;
    std::size_t vesszok = 0;
    std::uint64_t szokoz = 0;
    for (;;) {
      if (vege - q < 8) {
        for (; *q != '\n'; ++q) {
          vesszok += *q == ',';
          szokoz |= *q == ' ';
        }
        break;
      }
      const std::uint64_t w = szo(q);
      const std::uint64_t lf = nulla_bajtok(w ^ mind('\n'));
      const std::uint64_t elotte = lf == 0 ? ~std::uint64_t{0} : (lf & (0 - lf)) - 1;
      vesszok += bajtok_szama(nulla_bajtok(w ^ mind(',')) & elotte);
      szokoz |= nulla_bajtok(w ^ mind(' ')) & elotte;
      if (lf != 0) {
        q += std::countr_zero(lf) / 8;
        break;
      }
      q += 8;
    }
    const auto eleje = static_cast<std::size_t>(p - b);
    const std::size_t szoveg_vege = tartalom_vege(b, eleje, static_cast<std::size_t>(q - b), vedett);
    b[szokoz != 0 ? cellakat_tisztit(b, eleje, szoveg_vege) : szoveg_vege] = '\n';
    *kezdet++ = eleje;
    d.legrovidebb = std::min(d.legrovidebb, vesszok + 1);
    d.leghosszabb = std::max(d.leghosszabb, vesszok + 1);
    if (jelez) haladas_all(sor);
    ++sor;
    p = q + 1;
  }
}

}  // namespace

hibauzenet szovegbol_beolvas(std::string szoveg, std::vector<std::string>& join_lista,
                             std::vector<tabla>& tablak) {
  auto tar = std::make_shared<std::string>(std::move(szoveg));
  std::string& s = *tar;

  // Ranges begin at line starts, so that each worker sees whole lines; they follow from the
  // text alone, and nothing read depends on them.
  std::vector<tartomany> tartomanyok;
  {
    const char* const b = s.data();
    const std::size_t n = s.size();
    const std::size_t darab = olvasas_darab_bajtjai;
    const std::size_t hossz = n / 4 < darab ? n : darab;
    for (std::size_t eleje = 0; eleje < n;) {
      std::size_t vege = n;
      if (n - eleje > hossz) {
        const std::size_t tol = eleje + hossz - 1;
        if (const void* lf = std::memchr(b + tol, '\n', n - tol))
          vege = static_cast<std::size_t>(static_cast<const char*>(lf) - b) + 1;
      }
      tartomany t;
      t.eleje = eleje;
      t.vege = vege;
      tartomanyok.push_back(std::move(t));
      eleje = vege;
    }
  }
  // A text of one range stays on this thread: starting workers would cost more than they save.
  const auto munkak = [tobb = tartomanyok.size() > 1](std::size_t db,
                                                      const std::function<void(std::size_t)>& munka) {
    if (tobb) {
      parhuzamosan(db, munka);
    } else {
      for (std::size_t i = 0; i < db; ++i) munka(i);
    }
  };
  munkak(tartomanyok.size(), [&](std::size_t i) { felmer(s.data(), tartomanyok[i]); });

  // The first 0x1A ends the input. A last line without a line break gets one, so that every
  // row can be closed by '\n' within its own bytes; its CR stays an ordinary byte.
  std::uint64_t sor = 1;
  for (std::size_t i = 0; i < tartomanyok.size(); ++i) {
    tartomany& t = tartomanyok[i];
    t.sora = sor;
    sor += t.sortoresek;
    if (t.vag != std::string::npos) {
      s.resize(t.vag);
      tartomanyok.resize(i + 1);
      break;
    }
  }
  std::size_t vedett = std::string::npos;
  if (!s.empty() && s.back() != '\n') {
    s.push_back('\n');
    vedett = s.size() - 1;
    ++sor;
  }
  if (!tartomanyok.empty()) tartomanyok.back().vege = s.size();
  char* const b = s.data();

  // Blocks lie between the empty lines.
  std::vector<blokk> blokkok;
  {
    std::size_t eleje = 0;
    std::uint64_t sora = 1;
    const auto lezar = [&](std::size_t vege, std::uint64_t vegsor) {
      if (vege > eleje) blokkok.push_back({eleje, vege, sora, vegsor});
    };
    for (const tartomany& t : tartomanyok) {
      for (const ures_hely& u : t.uresek) {
        lezar(u.poz, t.sora + u.elotte);
        eleje = u.poz + (b[u.poz] == '\n' ? 1 : 2);
        sora = t.sora + u.elotte + 1;
      }
    }
    lezar(s.size(), sor);
  }
  if (blokkok.empty()) return "Ures a bemeneti fajl!";

  // The join list: the text of the block up to the first ')' behind its first '(', its lines
  // joined by '\n'.
  std::vector<std::string> uj_join_lista;
  {
    const blokk& j = blokkok[0];
    std::string szoveg;
    std::size_t nyito = std::string::npos;
    std::size_t zaro = std::string::npos;
    for (std::size_t p = j.eleje; p < j.vege && zaro == std::string::npos;) {
      const auto lf = static_cast<std::size_t>(static_cast<const char*>(std::memchr(b + p, '\n', j.vege - p)) - b);
      const std::size_t eddig = szoveg.size();
      if (p > j.eleje) szoveg += '\n';
      szoveg.append(b + p, tartalom_vege(b, p, lf, vedett) - p);
      if (nyito == std::string::npos) nyito = szoveg.find('(', eddig);
      if (nyito != std::string::npos) zaro = szoveg.find(')', std::max(eddig, nyito + 1));
      p = lf + 1;
    }
    if (nyito == std::string::npos) return hiba_a_sorban("join lista", j.sora, "(");
    const std::string_view nevek(szoveg);
    uj_join_lista = tisztitott_darabok(zaro == std::string::npos ? nevek.substr(nyito + 1)
                                                                 : nevek.substr(nyito + 1, zaro - nyito - 1));
  }

  // The headers, one table after the other; each table's rows become pieces of work, cut
  // where the ranges are cut.
  std::vector<tabla> uj_tablak;
  std::vector<darab> darabok;
  std::vector<std::size_t> sorszamok;  // rows of each table
  std::size_t r = 0;
  for (std::size_t bi = 1; bi < blokkok.size(); ++bi) {
    const blokk& bl = blokkok[bi];
    // The header runs to the first ')' that ends a line.
    std::string fej;
    std::size_t p = bl.eleje;
    std::uint64_t sora = bl.sora;
    for (;;) {
      const auto lf = static_cast<std::size_t>(static_cast<const char*>(std::memchr(b + p, '\n', bl.vege - p)) - b);
      const std::size_t vege = tartalom_vege(b, p, lf, vedett);
      ++sora;
      if (b[vege - 1] == ')') {
        fej.append(b + p, vege - 1 - p);
        p = lf + 1;
        break;
      }
      if (lf + 1 == bl.vege) return hiba_a_sorban("tablafej", bl.sora, ")");
      fej.append(b + p, vege - p);
      fej += '\n';
      p = lf + 1;
    }
    const std::size_t fej_nyito = fej.find('(');
    if (fej_nyito == std::string::npos) return hiba_a_sorban("tablafej", bl.sora, "(");

    tabla t;
    t.nev = fej.substr(0, fej_nyito);
    t.oszlopok = tisztitott_darabok(std::string_view(fej).substr(fej_nyito + 1));
    t.sorok.tar = tar;
    // A block that is only a header line is a table without rows: how one is written.
    std::size_t sorok = 0;
    if (p < bl.vege) {
      t.sorok.elso_sor = sora;
      sorok = static_cast<std::size_t>(bl.vegsor - sora);
      while (tartomanyok[r].vege <= p) ++r;
      for (;;) {
        const tartomany& tr = tartomanyok[r];
        const std::size_t eleje = std::max(p, tr.eleje);
        const std::uint64_t eleje_sora = eleje == p ? sora : tr.sora;
        darabok.push_back({uj_tablak.size(), eleje, std::min(bl.vege, tr.vege),
                           static_cast<std::size_t>(eleje_sora - sora), eleje_sora});
        if (tr.vege >= bl.vege) break;
        ++r;
      }
    }
    sorszamok.push_back(sorok);
    uj_tablak.push_back(std::move(t));
  }

  // Filling the row starts with zeros costs the pages' first touch: a table to a worker.
  munkak(uj_tablak.size(), [&](std::size_t i) {
    std::vector<std::uint64_t>& kezdet = uj_tablak[i].sorok.kezdet;
    kezdet.reserve(sorszamok[i]);
    nagy_lapokat_ker(kezdet.data(), sorszamok[i] * sizeof(std::uint64_t));
    kezdet.resize(sorszamok[i]);
  });

  const std::thread::id hivo = std::this_thread::get_id();
  munkak(darabok.size(), [&](std::size_t i) {
    darab& d = darabok[i];
    darabot_tomorit(b, vedett, uj_tablak[d.tabla].sorok.kezdet.data() + d.elso, d,
                    std::this_thread::get_id() == hivo);
  });
  for (const darab& d : darabok) {
    sortar& sorok = uj_tablak[d.tabla].sorok;
    sorok.legrovidebb = std::min(sorok.legrovidebb, d.legrovidebb);
    sorok.leghosszabb = std::max(sorok.leghosszabb, d.leghosszabb);
  }

  join_lista = std::move(uj_join_lista);
  tablak.insert(tablak.end(), std::make_move_iterator(uj_tablak.begin()),
                std::make_move_iterator(uj_tablak.end()));
  return {};
}

hibauzenet fajlt_beolvas(const std::string& utvonal, std::vector<std::string>& join_lista,
                         std::vector<tabla>& tablak) {
  // "-" is standard input; a file named "-" is still reachable as "./-".
  const bool szabvanyos = utvonal == "-";
  const int fd = szabvanyos ? STDIN_FILENO : ::open(utvonal.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return hibas_fajlnev;
  const auto lezar = [&] {
    if (!szabvanyos) ::close(fd);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    lezar();
    return hibas_fajlnev;
  }
  // A pipe, a FIFO or a device has no size to go by: it is read to its end all the same.
  const bool meret_ismert = S_ISREG(st.st_mode);
  const std::size_t vart = meret_ismert ? static_cast<std::size_t>(st.st_size) : std::size_t{1} << 20;
  std::string szoveg;
  szoveg.reserve(vart + 1);
  nagy_lapokat_ker(szoveg.data(), szoveg.capacity());
  szoveg.resize(vart + 1);
  std::size_t olvasott = 0;
  haladas_szakasz(szakasz::olvasas, meret_ismert ? static_cast<std::uint64_t>(st.st_size) : 0);
  for (;;) {
    if (olvasott == szoveg.size()) szoveg.resize(szoveg.size() * 2);
    // Blocks of 64 MiB let the progress line follow a slow disk.
    const ssize_t n = ::read(fd, szoveg.data() + olvasott,
                             std::min(szoveg.size() - olvasott, std::size_t{64} << 20));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      lezar();
      return olvasasi_hiba;
    }
    olvasott += static_cast<std::size_t>(n);
    haladas_all(olvasott);
  }
  lezar();
  szoveg.resize(olvasott);
  haladas_szakasz(szakasz::feldolgozas, olvasott);
  return szovegbol_beolvas(std::move(szoveg), join_lista, tablak);
}

// ---- Output ----

namespace {

bool mind_kiir(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t irt = ::write(fd, p, n);
    if (irt < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += irt;
    n -= static_cast<std::size_t>(irt);
  }
  return true;
}

void urit(kimenet& k) {
  if (k.hossz == 0) return;
  if (!k.hibas) {
    if (k.memoria != nullptr) {
      k.memoria->append(k.puffer.get(), k.hossz);
    } else if (!mind_kiir(k.fd, k.puffer.get(), k.hossz)) {
      k.hibas = true;
    }
  }
  k.kiirt += k.hossz;
  k.hossz = 0;
  // A text in memory may be a worker's piece; only the output itself is progress.
  if (k.memoria == nullptr) haladas_all(k.kiirt);
}

// True when `mappa` is this process's own folder of open descriptors, whatever path led there
// (/dev/fd, /proc/self/fd, /proc/thread-self/fd).
bool sajat_leiro_mappa(const std::string& mappa) {
  char valodi[PATH_MAX];
  if (::realpath(mappa.c_str(), valodi) == nullptr) return false;
  const std::string folyamat = "/proc/" + std::to_string(::getpid());
  const std::string_view v(valodi);
  if (v == folyamat + "/fd") return true;
  const std::string szalak = folyamat + "/task/";
  if (!v.starts_with(szalak) || !v.ends_with("/fd")) return false;
  const std::string_view szal = v.substr(szalak.size(), v.size() - szalak.size() - 3);
  return !szal.empty() && std::all_of(szal.begin(), szal.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A descriptor number as its folder entry names it, or -1.
int leiro_szama(std::string_view nev) {
  if (nev.empty() || nev.size() > 9) return -1;
  int n = 0;
  for (const char c : nev) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string mappaja(const std::string& ut) {
  const std::size_t perjel = ut.rfind('/');
  return perjel == std::string::npos ? "." : perjel == 0 ? "/" : ut.substr(0, perjel);
}

// Where an output path leads: one of this process's own open descriptors, which is written as
// it stands (its offset, its append mode), or the file that its symbolic links end at,
// existing or not.
struct kimeneti_cel {
  int fd = -1;
  std::string ut;
};

std::optional<kimeneti_cel> kimenetet_felold(std::string ut) {
  if (ut == "-") return kimeneti_cel{STDOUT_FILENO, {}};
  if (ut.empty()) return std::nullopt;
  for (int lepes = 0; lepes < 40; ++lepes) {
    struct stat st {};
    if (::lstat(ut.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return kimeneti_cel{-1, ut};
    // The links of /proc/self/fd lead to what a descriptor was opened from, which is not the
    // open file itself: following one would replace a file the caller has open.
    const std::size_t perjel = ut.rfind('/');
    if (const int fd = leiro_szama(perjel == std::string::npos ? ut : ut.substr(perjel + 1));
        fd >= 0 && sajat_leiro_mappa(mappaja(ut)))
      return kimeneti_cel{fd, {}};
    std::string cel(PATH_MAX, '\0');
    const ssize_t n = ::readlink(ut.c_str(), cel.data(), cel.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= cel.size()) return std::nullopt;
    cel.resize(static_cast<std::size_t>(n));
    if (cel[0] != '/' && perjel != std::string::npos) cel = ut.substr(0, perjel + 1) + cel;
    ut = std::move(cel);
  }
  return std::nullopt;
}

// The signals that end a run early; their handler removes the temporary file.
void megszakitasok(int hogyan) {
  sigset_t jelek;
  sigemptyset(&jelek);
  sigaddset(&jelek, SIGINT);
  sigaddset(&jelek, SIGTERM);
  sigaddset(&jelek, SIGHUP);
  ::pthread_sigmask(hogyan, &jelek, nullptr);
}

}  // namespace

void kimenet_urit(kimenet& k) { urit(k); }

void kimenet_tovabb(kimenet& k, std::string_view bajtok) {
  urit(k);
  if (bajtok.size() <= kimenet_puffer) {
    std::memcpy(k.puffer.get(), bajtok.data(), bajtok.size());
    k.hossz = bajtok.size();
    return;
  }
  k.kiirt += bajtok.size();
  if (k.hibas) return;
  if (k.memoria != nullptr) {
    k.memoria->append(bajtok);
  } else if (!mind_kiir(k.fd, bajtok.data(), bajtok.size())) {
    k.hibas = true;
  }
}

void memoriaba_nyit(kimenet& k, std::string& cel) {
  std::unique_ptr<char[]> puffer = std::move(k.puffer);
  k = kimenet{};
  k.puffer = puffer ? std::move(puffer) : std::make_unique_for_overwrite<char[]>(kimenet_puffer);
  k.memoria = &cel;
}

hibauzenet kimenet_nyit(kimenet& k, const std::string& utvonal) {
  k = kimenet{};
  k.puffer = std::make_unique_for_overwrite<char[]>(kimenet_puffer);
  const std::optional<kimeneti_cel> cel = kimenetet_felold(utvonal);
  if (!cel) return letrehozasi_hiba;
  if (cel->fd >= 0) {
    const int jelzok = ::fcntl(cel->fd, F_GETFL);
    if (jelzok < 0 || (jelzok & O_ACCMODE) == O_RDONLY) return letrehozasi_hiba;
    k.fd = cel->fd;
    k.sajat_fd = false;
    return {};
  }
  struct stat st {};
  const bool van = ::stat(cel->ut.c_str(), &st) == 0;
  if (!van && errno != ENOENT) return letrehozasi_hiba;
  if (van && !S_ISREG(st.st_mode)) {
    // A pipe, a terminal or a device cannot be replaced; it is written as it is.
    k.fd = ::open(cel->ut.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (k.fd < 0) return letrehozasi_hiba;
    return {};
  }
  // Replacing needs only the folder's permission; the file's own must allow it too.
  if (van && ::faccessat(AT_FDCWD, cel->ut.c_str(), W_OK, AT_EACCESS) != 0) return nem_irhato;
  const std::size_t perjel = cel->ut.rfind('/');
  const std::string mappa = perjel == std::string::npos ? "." : cel->ut.substr(0, perjel + 1);
  const std::string nev = perjel == std::string::npos ? cel->ut : cel->ut.substr(perjel + 1);
  std::string minta = mappa + "/." + (nev.size() <= 200 ? nev : std::string()) + ".tablajoin-XXXXXX";
  if (minta.size() > PATH_MAX) return letrehozasi_hiba;
  // The file is noted for removal before anything can fail or interrupt the run.
  megszakitasok(SIG_BLOCK);
  const int fd = ::mkostemp(minta.data(), O_CLOEXEC);
  if (fd >= 0) std::memcpy(elvetendo_ut, minta.c_str(), minta.size() + 1);
  megszakitasok(SIG_UNBLOCK);
  if (fd < 0) return letrehozasi_hiba;
  k.fd = fd;
  k.ideiglenes = minta;
  k.cel = cel->ut;
  if (van) {
    // The owner first: changing it clears the set-user-ID and set-group-ID bits.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only a privileged process may hand the file to its old owner; the mode is kept anyway.
    }
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    const mode_t maszk = ::umask(0);
    ::umask(maszk);
    ::fchmod(fd, 0666 & ~maszk);
  }
  return {};
}

bool ugyanaz_a_fajl(const std::string& utvonal, int fd) {
  const std::optional<kimeneti_cel> cel = kimenetet_felold(utvonal);
  if (!cel) return false;
  struct stat a {}, b {};
  if (::fstat(fd, &b) != 0) return false;
  if (cel->fd >= 0 ? ::fstat(cel->fd, &a) != 0 : ::stat(cel->ut.c_str(), &a) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void kimenet_elvet(kimenet& k) {
  if (k.fd >= 0 && k.sajat_fd) ::close(k.fd);
  k.fd = -1;
  if (!k.ideiglenes.empty()) ::unlink(k.ideiglenes.c_str());
  k.ideiglenes.clear();
  elvetendo_ut[0] = '\0';
}

void kimenet_veszhelyzetben_elvet() {
  if (elvetendo_ut[0] != '\0') ::unlink(elvetendo_ut);
}

hibauzenet kimenet_zar(kimenet& k) {
  urit(k);
  if (k.memoria != nullptr) return k.hibas ? hibauzenet(irasi_hiba) : std::nullopt;
  if (k.hibas) {
    kimenet_elvet(k);
    return irasi_hiba;
  }
  const int fd = k.fd;
  k.fd = -1;
  if (k.sajat_fd && ::close(fd) != 0) {
    kimenet_elvet(k);
    return irasi_hiba;
  }
  if (k.ideiglenes.empty()) return {};
  // Once renamed, the file is no longer the handlers' to remove.
  megszakitasok(SIG_BLOCK);
  const bool atnevezve = ::rename(k.ideiglenes.c_str(), k.cel.c_str()) == 0;
  if (atnevezve) {
    k.ideiglenes.clear();
    elvetendo_ut[0] = '\0';
  }
  megszakitasok(SIG_UNBLOCK);
  if (!atnevezve) {
    kimenet_elvet(k);
    return irasi_hiba;
  }
  return {};
}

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
  if (hibauzenet h = kimenet_nyit(k, utvonal)) return h;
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
