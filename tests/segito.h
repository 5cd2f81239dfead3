#pragma once
// Helpers shared by the tests: scratch folders, whole-file reads and writes, running the
// real binary with its standard output captured byte for byte, and a fixed hash key.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "alap/beallitasok.h"
#include "join/kulcsolt_hash.h"

namespace segito {

/// The run's hash key fixed for as long as the object lives, the one before put back after.
struct kulccsal {
  hash_kulcs regi = hash_kulcsa();
  explicit kulccsal(const hash_kulcs& k) { hash_kulcsot_rogzit(k); }
  ~kulccsal() { hash_kulcsot_rogzit(regi); }
  kulccsal(const kulccsal&) = delete;
  kulccsal& operator=(const kulccsal&) = delete;
};

inline std::string beolvas(const std::filesystem::path& ut) {
  std::ifstream f(ut, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void kiir(const std::filesystem::path& ut, const std::string& tartalom) {
  std::ofstream f(ut, std::ios::binary | std::ios::trunc);
  f << tartalom;
}

/// A fresh folder, removed with everything in it when the object goes.
struct mappa {
  std::filesystem::path ut;
  mappa() {
    std::string minta = (std::filesystem::temp_directory_path() / "tablajoin-teszt-XXXXXX").string();
    ut = ::mkdtemp(minta.data());
  }
  ~mappa() {
    std::error_code ec;
    std::filesystem::permissions(ut, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(ut, ec);
  }
  std::filesystem::path operator/(const std::string& nev) const { return ut / nev; }
  std::vector<std::string> nevek() const {
    std::vector<std::string> ki;
    for (const auto& e : std::filesystem::directory_iterator(ut)) ki.push_back(e.path().filename());
    return ki;
  }
};

struct futas {
  int kod;
  std::string kimenet;  // standard output
  std::string hibak;    // standard error
};

inline std::string idezett(const std::string& s) {
  std::string ki = "'";
  for (char c : s) {
    if (c == '\'') ki += "'\\''";
    else ki += c;
  }
  return ki + "'";
}

/// Runs the tool with `argumentumok`, from `hol`, and captures what it prints.
inline futas futtat(const std::vector<std::string>& argumentumok, const mappa& hol,
                    const std::string& elotte = "") {
  std::string parancs = "cd ";
  parancs += idezett(hol.ut);
  parancs += " && ";
  parancs += elotte;
  parancs += idezett(TABLAJOIN_BIN);
  for (const auto& a : argumentumok) {
    parancs += ' ';
    parancs += idezett(a);
  }
  const auto ki = hol.ut / ".stdout", hiba = hol.ut / ".stderr";
  parancs += " >";
  parancs += idezett(ki);
  parancs += " 2>";
  parancs += idezett(hiba);
  parancs += " </dev/null";
  const int allapot = std::system(parancs.c_str());
  futas f{WIFEXITED(allapot) ? WEXITSTATUS(allapot) : -1, beolvas(ki), beolvas(hiba)};
  std::filesystem::remove(ki);
  std::filesystem::remove(hiba);
  return f;
}

/// Settings whose readers cut texts into pieces of `darab` bytes, on `szalak` threads: small
/// pieces send even small texts through many workers.
inline beallitasok olvasas_darabokkal(std::size_t szalak, std::size_t darab) {
  beallitasok b;
  b.szalak = szalak;
  b.olvasas_darab_bajtjai = darab;
  b.csv_darab_bajtjai = darab;
  return b;
}

}  // namespace segito
