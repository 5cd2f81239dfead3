#pragma once
// The table file's writer (`fajlba_ir`): the join list, the tables and the result in the
// file's layout, every line break written as CR LF, into the output sink. What is read back
// is the reader's (tablafajl); where the bytes go and when the file is replaced, the sink's.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "alap/kimenet.h"
#include "alap/tabla.h"

/// A text whose '\n' bytes are written as CR LF.
void szoveget_ir(kimenet& k, std::string_view szoveg);

/// The line break of the file: CR LF.
inline void sortores(kimenet& k) {
  nyersen_ir(k, "\r\n");
}

/// The line `join(...)` and the empty line after it.
void join_listat_ir(kimenet& k, const std::vector<std::string>& join_lista);

/// A table's header line: name, "(", the column names joined by ", ", ")".
void tablafejet_ir(kimenet& k, std::string_view nev, const std::vector<std::string>& oszlopok);

/// Rows per piece when a table's rows are put into their written form on the workers; a
/// variable so that tests can send small tables down that path.
inline std::size_t iras_darab_sorai = 32768;

/// An input table: header, rows, and the empty line after it.
void tablat_ir(kimenet& k, const tabla& t);

/// One row: its cells joined by ','. The byte behind each cell must be readable, as it is for
/// cells of stored rows (a ',' or the row's '\n').
void sort_ir(kimenet& k, const std::vector<std::string_view>& cellak);

/// Writes the join list, every table and the result (left out when it has no columns).
hibauzenet fajlba_ir(const std::string& utvonal, const std::vector<std::string>& join_lista,
                     const std::vector<tabla>& tablak, const tabla& eredmeny);

/// The same layout as fajlba_ir, as bytes in memory.
std::string szovegbe_ir(const std::vector<std::string>& join_lista,
                        const std::vector<tabla>& tablak, const tabla& eredmeny);
