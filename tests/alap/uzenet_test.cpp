/*
 * Checks that kiirhato makes a name fit for a message by escaping control bytes and shortening
 * what is longer than uzenet_nev_bajtjai, first directly and then through a whole run that fails.
 */
#include "alap/uzenet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "futtatas.h"

namespace {

TEST(Uzenet, KiirhatoEscapesControlBytesAndKeepsTheRest) {
  // The fourth name needs its length spelled out, since it begins with a zero byte that would end
  // a C string.
  const std::vector<std::pair<std::string, std::string>> esetek = {
      {"A", "A"},
      {"a b", "a b"},
      {"x\ny\rz\tw", "x\\ny\\rz\\tw"},
      {std::string("\x00\x1b[2J\x7f", 6), "\\x00\\x1b[2J\\x7f"},
      {"\xc3\xa9\xff", "\xc3\xa9\xff"},  // bytes from 0x80 up are not control bytes
  };
  for (const auto& [nev, vart] : esetek) EXPECT_EQ(kiirhato(nev), vart) << vart;
}

TEST(Uzenet, KiirhatoCutsALongNameAtACharactersStartAndSaysHowMuchWasLeftOut) {
  EXPECT_EQ(kiirhato(std::string(uzenet_nev_bajtjai, 'a')), std::string(uzenet_nev_bajtjai, 'a'));
  EXPECT_EQ(kiirhato(std::string(uzenet_nev_bajtjai + 5, 'a')),
            std::string(uzenet_nev_bajtjai, 'a') + "...(+5 bajt)");
  // A two-byte character across the cut goes whole to the part left out.
  const std::string nev = std::string(uzenet_nev_bajtjai - 1, 'a') + "\xc3\xa9" + "bc";
  // The cut moves back one byte, so the two bytes of the character and "bc" make the 4 left out.
  EXPECT_EQ(kiirhato(nev), std::string(uzenet_nev_bajtjai - 1, 'a') + "...(+4 bajt)");
}

TEST(Uzenet, KiirhatoAHugeMissingNameGivesAShortMessage) {
  const std::string nev(800000, 'N');
  std::string ki;
  const futas_eredmeny e = memoriaban_futtat("join(" + nev + ")\n\nA(x)\n1\n", ki);
  EXPECT_EQ(e.kod, 1);
  EXPECT_LT(e.uzenet.size(), 2 * uzenet_nev_bajtjai);
  EXPECT_EQ(e.uzenet, "Nincs \"" + std::string(uzenet_nev_bajtjai, 'N') + "...(+" +
                          std::to_string(nev.size() - uzenet_nev_bajtjai) + " bajt)\" nevu tabla!");
}

}  // namespace
