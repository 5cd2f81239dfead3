// The spill files' records: heads whose numbers and lengths take one byte to ten, read back
// one by one and a block at a time, whatever the bound cuts; and the merge of parts into the
// order that the file of parts gives.
#include "join/reszfajl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "segito.h"

namespace {

struct rekord {
  std::uint64_t szam;
  std::string sor;
};

// Numbers at the edges of each byte count of a head, and rows of lengths at those edges too.
std::vector<rekord> hataron() {
  std::vector<rekord> r;
  for (const std::uint64_t szam :
       {std::uint64_t{0}, std::uint64_t{127}, std::uint64_t{128}, std::uint64_t{16383},
        std::uint64_t{16384}, std::uint64_t{1} << 32, std::numeric_limits<std::uint64_t>::max()})
    for (const std::size_t hossz : {1u, 127u, 128u, 300u, 16384u})
      r.push_back({szam, std::string(hossz - 1, static_cast<char>('a' + r.size() % 26)) + "\n"});
  return r;
}

ideiglenes_fajl irva(const segito::mappa& m, const std::vector<rekord>& rekordok) {
  ideiglenes_fajl f;
  EXPECT_EQ(ideiglenest_nyit(m.ut.string(), f), std::nullopt);
  ideiglenes_iro w;
  ideiglenes_iro_nyit(w, f, 100);
  for (const rekord& r : rekordok) rekordot_ir(w, r.szam, r.sor);
  EXPECT_TRUE(ideiglenes_urit(w));
  return f;
}

TEST(Reszfajl, RecordsReadBackOneByOneAndInBlocksOfAnyBound) {
  segito::mappa m;
  const std::vector<rekord> vart = hataron();
  const ideiglenes_fajl f = irva(m, vart);
  {
    ideiglenes_olvaso r;
    ideiglenes_olvaso_nyit(r, f, 7);
    std::uint64_t szam;
    std::string_view sor;
    for (const rekord& v : vart) {
      ASSERT_TRUE(rekordot_olvas(r, szam, sor));
      EXPECT_EQ(szam, v.szam);
      EXPECT_EQ(sor, v.sor);
    }
    EXPECT_FALSE(rekordot_olvas(r, szam, sor));
    EXPECT_EQ(r.hiba_oka, 0);
  }
  for (const std::uint64_t korlat : {1u, 5u, 200u, 20000u, 1u << 20}) {
    std::vector<rekord> olvasott;
    std::string szoveg;
    std::vector<std::uint64_t> kezdet, szamok;
    int hiba_oka = 0;
    for (std::uint64_t hol = 0; hol < f.meret;) {
      ASSERT_TRUE(rekordokat_betolt(f, hol, korlat, szoveg, kezdet, szamok, hiba_oka));
      ASSERT_FALSE(kezdet.empty());
      for (std::size_t i = 0; i < kezdet.size(); ++i) {
        const std::size_t vege = i + 1 < kezdet.size() ? kezdet[i + 1] : szoveg.size();
        // The text of a record ends with its '\n'; the next record's head follows it.
        const std::string_view s(szoveg.data() + kezdet[i], vege - kezdet[i]);
        olvasott.push_back({szamok[i], std::string(s.substr(0, s.find('\n') + 1))});
      }
    }
    ASSERT_EQ(olvasott.size(), vart.size()) << "bound " << korlat;
    for (std::size_t i = 0; i < vart.size(); ++i) {
      EXPECT_EQ(olvasott[i].szam, vart[i].szam) << "bound " << korlat << ", record " << i;
      EXPECT_EQ(olvasott[i].sor, vart[i].sor) << "bound " << korlat << ", record " << i;
    }
  }
}

TEST(Reszfajl, PartsAreMergedInTheOrderOfTheirLeftRows) {
  segito::mappa m;
  // Left rows 0..5 in parts 1, 0, 1, 1, 0, 1; part 1's results in two blocks.
  const std::string reszek = {1, 0, 1, 1, 0, 1};
  ideiglenes_fajl sorrend;
  ASSERT_EQ(ideiglenest_nyit(m.ut.string(), sorrend), std::nullopt);
  {
    ideiglenes_iro w;
    ideiglenes_iro_nyit(w, sorrend, 4);
    ideiglenesbe_ir(w, reszek);
    ASSERT_TRUE(ideiglenes_urit(w));
  }
  const ideiglenes_fajl p0 = irva(m, {{1, "b\n"}, {1, "b2\n"}, {4, "e\n"}});
  const ideiglenes_fajl p1a = irva(m, {{0, "a\n"}, {3, "d\n"}});
  const ideiglenes_fajl p1b = irva(m, {{0, "a'\n"}, {2, "c\n"}, {5, "f\n"}});
  const std::vector<std::vector<const ideiglenes_fajl*>> futasai = {{&p0}, {&p1a, &p1b}};
  std::string ki;
  int hiba_oka = 0;
  ASSERT_TRUE(sorrendben_fesul(sorrend, futasai, 3, [&](std::string_view s) {
    ki += s;
    return true;
  }, hiba_oka));
  EXPECT_EQ(ki, "a\na'\nb\nb2\nc\nd\ne\nf\n");
}

}  // namespace
