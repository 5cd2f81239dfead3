#pragma once
// The memory budget of a run: a SIZE as the caller writes it, the limits the system sets on
// this process (its address space, its cgroup, the memory still available) and the default
// budget they leave, with a margin for what the run holds besides its data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// A SIZE: a decimal number of bytes, optionally followed by one suffix: `b` (bytes), K, M, G
/// or T in either case (powers of 1024), or `%` (that share of `fizikai`, at most 100). None for
/// an empty text, one without digits, any other suffix (`B`, `KB`, `P`, a space), a value past
/// 2^64 - 1, a value of 0 bytes (`0`, `0K`, a share too small to reach a byte) or more than 100%.
std::optional<std::uint64_t> meretet_olvas(std::string_view szoveg, std::uint64_t fizikai);

/// The machine's physical memory in bytes: MemTotal of <gyoker>/proc/meminfo ("" the real
/// root), or where that cannot be read the pages sysconf counts; 0 where neither tells.
std::uint64_t fizikai_memoria(const std::string& gyoker);

/// The limits that bind a run, in bytes; none where nothing is set.
struct memoriakorlatok {
  std::optional<std::uint64_t> cim_ter;   // RLIMIT_AS: the address space, `ulimit -v`
  std::optional<std::uint64_t> adat;      // RLIMIT_DATA: the private writable mappings
  std::optional<std::uint64_t> cgroup;    // the memory cgroup's, its parents' included
  std::optional<std::uint64_t> elerheto;  // MemAvailable: what the system can still give
  std::uint64_t fizikai = 0;              // the physical memory, when nothing else is known
};

/// What the files under `gyoker` tell ("" the real root), with cim_ter and adat left none:
/// the smallest memory limit of this process's cgroup and its parents, cgroup v2
/// (`0::/PATH` in proc/self/cgroup: sys/fs/cgroup/PATH/memory.max, "max" none) and v1
/// (`N:memory:/PATH`, memory maybe among other controllers: sys/fs/cgroup/memory/PATH/
/// memory.limit_in_bytes), a value of 2^62 or more counting as none, since v1 says
/// "unlimited" by the largest count of pages; MemAvailable and MemTotal of proc/meminfo.
memoriakorlatok fajlok_korlatai(const std::string& gyoker);

/// fajlok_korlatai(gyoker) with this process's RLIMIT_AS and RLIMIT_DATA (getrlimit; none
/// where RLIM_INFINITY).
memoriakorlatok korlatokat_olvas(const std::string& gyoker);

/// The malloc arenas that glibc may make for a run of `szalak` threads: one a thread, but under
/// an address-space limit one per 512 MiB of it (at least one, at most one a thread), since
/// each arena reserves 64 MiB of address space whether it is used or not: an arena for each of
/// 16 threads would take 1 GiB of the limit.
std::size_t arenak_szama(std::optional<std::uint64_t> cim_ter, std::size_t szalak);

/// Keeps glibc to arenak_szama(k.cim_ter, szalak) arenas where an address-space limit is set
/// (mallopt M_ARENA_MAX): fewer arenas make the threads share them, which only a run under
/// such a limit pays for. Nothing elsewhere, nor outside glibc.
void arenakat_korlatoz(const memoriakorlatok& k, std::size_t szalak);

/// The most bytes a run of `szalak` threads should hold by default: the smallest of the
/// limits, each less its margin, else the physical memory less its margin, but never below
/// 16 MiB; 0 (no limit) where not even the physical memory is known.
/// A limit on resident memory (cgroup, MemAvailable, physical memory) keeps back
/// max(32 MiB, 5 %): the binary, the buffers of input and output, what the allocator keeps
/// unused. A limit on the address space counts what is reserved and never touched too: 64 MiB,
/// and per thread its stack (8 MiB, the usual `ulimit -s`); RLIMIT_AS also 64 MiB for each
/// arena of arenak_szama, RLIMIT_DATA 64 MiB for each thread's arena. Half of an
/// address-space limit always stays.
std::uint64_t alap_memoriakeret(const memoriakorlatok& k, std::size_t szalak);

/// Whether a run over inputs of `bajtok` bytes may hold them in memory within `keret` (0: no
/// budget): a run in memory holds about three times its inputs' bytes (the text, its row
/// starts, the index and the chain), and some room for the workers' pieces.
inline bool memoriaban_fer(std::uint64_t bajtok, std::uint64_t keret) {
  return keret == 0 || 3 * bajtok + (std::uint64_t{32} << 20) <= keret;
}

/// Hands the memory that the allocator keeps free back to the system, in every arena: after a
/// phase whose buffers a thread of its own allocated, which its arena would keep otherwise.
void szabadot_visszaad();
