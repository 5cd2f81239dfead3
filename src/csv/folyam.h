#pragma once
// A CSV file read a piece at a time, for a run whose inputs do not fit in memory: pieces of
// whole records, cut where the reader's own first pass cuts, each read as the whole file is.

#include <cstddef>
#include <functional>
#include <string>

#include "alap/beallitasok.h"
#include "alap/tabla.h"

/// Reads the CSV file at `utvonal` ("-": standard input) with delimiter `d` as
/// csv_fajlt_beolvas does, but about `darab_bajtjai` bytes of whole records at a time: `darab`
/// gets first a table of the header alone, then one per piece with its rows (numbered by their
/// lines as in the whole file), until it returns false. The same messages, for the first fault
/// met. Where a quote stands inside an unquoted field, the rest of the file from that piece on
/// is one piece, as the reader reads it in one go.
/// `nev` names the file in messages and the tables, where it is not `utvonal` (a copy).
hibauzenet csv_darabonkent_olvas(const std::string& utvonal, char d, std::size_t darab_bajtjai,
                                 const beallitasok& beall,
                                 const std::function<bool(const tabla&)>& darab,
                                 const std::string* nev = nullptr);
