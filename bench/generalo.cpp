// Benchmark data: writes the workloads W1-W6 at a given N from a seed, both as one table file
// for tablajoin and as one CSV file per table for the other tools, and once more as CSV files
// with about one cell in twenty quoted around a comma, for every tool's CSV reader; and prints
// the number of result rows the join must give, and for W1 and W2 on a second line those of the
// left, the semi and the anti join. Also the floor of the benchmark: read an input, write an
// output of a given size.
//
//   generalo W1|...|W6 N SEED DIR      writes DIR/<w>_<n>.txt, DIR/<w>_<n>_<table>.csv and
//                                      DIR/<w>_<n>_q_<table>.csv
//   generalo W1 N SEED DIR csv         writes only DIR/w1_<n>_A.csv and DIR/w1_<n>_B.csv, as a
//                                      stream, for sizes whose tables do not fit in memory
//   generalo padlo IN OUT BYTES        reads IN and writes BYTES bytes of it, repeated, to OUT

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

struct oszlopos_tabla {
  std::string nev;
  std::vector<std::string> oszlopok;
  std::vector<std::vector<std::uint64_t>> ertekek;  // column by column
};

void szamot_ir(std::string& s, std::uint64_t x) {
  char b[24];
  int n = 0;
  do {
    b[n++] = static_cast<char>('0' + x % 10);
    x /= 10;
  } while (x != 0);
  while (n > 0) s.push_back(b[--n]);
}

bool fajlba(const std::string& ut, const std::string& tartalom) {
  FILE* f = std::fopen(ut.c_str(), "wb");
  if (f == nullptr) return false;
  const bool jo = std::fwrite(tartalom.data(), 1, tartalom.size(), f) == tartalom.size();
  return std::fclose(f) == 0 && jo;
}

// About one value in twenty as a quoted field with a comma after its first digit; the same
// value always the same way, so that the joins match as they do on the plain files.
void idezve_ir(std::string& s, std::uint64_t x) {
  if (((x * 0x9e3779b97f4a7c15) >> 32) % 20 != 0) return szamot_ir(s, x);
  std::string szam;
  szamot_ir(szam, x);
  s += '"';
  s += szam[0];
  s += ',';
  s.append(szam, 1);
  s += '"';
}

void sorokat_ir(std::string& s, const oszlopos_tabla& t, bool idezve = false) {
  const std::size_t n = t.ertekek[0].size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t o = 0; o < t.ertekek.size(); ++o) {
      if (o > 0) s.push_back(',');
      if (idezve) {
        idezve_ir(s, t.ertekek[o][i]);
      } else {
        szamot_ir(s, t.ertekek[o][i]);
      }
    }
    s.push_back('\n');
  }
}

bool kiir(const std::string& mappa, const std::string& alap,
          const std::vector<oszlopos_tabla>& tablak) {
  std::string be = "join(";
  for (std::size_t i = 0; i < tablak.size(); ++i) {
    if (i > 0) be += ',';
    be += tablak[i].nev;
  }
  be += ")\n";
  for (const oszlopos_tabla& t : tablak) {
    std::string csv;
    be += '\n';
    be += t.nev;
    be += '(';
    for (std::size_t o = 0; o < t.oszlopok.size(); ++o) {
      if (o > 0) {
        be += ", ";
        csv += ',';
      }
      be += t.oszlopok[o];
      csv += t.oszlopok[o];
    }
    be += ")\n";
    csv += "\n";
    sorokat_ir(be, t);
    std::string idezett = csv;
    sorokat_ir(csv, t);
    sorokat_ir(idezett, t, true);
    if (!fajlba(mappa + "/" + alap + "_" + t.nev + ".csv", csv)) return false;
    if (!fajlba(mappa + "/" + alap + "_q_" + t.nev + ".csv", idezett)) return false;
  }
  return fajlba(mappa + "/" + alap + ".txt", be);
}

std::vector<std::uint64_t> kevert_kulcsok(std::size_t n, std::uint64_t eltolas, std::mt19937_64& g) {
  std::vector<std::uint64_t> k(n);
  std::iota(k.begin(), k.end(), eltolas);
  std::shuffle(k.begin(), k.end(), g);
  return k;
}

