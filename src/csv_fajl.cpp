// A CSV file read whole into memory, standard input too, before its text is taken apart.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "csv.h"
#include "haladas.h"
#include "uzenet.h"

hibauzenet csv_fajlt_beolvas(const std::string& utvonal, char hatarolo, tabla& t) {
  const bool szabvanyos = utvonal == "-";
  const int fd =
      szabvanyos ? STDIN_FILENO : ::open(utvonal.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return "Hibas fajlnev: \"" + kiirhato(utvonal) + "\"!";
  // Each return after a successful open calls this first; standard input was not opened here and
  // stays open.
  const auto lezar = [&] {
    if (!szabvanyos) ::close(fd);
  };
  struct stat st {};
  // Opening a directory read-only succeeds, so it is refused here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    lezar();
    return "Hibas fajlnev: \"" + kiirhato(utvonal) + "\"!";
  }
  const bool meret_ismert = S_ISREG(st.st_mode);
  // The spare byte added to this lets a 100-byte file fill 100 of 101 bytes, and the next read
  // returns 0 without the buffer doubling.
  const std::size_t vart =
      meret_ismert ? static_cast<std::size_t>(st.st_size) : std::size_t{1} << 20;
  std::string szoveg;
  szoveg.reserve(vart + 1);
  // Comes before resize, whose zero fill is the first write to most of these pages.
  nagy_lapokat_ker(szoveg.data(), szoveg.capacity());
  szoveg.resize(vart + 1);
  std::size_t olvasott = 0;
  haladas_szakasz(szakasz::olvasas, meret_ismert ? static_cast<std::uint64_t>(st.st_size) : 0);
  for (;;) {
    if (olvasott == szoveg.size()) szoveg.resize(szoveg.size() * 2);
    // At most 64 MiB a call, so progress is told between the parts of a large file.
    const ssize_t n = ::read(fd, szoveg.data() + olvasott,
                             std::min(szoveg.size() - olvasott, std::size_t{64} << 20));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      lezar();
      return "Olvasasi hiba a(z) \"" + kiirhato(utvonal) + "\" fajlban!";
    }
    olvasott += static_cast<std::size_t>(n);
    haladas_all(olvasott);
  }
  lezar();
  // Cuts the zero-filled tail, which would otherwise be parsed as data.
  szoveg.resize(olvasott);
  haladas_szakasz(szakasz::feldolgozas, olvasott);
  return csv_szovegbol_beolvas(std::move(szoveg), hatarolo, utvonal, t);
}
