// Chosen keys as column names: the chain's names followed step by step, each right key named
// as its chain column and every other right name that the chain holds made free.
#include "join/kulcsvalasztas.h"

#include <algorithm>
#include <unordered_set>

namespace {

bool tartalmaz(const std::vector<std::string>& nevek, const std::string& nev) {
  return std::find(nevek.begin(), nevek.end(), nev) != nevek.end();
}

}  // namespace

std::optional<hianyzo_kulcs> kulcsokra_nevez(std::vector<std::vector<std::string>>& oszlopok,
                                             const std::vector<kulcslista>& kulcsok,
                                             join_fajta fajta) {
  if (oszlopok.size() < 2 || kulcsok.empty()) return std::nullopt;
  std::vector<std::vector<std::string>> uj = oszlopok;
  std::vector<std::string> lanc = uj[0];
  for (std::size_t i = 1; i < uj.size(); ++i) {
    const kulcslista& lista = kulcsok.size() == 1 ? kulcsok[0] : kulcsok[i - 1];
    std::vector<std::string>& jobb = uj[i];
    // Per right column the chain name of the key it is, if it is one.
    std::vector<const std::string*> kulcsa(jobb.size(), nullptr);
    for (const kulcspar& k : lista) {
      if (!tartalmaz(lanc, k.lanc)) return hianyzo_kulcs{i, true, k.lanc};
      const auto hol = std::find(jobb.begin(), jobb.end(), k.jobb);
      if (hol == jobb.end()) return hianyzo_kulcs{i, false, k.jobb};
      kulcsa[static_cast<std::size_t>(hol - jobb.begin())] = &k.lanc;
    }
    std::unordered_set<std::string> foglalt(lanc.begin(), lanc.end());
    foglalt.insert(jobb.begin(), jobb.end());
    std::string toldalek(1, '_');
    toldalek += std::to_string(i + 1);
    for (std::size_t j = 0; j < jobb.size(); ++j) {
      if (kulcsa[j] != nullptr) {
        jobb[j] = *kulcsa[j];
      } else if (tartalmaz(lanc, jobb[j])) {
        std::string nev = jobb[j] + toldalek;
        while (foglalt.count(nev) != 0) nev += toldalek;
        foglalt.insert(nev);
        jobb[j] = std::move(nev);
      }
    }
    // The join's columns: the chain's, then the right's that pair with none; a semi or an
    // anti join adds none.
    if (fajta != join_fajta::felig && fajta != join_fajta::anti)
      for (std::size_t j = 0; j < jobb.size(); ++j)
        if (kulcsa[j] == nullptr) lanc.push_back(jobb[j]);
  }
  oszlopok = std::move(uj);
  return std::nullopt;
}