std::vector<std::uint64_t> veletlenek(std::size_t n, std::uint64_t felso, std::mt19937_64& g) {
  std::uniform_int_distribution<std::uint64_t> d(0, felso - 1);
  std::vector<std::uint64_t> v(n);
  for (auto& x : v) x = d(g);
  return v;
}

// Reads the input through one reused buffer and writes the output from it, in large calls:
// a buffer the size of the input costs a page fault per page and a copy per growth, which made
// the floor several times slower than reading and writing the same bytes.
int padlo(const char* be, const char* ki, std::uint64_t bajtok) {
  constexpr std::size_t meret = std::size_t{1} << 20;
  std::vector<char> puffer(meret);
  const int fd = ::open(be, O_RDONLY);
  if (fd < 0) return 1;
  std::size_t tele = 0;  // bytes of the buffer that hold input
  ssize_t n;
  while ((n = ::read(fd, puffer.data(), meret)) > 0) tele = std::max(tele, static_cast<std::size_t>(n));
  ::close(fd);
  if (n < 0) return 1;
  if (tele == 0) {
    puffer[0] = '\n';
    tele = 1;
  }
  const int out = ::open(ki, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  while (bajtok > 0) {
    const auto darab = static_cast<std::size_t>(std::min<std::uint64_t>(bajtok, tele));
    const ssize_t irt = ::write(out, puffer.data(), darab);
    if (irt <= 0) return 1;
    bajtok -= static_cast<std::uint64_t>(irt);
  }
  return ::close(out) == 0 ? 0 : 1;
}

// A shuffled order of [0, n) drawn from a seed without holding it: a Feistel network over the
// next even power of two, walked along its cycle until it lands below n.
struct keveres {
  std::uint64_t n;
  unsigned fel;  // bits of a half
  std::uint64_t kulcsok[4];

  keveres(std::uint64_t n_, std::mt19937_64& g) : n(n_), fel(1) {
    while ((std::uint64_t{1} << (2 * fel)) < n) ++fel;
    for (auto& k : kulcsok) k = g();
  }
  std::uint64_t operator()(std::uint64_t x) const {
    const std::uint64_t maszk = (std::uint64_t{1} << fel) - 1;
    do {
      std::uint64_t bal = x >> fel, jobb = x & maszk;
      for (const std::uint64_t k : kulcsok) {
        std::uint64_t h = (jobb ^ k) * 0x9e3779b97f4a7c15;
        h ^= h >> 29;
        const std::uint64_t uj = bal ^ (h & maszk);
        bal = jobb;
        jobb = uj;
      }
      x = (bal << fel) | jobb;
    } while (x >= n);
    return x;
  }
};

// W1's two tables as CSV, row by row: each an order of the keys 1..n of its own and two
// random values per row.
int w1_folyamkent(std::uint64_t n, std::mt19937_64& g, const std::string& mappa) {
  const std::uint64_t ertekhatar = std::max<std::uint64_t>(10, n);
  for (const char* nev : {"A", "B"}) {
    const std::string ut = mappa + "/w1_" + std::to_string(n) + "_" + nev + ".csv";
    FILE* f = std::fopen(ut.c_str(), "wb");
    if (f == nullptr) return 1;
    const keveres k(n, g);
    std::uniform_int_distribution<std::uint64_t> d(0, ertekhatar - 1);
    std::string s = nev[0] == 'A' ? "id,x,y\n" : "id,a,b\n";
    bool jo = true;
    for (std::uint64_t i = 0; i < n && jo; ++i) {
      szamot_ir(s, k(i) + 1);
      s += ',';
      szamot_ir(s, d(g));
      s += ',';
      szamot_ir(s, d(g));
      s += '\n';
      if (s.size() >= (std::size_t{1} << 20) || i + 1 == n) {
        jo = std::fwrite(s.data(), 1, s.size(), f) == s.size();
        s.clear();
      }
    }
    if (std::fclose(f) != 0 || !jo) return 1;
  }
  const auto szam = static_cast<unsigned long long>(n);
  std::printf("%llu\n%llu %llu 0\n", szam, szam, szam);
  return 0;
}

// W6, a fact table with two keys into small lookup tables, as flights name their airports:
// F(year, month, day, carrier, flight, origin, dest, delay), 3 N rows, joined with
// O(origin, o_name, o_city, o_state, o_lat, o_lon) and D(dest, d_name, ...), the same
// min(3000, N) places under other names. The places are drawn skewed, as traffic gathers at a
// few of them. About one name in eight holds a comma and one in fifty a quote: in the quoted
// CSV files they stand as they are, quoted; in the table file and the plain CSV files, which
// quote nothing, the comma is a ';' and the quote is left out.
struct hely {
  std::string kod, nev, varos, allam, szel, hossz;
};

std::string idezett_cella(const std::string& s) {
  if (s.find_first_of(",\"") == std::string::npos) return s;
  std::string ki = "\"";
  for (const char c : s) {
    if (c == '"') ki += '"';
    ki += c;
  }
  return ki + '"';
}

std::string nyers_cella(std::string s) {
  std::replace(s.begin(), s.end(), ',', ';');
  s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
  return s;
}

int w6_ir(std::size_t n, std::mt19937_64& g, const std::string& mappa) {
  const std::size_t m = std::min<std::size_t>(3000, n);
  const char* varosok[] = {"Springfield", "Riverside", "Fairview", "Madison", "Georgetown",
                           "Clinton", "Salem", "Franklin", "Greenville", "Bristol"};
  const char* allamok[] = {"AL", "CA", "TX", "NY", "WA", "OH", "FL", "IL", "GA", "MI"};
  std::vector<hely> helyek(m);
  std::uniform_int_distribution<int> fok(0, 999999);
  for (std::size_t i = 0; i < m; ++i) {
    hely& h = helyek[i];
    // Three letters, the places' numbers spread over the codes.
    std::uint64_t k = (i * 7919) % (26 * 26 * 26);
    for (int j = 0; j < 3; ++j, k /= 26) h.kod.insert(h.kod.begin(), static_cast<char>('A' + k % 26));
    const std::string varos = std::string(varosok[g() % 10]) + " " + std::to_string(i % 97);
    h.nev = (i % 50 == 7 ? "The \"Old\" " : "") + varos + " Municipal" +
            (i % 8 == 3 ? ", North Field" : "");
    h.varos = varos;
    h.allam = allamok[g() % 10];
    h.szel = std::to_string(25 + fok(g) % 24) + "." + std::to_string(100000 + fok(g)).substr(1);
    h.hossz = "-" + std::to_string(70 + fok(g) % 50) + "." + std::to_string(100000 + fok(g)).substr(1);
  }
  const char* fuvarozok[] = {"WN", "AA", "DL", "UA", "US", "NW", "CO", "MQ", "OO", "XE"};
  const auto helyet_huz = [&] {
    const double u = std::uniform_real_distribution<double>(0, 1)(g);
    return std::min(m - 1, static_cast<std::size_t>(static_cast<double>(m) * u * u));
  };
  const std::string alap = mappa + "/w6_" + std::to_string(n);
  std::string be = "join(F,O,D)\n\nF(year, month, day, carrier, flight, origin, dest, delay)\n";
  std::string f_csv = "year,month,day,carrier,flight,origin,dest,delay\n";
  const std::size_t sorok = 3 * n;
  std::uniform_int_distribution<int> nap(1, 28), honap(1, 12), jarat(1, 7999), keses(-30, 180);
  for (std::size_t i = 0; i < sorok; ++i) {
    const std::size_t o = helyet_huz();
    std::size_t d = helyet_huz();
    if (d == o) d = (d + 1) % m;
    std::string sor = "2008," + std::to_string(honap(g)) + "," + std::to_string(nap(g)) + "," +
                      fuvarozok[g() % 10] + "," + std::to_string(jarat(g)) + "," +
                      helyek[o].kod + "," + helyek[d].kod + "," + std::to_string(keses(g)) + "\n";
    be += sor;
    f_csv += sor;
  }
  // Both lookup tables in the quoted and the plain form.
  std::string tablak[2][2];  // [O, D][plain, quoted]
  const char* elotag[] = {"o_", "d_"};
  for (int t = 0; t < 2; ++t) {
    const std::string e = elotag[t];
    const std::string fejlec = std::string(t == 0 ? "origin" : "dest") + "," + e + "name," + e +
                               "city," + e + "state," + e + "lat," + e + "lon\n";
    tablak[t][0] = tablak[t][1] = fejlec;
    be += std::string("\n") + (t == 0 ? "O(" : "D(");
    for (std::size_t c = 0, eleje = 0; c <= fejlec.size() - 1; ++c)
      if (fejlec[c] == ',' || fejlec[c] == '\n') {
        if (eleje > 0) be += ", ";
        be.append(fejlec, eleje, c - eleje);
        eleje = c + 1;
      }
    be += ")\n";
    for (const hely& h : helyek) {
      const std::string farok = "," + h.allam + "," + h.szel + "," + h.hossz + "\n";
      const std::string nyers = h.kod + "," + nyers_cella(h.nev) + "," + h.varos + farok;
      tablak[t][0] += nyers;
      tablak[t][1] += h.kod + "," + idezett_cella(h.nev) + "," + h.varos + farok;
      be += nyers;
    }
  }
  const char* nevek[] = {"O", "D"};
  bool jo = fajlba(alap + ".txt", be) && fajlba(alap + "_F.csv", f_csv) &&
            fajlba(alap + "_q_F.csv", f_csv);
  for (int t = 0; t < 2; ++t)
    jo = jo && fajlba(alap + "_" + nevek[t] + ".csv", tablak[t][0]) &&
         fajlba(alap + "_q_" + nevek[t] + ".csv", tablak[t][1]);
  if (!jo) {
    std::fprintf(stderr, "nem sikerult irni: %s\n", mappa.c_str());
    return 1;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(sorok));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "W1") == 0 && std::strcmp(argv[5], "csv") == 0) {
    std::mt19937_64 g(std::strtoull(argv[3], nullptr, 10));
    return w1_folyamkent(std::strtoull(argv[2], nullptr, 10), g, argv[4]);
  }
  if (argc == 5 && std::strcmp(argv[1], "padlo") == 0)
    return padlo(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
  if (argc != 5) {
    std::fprintf(stderr, "hasznalat: generalo W1|...|W6 N SEED MAPPA | generalo W1 N SEED MAPPA csv | generalo padlo BE KI BAJT\n");
    return 2;
  }
  const std::string munka = argv[1];
  const std::size_t n = std::strtoull(argv[2], nullptr, 10);
  std::mt19937_64 g(std::strtoull(argv[3], nullptr, 10));
  const std::string mappa = argv[4];
  if (munka == "W6") return n == 0 ? 1 : w6_ir(n, g, mappa);
  std::string alap = munka + "_" + argv[2];
  std::transform(alap.begin(), alap.end(), alap.begin(), ::tolower);
  const std::uint64_t ertekhatar = std::max<std::uint64_t>(10, n);
  std::vector<oszlopos_tabla> tablak;
  std::uint64_t vart = 0;
  std::string fajtak;  // the left, semi and anti joins' result rows, where they are measured

  if (munka == "W1") {
    // One-to-one: every key in both tables, each table in its own shuffled order.
    tablak.push_back({"A", {"id", "x", "y"}, {kevert_kulcsok(n, 1, g), veletlenek(n, ertekhatar, g), veletlenek(n, ertekhatar, g)}});
    tablak.push_back({"B", {"id", "a", "b"}, {kevert_kulcsok(n, 1, g), veletlenek(n, ertekhatar, g), veletlenek(n, ertekhatar, g)}});
    vart = n;
    fajtak = std::to_string(n) + " " + std::to_string(n) + " 0";
  } else if (munka == "W2") {
    // Many-to-many: keys drawn from n/10 values, so about ten matches per left row.
    const std::uint64_t kulcsok = std::max<std::uint64_t>(1, n / 10);
    tablak.push_back({"A", {"k", "x"}, {veletlenek(n, kulcsok, g), veletlenek(n, ertekhatar, g)}});
    tablak.push_back({"B", {"k", "a"}, {veletlenek(n, kulcsok, g), veletlenek(n, ertekhatar, g)}});
    std::vector<std::uint64_t> bal(kulcsok), jobb(kulcsok);
    for (auto k : tablak[0].ertekek[0]) ++bal[k];
    for (auto k : tablak[1].ertekek[0]) ++jobb[k];
    std::uint64_t parral = 0;  // left rows with a partner
    for (std::uint64_t k = 0; k < kulcsok; ++k) {
      vart += bal[k] * jobb[k];
      if (jobb[k] > 0) parral += bal[k];
    }
    fajtak = std::to_string(vart + (n - parral)) + " " + std::to_string(parral) + " " +
             std::to_string(n - parral);
  } else if (munka == "W3") {
    // A chain of four tables over unique keys; the value sets of a, b, c, d, e do not overlap.
    const char* nevek[] = {"a", "b", "c", "d", "e"};
    std::vector<std::vector<std::uint64_t>> oszlop(5);
    for (std::size_t i = 0; i < 5; ++i) oszlop[i] = kevert_kulcsok(n, 1 + i * n, g);
    for (std::size_t t = 0; t < 4; ++t) {
      std::vector<std::size_t> rend(n);
      std::iota(rend.begin(), rend.end(), std::size_t{0});
      std::shuffle(rend.begin(), rend.end(), g);
      oszlopos_tabla tb{std::string("T") + std::to_string(t + 1), {nevek[t], nevek[t + 1]}, {{}, {}}};
      for (std::size_t i : rend) {
        tb.ertekek[0].push_back(oszlop[t][i]);
        tb.ertekek[1].push_back(oszlop[t + 1][i]);
      }
      tablak.push_back(std::move(tb));
    }
    vart = n;
  } else if (munka == "W4") {
    // A product: no column in common, sqrt(n) rows each.
    const auto m = static_cast<std::size_t>(std::llround(std::sqrt(static_cast<double>(n))));
    tablak.push_back({"P", {"p", "q"}, {kevert_kulcsok(m, 1, g), veletlenek(m, ertekhatar, g)}});
    tablak.push_back({"R", {"r", "s"}, {kevert_kulcsok(m, 1, g), veletlenek(m, ertekhatar, g)}});
    vart = static_cast<std::uint64_t>(m) * m;
  } else if (munka == "W5") {
    // A selective chain: A and B fan out about ten times on g, and S, written last, keeps the
    // rows of 100 of A's a, so a left-to-right evaluation builds some 10 n rows for a result of
    // about 1,000.
    const std::uint64_t kulcsok = std::max<std::uint64_t>(1, n / 10);
    tablak.push_back({"A", {"g", "a"}, {veletlenek(n, kulcsok, g), kevert_kulcsok(n, 1, g)}});
    tablak.push_back({"B", {"g", "b"}, {veletlenek(n, kulcsok, g), veletlenek(n, ertekhatar, g)}});
    std::vector<std::size_t> sorok(n);
    std::iota(sorok.begin(), sorok.end(), std::size_t{0});
    std::shuffle(sorok.begin(), sorok.end(), g);
    sorok.resize(std::min<std::size_t>(100, n));
    std::vector<std::uint64_t> jobb(kulcsok);
    for (auto k : tablak[1].ertekek[0]) ++jobb[k];
    oszlopos_tabla sz{"S", {"a", "s"}, {{}, veletlenek(sorok.size(), ertekhatar, g)}};
    for (std::size_t i : sorok) {
      sz.ertekek[0].push_back(tablak[0].ertekek[1][i]);
      vart += jobb[tablak[0].ertekek[0][i]];
    }
    tablak.push_back(std::move(sz));
  } else {
    std::fprintf(stderr, "ismeretlen munka: %s\n", munka.c_str());
    return 2;
  }
  if (n == 0 || !kiir(mappa, alap, tablak)) {
    std::fprintf(stderr, "nem sikerult irni: %s\n", mappa.c_str());
    return 1;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(vart));
  if (!fajtak.empty()) std::printf("%s\n", fajtak.c_str());
  return 0;
}
