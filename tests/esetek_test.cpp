// The end-to-end folders against the real binary, both forms by one runner. A folder of
// tests/cases runs `tablajoin input.txt output.txt`, one of tests/csv_cases the arguments of its
// `args`, one a line; either may hold `env`, lines NAME=VALUE set for its runs. Every other file
// but the expected_* ones is an input, copied into a fresh folder first. The run must give
// expected_status.txt, expected_stdout.txt and expected_stderr.txt (absent: nothing), and leave
// each file it makes or changes as its expected file holds it (expected.txt for output.txt of
// tests/cases, expected_NAME otherwise); no other file may appear, change or go.
// Warnings are on for tests/cases and off for tests/csv_cases unless `env` says otherwise; each
// case runs again the other way, which may change nothing but the warnings' own lines.
// TABLAJOIN_FRISSIT=1 rewrites the expected files from what the binary does, for review.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "segito.h"

namespace {

namespace fs = std::filesystem;

using lista = std::vector<std::string>;
using fajlok = std::map<std::string, std::string>;  // name -> bytes

// What tells the two kinds of folder apart.
struct fajta {
  const char* mappa;
  lista alap_argumentumok;  // when the folder has no `args`
  const char* figyelmeztetes;  // TABLAJOIN_FIGYELMEZTETES unless `env` sets it
  const char* kimenet;         // the output whose expected file is expected.txt, if any
};

const fajta tablafajl{TABLAJOIN_ESETEK, {"input.txt", "output.txt"}, "1", "output.txt"};
const fajta csv{TABLAJOIN_CSV_ESETEK, {}, "0", ""};

struct eset {
  const fajta* f;
  std::string nev;
};

void PrintTo(const eset& e, std::ostream* os) { *os << e.f->mappa << '/' << e.nev; }

std::vector<eset> esetek(const fajta& f) {
  std::vector<eset> ki;
  for (const auto& e : fs::directory_iterator(f.mappa))
    if (e.is_directory()) ki.push_back({&f, e.path().filename()});
  std::sort(ki.begin(), ki.end(), [](const eset& a, const eset& b) { return a.nev < b.nev; });
  return ki;
}

std::string vart_neve(const fajta& f, const std::string& nev) {
  return nev == f.kimenet ? "expected.txt" : "expected_" + nev;
}

// The expected files of a run's outputs, not of its status and its two streams.
bool kimenet_varasa(const std::string& nev) {
  return nev == "expected.txt" ||
         (nev.starts_with("expected_") && nev != "expected_status.txt" &&
          nev != "expected_stdout.txt" && nev != "expected_stderr.txt");
}

bool leiras(const std::string& nev) {
  return nev == "args" || nev == "env" || nev == "expected.txt" || nev.starts_with("expected_");
}

lista sorai(const std::string& szoveg) {
  lista ki;
  std::size_t eleje = 0;
  while (eleje < szoveg.size()) {
    std::size_t vege = szoveg.find('\n', eleje);
    if (vege == std::string::npos) vege = szoveg.size();
    if (vege > eleje) ki.push_back(szoveg.substr(eleje, vege - eleje));
    eleje = vege + 1;
  }
  return ki;
}

struct futas_nyoma {
  segito::futas f;
  fajlok maradt;  // every file of the folder after the run
};

// The case's inputs copied into a fresh folder, the tool run there with `kornyezet`.
futas_nyoma lefuttat(const fajlok& bemenetek, const lista& argumentumok,
                     const std::vector<std::pair<std::string, std::string>>& kornyezet) {
  segito::mappa m;
  for (const auto& [nev, tartalom] : bemenetek) segito::kiir(m / nev, tartalom);
  std::string elotte;
  for (const auto& [nev, ertek] : kornyezet) elotte += nev + "=" + segito::idezett(ertek) + " ";
  futas_nyoma ki{segito::futtat(argumentumok, m, elotte), {}};
  for (const std::string& nev : m.nevek()) ki.maradt[nev] = segito::beolvas(m / nev);
  return ki;
}

// Standard error less the lines that are warnings.
std::string figyelmeztetes_nelkul(const std::string& hibak) {
  std::string ki;
  std::size_t eleje = 0;
  while (eleje < hibak.size()) {
    const std::size_t lf = hibak.find('\n', eleje);
    const std::size_t vege = lf == std::string::npos ? hibak.size() : lf + 1;
    const std::string_view sor(hibak.data() + eleje, vege - eleje);
    if (lf == std::string::npos || !sor.starts_with("Figyelem: ")) ki += sor;
    eleje = vege;
  }
  return ki;
}

std::string beolvas_ha_van(const fs::path& ut) {
  return fs::exists(ut) ? segito::beolvas(ut) : std::string();
}

class Esetek : public ::testing::TestWithParam<eset> {};

TEST_P(Esetek, MatchesItsExpectedFiles) {
  const fajta& f = *GetParam().f;
  const fs::path eset = fs::path(f.mappa) / GetParam().nev;
  fajlok bemenetek;
  for (const auto& e : fs::directory_iterator(eset)) {
    const std::string nev = e.path().filename();
    if (!leiras(nev)) bemenetek[nev] = segito::beolvas(e.path());
  }
  const lista argumentumok =
      fs::exists(eset / "args") ? sorai(segito::beolvas(eset / "args")) : f.alap_argumentumok;
  std::vector<std::pair<std::string, std::string>> kornyezet{
      {"TABLAJOIN_FIGYELMEZTETES", f.figyelmeztetes}};
  for (const std::string& sor : sorai(beolvas_ha_van(eset / "env"))) {
    const std::size_t egyenlo = sor.find('=');
    ASSERT_NE(egyenlo, std::string::npos) << "env: " << sor;
    const std::string nev = sor.substr(0, egyenlo), ertek = sor.substr(egyenlo + 1);
    std::erase_if(kornyezet, [&](const auto& p) { return p.first == nev; });
    kornyezet.emplace_back(nev, ertek);
  }
  const futas_nyoma elso = lefuttat(bemenetek, argumentumok, kornyezet);

  // The files the run made or changed, each with the name of its expected file.
  fajlok irt;
  for (const auto& [nev, tartalom] : elso.maradt) {
    const auto be = bemenetek.find(nev);
    if (be == bemenetek.end() || be->second != tartalom) irt[vart_neve(f, nev)] = tartalom;
  }

  if (const char* frissit = std::getenv("TABLAJOIN_FRISSIT"); frissit && *frissit == '1') {
    for (const auto& e : fs::directory_iterator(eset)) {
      const std::string nev = e.path().filename();
      if (kimenet_varasa(nev)) fs::remove(e.path());
    }
    segito::kiir(eset / "expected_status.txt", std::to_string(elso.f.kod) + "\n");
    segito::kiir(eset / "expected_stdout.txt", elso.f.kimenet);
    if (!elso.f.hibak.empty() || fs::exists(eset / "expected_stderr.txt"))
      segito::kiir(eset / "expected_stderr.txt", elso.f.hibak);
    for (const auto& [nev, tartalom] : irt) segito::kiir(eset / nev, tartalom);
  }

  EXPECT_EQ(std::to_string(elso.f.kod) + "\n", segito::beolvas(eset / "expected_status.txt"));
  EXPECT_EQ(elso.f.kimenet, segito::beolvas(eset / "expected_stdout.txt"));
  EXPECT_EQ(elso.f.hibak, beolvas_ha_van(eset / "expected_stderr.txt"));
  for (const auto& [nev, tartalom] : irt) {
    ASSERT_TRUE(fs::exists(eset / nev)) << "no expected file for what the run left: " << nev;
    EXPECT_EQ(tartalom, segito::beolvas(eset / nev)) << nev;
  }
  for (const auto& e : fs::directory_iterator(eset)) {
    const std::string nev = e.path().filename();
    if (kimenet_varasa(nev)) {
      EXPECT_TRUE(irt.contains(nev)) << "a file the run did not leave as expected: " << nev;
    }
  }
  for (const auto& [nev, tartalom] : bemenetek)
    EXPECT_TRUE(elso.maradt.contains(nev)) << "an input gone: " << nev;

  // Warnings the other way: the same outcome, but for the warnings' lines.
  auto masik = kornyezet;
  bool elso_figyel = false;
  for (auto& [nev, ertek] : masik) {
    if (nev != "TABLAJOIN_FIGYELMEZTETES") continue;
    elso_figyel = ertek == "1";
    ertek = elso_figyel ? "0" : "1";
  }
  const futas_nyoma masodik = lefuttat(bemenetek, argumentumok, masik);
  EXPECT_EQ(masodik.f.kod, elso.f.kod);
  EXPECT_EQ(masodik.f.kimenet, elso.f.kimenet);
  EXPECT_EQ(masodik.maradt, elso.maradt);
  const std::string& figyelve = elso_figyel ? elso.f.hibak : masodik.f.hibak;
  const std::string& csendben = elso_figyel ? masodik.f.hibak : elso.f.hibak;
  EXPECT_EQ(csendben, figyelmeztetes_nelkul(figyelve));
}

std::string neve(const ::testing::TestParamInfo<eset>& info) {
  std::string nev = info.param.nev;
  for (char& c : nev)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return nev;
}

INSTANTIATE_TEST_SUITE_P(Tablafajl, Esetek, ::testing::ValuesIn(esetek(tablafajl)), neve);
INSTANTIATE_TEST_SUITE_P(Csv, Esetek, ::testing::ValuesIn(esetek(csv)), neve);

}  // namespace
