// The progress line as a terminal gets it: a pseudo-terminal stands in for standard error.
#include "alap/haladas.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t mib = std::uint64_t{1} << 20;

// Standard error on a pseudo-terminal of `oszlopok` columns (0: none told) for as long as the
// object lives, with the progress line shown from the first moment of a run.
struct terminalon {
  int mester = -1, szolga = -1, regi = -1;
  explicit terminalon(unsigned short oszlopok = 0) {
    mester = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (mester < 0 || ::grantpt(mester) != 0 || ::unlockpt(mester) != 0) return;
    szolga = ::open(::ptsname(mester), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(szolga, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(szolga, TCSANOW, &t);
    winsize ablak{};
    ablak.ws_col = oszlopok;
    ::ioctl(szolga, TIOCSWINSZ, &ablak);
    std::fflush(stderr);
    regi = ::dup(STDERR_FILENO);
    ::dup2(szolga, STDERR_FILENO);
    ::setenv("TABLAJOIN_HALADAS_MS", "0", 1);
  }
  ~terminalon() {
    // The line is the process's: the tests after this one must not draw it.
    haladas_kikapcsol();
    ::unsetenv("TABLAJOIN_HALADAS_MS");
    if (regi >= 0) ::dup2(regi, STDERR_FILENO);
    for (const int fd : {regi, szolga, mester})
      if (fd >= 0) ::close(fd);
  }
  terminalon(const terminalon&) = delete;
  terminalon& operator=(const terminalon&) = delete;

  // What reached the terminal so far: a byte of its own written behind it tells where it ends.
  std::string kiolvas() const {
    const char vege = '\x01';
    if (::write(szolga, &vege, 1) != 1) return "(no terminal)";
    std::string ki;
    char puffer[4096];
    for (;;) {
      pollfd p{mester, POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1) return ki + "(cut short)";
      const ssize_t n = ::read(mester, puffer, sizeof puffer);
      if (n <= 0) return ki + "(cut short)";
      ki.append(puffer, static_cast<std::size_t>(n));
      if (ki.back() == vege) {
        ki.pop_back();
        return ki;
      }
    }
  }
};

// The line is redrawn within a phase only so often: long enough a wait that it is.
void redrawable() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

TEST(Haladas, EachPhaseShowsItsNameAndWhatIsKnownOfItsSize) {
  struct eset {
    szakasz sz;
    std::uint64_t osszes, eredmeny_sorai;
    std::string vart;
  };
  const std::vector<eset> esetek = {
      {szakasz::olvasas, 10 * mib, 0, "\rolvasas: 0 / 10 MiB (0 %)"},
      // A pipe: its size is not known.
      {szakasz::olvasas, 0, 0, "\rolvasas: 0 MiB"},
      // Rounded to the nearest MiB.
      {szakasz::feldolgozas, 3 * mib + mib / 2, 0, "\rfeldolgozas: 4 MiB"},
      {szakasz::feldolgozas, 3 * mib + mib / 2 - 1, 0, "\rfeldolgozas: 3 MiB"},
      {szakasz::osszekapcsolas, 0, 0, "\rosszekapcsolas"},
      {szakasz::iras, 0, 12345, "\riras: 0 MiB, 12345 sor"},
      {szakasz::reszekre, 0, 0, "\rreszekre osztas: 0 sor"},
      {szakasz::reszek, 12, 0, "\rreszek osszekapcsolasa: 0 / 12"},
      {szakasz::osszefesules, 1000, 0, "\rosszefesules: 0 %"},
  };
  for (const eset& e : esetek) {
    terminalon t;
    ASSERT_GE(t.regi, 0);
    haladas_indul();
    haladas_eredmeny_sorai = e.eredmeny_sorai;
    haladas_szakasz(e.sz, e.osszes);
    EXPECT_EQ(t.kiolvas(), e.vart);
  }
}

TEST(Haladas, ReadingShowsTheShareRoundedDownSoThatAHundredMeansEveryByte) {
  terminalon t;
  ASSERT_GE(t.regi, 0);
  haladas_indul();
  haladas_szakasz(szakasz::olvasas, 10 * mib);
  t.kiolvas();
  redrawable();
  haladas_all(10 * mib - 1);
  EXPECT_EQ(t.kiolvas(), "\rolvasas: 10 / 10 MiB (99 %)");
  redrawable();
  haladas_all(10 * mib);
  EXPECT_EQ(t.kiolvas(), "\rolvasas: 10 / 10 MiB (100 %)");
}

TEST(Haladas, AShorterLineCoversTheLongerOneAndTheErasingBlanksTheLongest) {
  terminalon t;
  ASSERT_GE(t.regi, 0);
  haladas_indul();
  haladas_eredmeny_sorai = 7;
  haladas_szakasz(szakasz::iras);         // "iras: 0 MiB, 7 sor", 18 bytes
  haladas_szakasz(szakasz::feldolgozas);  // "feldolgozas: 0 MiB", 18 bytes
  haladas_szakasz(szakasz::osszekapcsolas);
  haladas_torol();
  EXPECT_EQ(t.kiolvas(), "\riras: 0 MiB, 7 sor\rfeldolgozas: 0 MiB\rosszekapcsolas    \r" +
                             std::string(18, ' ') + "\r");
  // Nothing is left to erase.
  haladas_torol();
  EXPECT_EQ(t.kiolvas(), "");
}

TEST(Haladas, ALineIsCutShortOfTheTerminalsWidth) {
  // A line as wide as the terminal would wrap, and the carriage return could not take it back.
  terminalon t(12);
  ASSERT_GE(t.regi, 0);
  haladas_indul();
  haladas_szakasz(szakasz::olvasas, 10 * mib);
  haladas_torol();
  EXPECT_EQ(t.kiolvas(), "\rolvasas: 0 " + std::string("\r") + std::string(11, ' ') + "\r");
}

TEST(Haladas, TurnedOffItErasesTheLineAndShowsNoMore) {
  terminalon t;
  ASSERT_GE(t.regi, 0);
  haladas_indul();
  haladas_szakasz(szakasz::osszekapcsolas);
  haladas_kikapcsol();
  haladas_szakasz(szakasz::iras);
  redrawable();
  haladas_all(5 * mib);
  haladas_torol();
  EXPECT_EQ(t.kiolvas(), "\rosszekapcsolas\r" + std::string(14, ' ') + "\r");
}

TEST(Haladas, NothingIsWrittenWhereStandardErrorIsNoTerminal) {
  int cso[2];
  ASSERT_EQ(::pipe(cso), 0);
  std::fflush(stderr);
  const int regi = ::dup(STDERR_FILENO);
  ::dup2(cso[1], STDERR_FILENO);
  ::setenv("TABLAJOIN_HALADAS_MS", "0", 1);
  haladas_indul();
  haladas_szakasz(szakasz::olvasas, 10 * mib);
  haladas_all(5 * mib);
  haladas_szakasz(szakasz::iras);
  haladas_torol();
  ::unsetenv("TABLAJOIN_HALADAS_MS");
  ::dup2(regi, STDERR_FILENO);
  ::close(regi);
  ::close(cso[1]);
  char c;
  EXPECT_EQ(::read(cso[0], &c, 1), 0);
  ::close(cso[0]);
}

}  // namespace
