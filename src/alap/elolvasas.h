#pragma once
// An input whose size is not known before it is read (standard input, a pipe, a device),
// read ahead: whole where it ends within a bound, else copied on into a spill file to its
// end, which the run then reads by its descriptor as a file of known size.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "alap/ideiglenes.h"
#include "alap/tabla.h"

/// An input as a run reads it: its bytes, and where it was read ahead, its text or its copy.
struct elolvasott {
  std::uint64_t meret = 0;
  std::optional<std::string> szoveg;
  ideiglenes_fajl masolat;
  /// The copy's path, through this process's descriptor; empty where there is none.
  std::string ut() const;
};

/// Reads the input at `ut` ahead into `e`: its text where it ends within `korlat` bytes, else
/// a copy in a spill file in `mappa`. Messages of the input name it by its path, a read error
/// only where `olvasasban_is` (see bemenet_hibaja); those of the spill file name the folder.
hibauzenet elore_olvas(const std::string& ut, std::uint64_t korlat, const std::string& mappa,
                       bool olvasasban_is, elolvasott& e);
