#pragma once
// An input read whole into memory: a file, or standard input for "-", and a pipe, a FIFO or
// a device read to its end like a file, with the progress line following it. What the bytes
// mean is the readers' (the table file's, the CSV files').

#include <string>

/// Why an input could not be read.
enum class bemenet_hiba {
  nincs,     // read
  fajlnev,   // missing, a folder, or cannot be opened
  olvasas,   // reading it failed
};

/// Reads the input at `utvonal` ("-": standard input; a file named "-" is "./-") into
/// `szoveg`, replacing what it held.
bemenet_hiba fajlt_memoriaba(const std::string& utvonal, std::string& szoveg);
