#pragma once
// The table file's structure in a text of whole lines: its blocks between empty lines, the
// join list of the first, a table's header at the top of each other, and the surprises of the
// format that a header or a row holds. Both the reader of a file in memory and the reader of
// a file a window at a time take the file apart with these.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "alap/figyelmeztetes.h"
#include "alap/tabla.h"
#include "tablafajl/tartomanyok.h"

/// A block: whole lines [eleje, vege), each closed by '\n'.
struct blokk {
  std::size_t eleje;
  std::size_t vege;
  std::uint64_t sora;    // the line at `eleje`
  std::uint64_t vegsor;  // the line at `vege`
};

/// The blocks between the empty lines that the ranges of the text [b, b + n) found; `sorok`
/// is the line after the text's last.
std::vector<blokk> blokkokra_bont(const char* b, std::size_t n,
                                  const std::vector<tartomany>& tartomanyok, std::uint64_t sorok);

/// The join list: the text of the block up to the first ')' behind its first '(', its lines
/// joined by '\n'. `vedett` is where the '\n' added behind a last line stands (npos: none).
hibauzenet join_listat_olvas(const char* b, const blokk& j, std::size_t vedett,
                             std::vector<std::string>& lista);

/// Whether the block holds its join list's '(' and the ')' behind it, so that lines after it
/// cannot change the list.
bool join_lista_lezarva(const char* b, const blokk& j);

/// A table's header, which runs to the first ')' that ends a line: its name and columns go
/// into t; `p` and `sora` are moved to the block's first row.
hibauzenet tablafejet_olvas(const char* b, const blokk& bl, std::size_t vedett, tabla& t,
                            std::size_t& p, std::uint64_t& sora);

/// Whether a line of the block ends with ')', so that the header ends within it.
bool tablafej_lezarva(const char* b, const blokk& bl, std::size_t vedett);

/// What a header did that its writer may not have meant: lines past the first (a line break
/// in a column's name), spaces or a byte-order mark at the edge of the name (which counts in
/// full), a name that an earlier table (in `nevek`) already has. `sora` is its first line,
/// `sorai` its lines.
void fejet_figyel(const tabla& t, std::uint64_t sora, std::uint64_t sorai,
                  std::unordered_set<std::string>& nevek, figyelmeztetesek& figy);

/// Rows of a table that are only spaces or CRs: lines that look empty but separate no blocks,
/// so that the tables around them run together.
void ures_sorokat_figyel(const tabla& t, figyelmeztetesek& figy);
