// The table file read a window and a piece at a time: the same join list, tables, rows with
// their lines, widths, warnings and first fault as the reader of the file in memory, whatever
// the window, the pieces and the threads.
#include "tablafajl/folyam.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "segito.h"
#include "tablafajl/olvasas_kepe.h"

namespace {

// The text as an open file in a scratch folder of its own. The destructor's body closes the
// descriptor before the member m is destroyed, so the folder is removed only after that.
struct fajlkent {
  segito::mappa m;
  int fd = -1;
  explicit fajlkent(const std::string& szoveg) {
    segito::kiir(m / "be.txt", szoveg);
    fd = ::open((m / "be.txt").c_str(), O_RDONLY);
  }
  ~fajlkent() { ::close(fd); }
};

TEST(TablafajlFolyam, ReadsWhatTheReaderInMemoryReadsWhateverTheWindowAndPieces) {
  std::mt19937 v(20261217);
  std::size_t sorok = 0, hibak = 0;
  for (int kor = 0; kor < 250; ++kor) {
    const std::string bemenet = veletlen_tablafajl(v);
    const olvasas_kepe vart = memoriaban_olvasva(bemenet, beallitasok{}, true);
    sorok += vart.sorok;
    hibak += vart.hibas;
    const fajlkent f(bemenet);
    ASSERT_GE(f.fd, 0);
    struct valtozat {
      std::size_t ablak, darab, szalak, olvasas;
    };
    // From windows of 2 with pieces of 1, where nearly every token is split, to sizes of 1 << 20.
    // The second has pieces (33) longer than its window (7), so a piece must be gathered from
    // several windows.
    for (const valtozat& va : {valtozat{2, 1, 1, 1 << 20}, valtozat{7, 33, 4, 13},
                               valtozat{64, 500, 3, 40}, valtozat{1 << 20, 1 << 20, 8, 1 << 20}}) {
      ASSERT_EQ(folyamban_olvasva(f.fd, va.ablak, va.darab,
                                  segito::olvasas_darabokkal(va.szalak, va.olvasas))
                    .kep,
                vart.kep)
          << "seed 20261217, round " << kor << ", windows of " << va.ablak << ", pieces of "
          << va.darab;
    }
  }
  // Guards against a generator that yields next to nothing: 250 rounds must average over 80 rows,
  // and some inputs must be faulty, or the comparisons would prove little.
  EXPECT_GT(sorok, 20000u);
  EXPECT_GT(hibak, 5u);
}

TEST(TablafajlFolyam, CornersOfTheFormatAcrossWindows) {
  // The literal with the bytes EF BB BF is split before "A" because a hex escape would otherwise
  // take that letter as one more digit.
  const std::vector<std::string> esetek = {
      "",
      "\n\r\n\n",
      "join(A)",
      "join(A,\nB\n,C) x\ny\n\nA(a)\n1\n",
      "join(A)\n\nA(a,\nb\n, c)\n1,2,3\n \n\r\n",
      "join(A)\n\nA(a)\n1\n2\r",
      "join(A)\n\nA(a)\n1\n2\x1a\n\n",
      "join(A)\n\nA(a)\n1\n2\x1a\nB(b)\n",
      "join(A)\n\nA a\n1\n\nB(b)\n\x1a tail",
      "join(A)\n\n\xef\xbb\xbf" "A (a)\n1\n\nA(b)\n2\n",
  };
  for (const std::string& e : esetek) {
    const olvasas_kepe vart = memoriaban_olvasva(e, beallitasok{}, true);
    const fajlkent f(e);
    // Windows of 2 split the three bytes EF BB BF, and can split a CR LF pair; 1000 holds each
    // case whole, so both paths must agree.
    for (const std::size_t ablak : {2u, 3u, 5u, 1000u})
      EXPECT_EQ(folyamban_olvasva(f.fd, ablak, 1, beallitasok{}).kep, vart.kep)
          << segito::idezett(e) << ", windows of " << ablak;
  }
}

// Descriptor -1 is never open, so the first read fails without needing a damaged file, and the
// failure must come back as a message.
TEST(TablafajlFolyam, AReadThatFailsIsTheInputsFault) {
  tablafajl_vaza v;
  EXPECT_EQ(vazat_olvas(-1, 64, beallitasok{}, v, nullptr), "Olvasasi hiba a bemeneti fajlban!");
}

}  // namespace
