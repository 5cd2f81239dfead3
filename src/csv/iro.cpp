// The CSV writer: a header and rows of stored cells as fields, quoted only where a reader
// needs it. Which rows are written, and in what order, is the join's; the sink is the output's.
#include "csv/iro.h"

#include <cstring>

#include "join/fajtak.h"

namespace {

bool idezendo(std::string_view mezo, char d, bool egyetlen) {
  if (egyetlen && mezo.empty()) return true;
  for (const char c : mezo)
    if (c == d || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

void mezot_ir(kimenet& k, std::string_view mezo, char d, bool egyetlen, bool idezve = false) {
  if (!idezve && !idezendo(mezo, d, egyetlen)) {
    nyersen_ir(k, mezo);
    return;
  }
  nyersen_ir(k, "\"");
  for (std::size_t i; (i = mezo.find('"')) != std::string_view::npos; mezo.remove_prefix(i + 1)) {
    nyersen_ir(k, mezo.substr(0, i + 1));
    nyersen_ir(k, "\"");
  }
  nyersen_ir(k, mezo);
  nyersen_ir(k, "\"");
}

}  // namespace

void csv_fejet_ir(kimenet& k, char d, const std::vector<std::string>& nevek) {
  for (std::size_t i = 0; i < nevek.size(); ++i) {
    if (i > 0) nyersen_ir(k, {&d, 1});
    // A first name that begins like a byte-order mark would lose it when read back.
    const bool bom = i == 0 && std::string_view(nevek[0]).starts_with("\xef\xbb\xbf");
    mezot_ir(k, nevek[i], d, nevek.size() == 1, bom);
  }
  nyersen_ir(k, "\n");
}

char* mezot_alakit(char* p, std::string_view c, char d, bool egyetlen) {
  // A cell that an outer join filled in is an empty field.
  if (c == hianyzo_cella) c = {};
  // Written one byte on, so that the opening quote can go in front once the field is known to
  // need it.
  char* const eleje = p++;
  bool idezve = egyetlen && c.empty();
  for (std::size_t i = 0; i < c.size(); ++i) {
    char b = c[i];
    if (b == csv_jel && i + 1 < c.size()) b = betu_jele(c[++i]);
    if (b == '"') *p++ = '"';
    idezve = idezve || b == d || b == '"' || b == '\r' || b == '\n';
    *p++ = b;
  }
  if (!idezve) {
    std::memmove(eleje, eleje + 1, static_cast<std::size_t>(p - eleje - 1));
    return p - 1;
  }
  *eleje = '"';
  *p++ = '"';
  return p;
}

void csv_sort_ir(kimenet& k, char d, const std::vector<std::string_view>& cellak,
                 std::size_t puffer) {
  if (csv_sort_helyben_ir(k, d, cellak.size(), [&](std::size_t i) { return cellak[i]; }, puffer))
    return;
  // A row too long for the buffer, or one without cells.
  std::string mezo;
  for (std::size_t i = 0; i < cellak.size(); ++i) {
    if (i > 0) nyersen_ir(k, {&d, 1});
    mezo.clear();
    cellat_visszaalakit(cellak[i], mezo);
    mezot_ir(k, mezo, d, cellak.size() == 1);
  }
  nyersen_ir(k, "\n");
}
