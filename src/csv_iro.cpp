// The CSV writer: a header and rows of stored cells as fields, quoted only where a reader
// needs it. Which rows are written, and in what order, is the join's; the sink is the output's.
#include <bit>
#include <cstring>

#include "csv.h"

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

// Whether a row written as it is stored, its cells joined by d, reads back as the same cells:
// no stored form to undo, no quote, and no delimiter but the `hatarok` between the cells.
bool tiszta(const char* p, const char* vege, char d, std::size_t hatarok) {
  std::uint64_t jelek = 0;
  std::size_t db = 0;
  for (; vege - p >= 8; p += 8) {
    const std::uint64_t w = szo(p);
    jelek |= nulla_bajtok(w ^ mind(csv_jel)) | nulla_bajtok(w ^ mind('"'));
    if (d != ',') db += static_cast<std::size_t>(std::popcount(nulla_bajtok(w ^ mind(d))));
  }
  for (; p < vege; ++p) {
    jelek |= *p == csv_jel || *p == '"';
    db += *p == d;
  }
  return jelek == 0 && (d == ',' || db == hatarok);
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

void csv_sort_ir(kimenet& k, char d, const std::vector<std::string_view>& cellak) {
  std::size_t hossz = cellak.size();
  for (const std::string_view c : cellak) hossz += c.size();
  // Most rows need nothing undone: they go into the buffer as they are, and are looked over
  // there in one piece.
  if (!cellak.empty() && hossz <= kimenet_puffer && !(cellak.size() == 1 && cellak[0].empty())) {
    char* const eleje = helyet_ad(k, hossz);
    char* p = eleje;
    for (const std::string_view c : cellak) {
      std::memcpy(p, c.data(), c.size());
      p += c.size();
      *p++ = d;
    }
    p[-1] = '\n';
    if (tiszta(eleje, p - 1, d, cellak.size() - 1)) {
      k.hossz += hossz;
      return;
    }
  }
  // A row or two in ten come here for one cell: the others go out as they are.
  thread_local std::string mezo;
  for (std::size_t i = 0; i < cellak.size(); ++i) {
    if (i > 0) nyersen_ir(k, {&d, 1});
    const std::string_view c = cellak[i];
    if (!c.empty() && tiszta(c.data(), c.data() + c.size(), d, 0)) {
      nyersen_ir(k, c);
      continue;
    }
    mezo.clear();
    cellat_visszaalakit(c, mezo);
    mezot_ir(k, mezo, d, cellak.size() == 1);
  }
  nyersen_ir(k, "\n");
}
