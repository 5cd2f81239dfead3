#pragma once
// A profile of a run by its phases, for the benchmark: wall, user and system time and page
// faults of each phase, printed on standard error when the run ends. Only a build with the
// option TABLAJOIN_PROFIL keeps it; otherwise every mark is empty and costs nothing.

#include <cstddef>
#include <cstdint>

#ifdef TABLAJOIN_PROFIL
/// The phase `nev` (numbered `hanyadik` where it repeats, as the steps of a chain) begins, and
/// the one before it ends.
void profil_pont(const char* nev, std::size_t hanyadik = 0);
/// A size the run reached, such as the bytes it spilled, printed at the end under `nev`.
void profil_meret(const char* nev, std::uint64_t bajtok);
/// Ends the last phase and prints one line a phase, then the whole run, then the sizes.
void profil_kiir();
#else
inline void profil_pont(const char*, std::size_t = 0) {}
inline void profil_meret(const char*, std::uint64_t) {}
inline void profil_kiir() {}
#endif
