// The memory budget: SIZE as the caller writes it, the limits read from a made-up tree of the
// system's files, and the default's choice of the smallest limit less its margin.
#include "alap/memoriakeret.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "segito.h"

namespace {

// The shifted one is 64 bits wide, so products built on these constants, such as 5 * (gib << 10)
// for 5 TiB, are worked out in 64 bits and do not overflow an int.
constexpr std::uint64_t kib = std::uint64_t{1} << 10;
constexpr std::uint64_t mib = std::uint64_t{1} << 20;
constexpr std::uint64_t gib = std::uint64_t{1} << 30;
constexpr std::uint64_t legnagyobb = std::numeric_limits<std::uint64_t>::max();

// The middle value is the physical memory, which counts only for a share; the plain sizes pass 0
// there and must still be read. 16777215T is 2^64 - 2^40, the largest whole number of T that fits.
// 33% of 199 is 65.67 and gives 65, and 100% of legnagyobb comes out exact, which multiplying by
// 100 first in 64 bits would spoil.
TEST(Memoriakeret, MeretetOlvasReadsBytesBinarySuffixesAndShares) {
  const std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> esetek = {
      {"1", 0, 1},
      {"4096", 0, 4096},
      {"007", 0, 7},
      {"1b", 0, 1},
      {"1k", 0, kib},
      {"1K", 0, kib},
      {"3m", 0, 3 * mib},
      {"3M", 0, 3 * mib},
      {"2g", 0, 2 * gib},
      {"2G", 0, 2 * gib},
      {"5t", 0, 5 * (gib << 10)},
      {"5T", 0, 5 * (gib << 10)},
      {"18446744073709551615", 0, legnagyobb},
      {"16777215T", 0, std::uint64_t{16777215} << 40},
      // A share of the physical memory, rounded down, without overflow however large it is.
      {"50%", 1000, 500},
      {"100%", 1000, 1000},
      {"1%", 1000, 10},
      {"33%", 199, 65},
      {"100%", legnagyobb, legnagyobb},
      {"50%", legnagyobb, legnagyobb / 2},
      {"0050%", 1000, 500},
  };
  for (const auto& [szoveg, fizikai, vart] : esetek)
    EXPECT_EQ(meretet_olvas(szoveg, fizikai), vart) << szoveg << " of " << fizikai;
}

// A refusal is nullopt, not a size of 0. Several cases lie one step past an accepted one:
// 16777216T and 17179869184G are both exactly 2^64, and 1% of 99 rounds down to no byte. Suffixes
// are a single letter, and B is refused although b is taken.
TEST(Memoriakeret, MeretetOlvasRefusesWhatIsNoSizeOrNoByte) {
  const std::vector<std::pair<std::string, std::uint64_t>> esetek = {
      {"", 1000},
      {"K", 1000},
      {"%", 1000},
      {"b", 1000},
      {"-1", 1000},
      {"+1", 1000},
      {" 1", 1000},
      {"1 ", 1000},
      {"1B", 1000},
      {"1KB", 1000},
      {"1Kb", 1000},
      {"1KiB", 1000},
      {"1P", 1000},
      {"1E", 1000},
      {"1x", 1000},
      {"1.5G", 1000},
      {"1e3", 1000},
      {"1%%", 1000},
      {"1G%", 1000},
      {"0x10", 1000},
      // No byte at all.
      {"0", 1000},
      {"0K", 1000},
      {"0%", 1000},
      {"1%", 99},
      {"50%", 0},
      // Past 100%, past 2^64 - 1.
      {"101%", 1000},
      {"18446744073709551616", 1000},
      {"16777216T", 1000},
      {"17179869184G", 1000},
      {"99999999999999999999%", 1000},
  };
  for (const auto& [szoveg, fizikai] : esetek)
    EXPECT_EQ(meretet_olvas(szoveg, fizikai), std::nullopt) << szoveg << " of " << fizikai;
}

// A made-up root: the files of proc and sys a test writes, under a folder of its own.
struct gyoker {
  segito::mappa m;
  void ir(const std::string& ut, const std::string& tartalom) const {
    // Paths such as proc/self/cgroup lie several folders deep, so the folders above the file are
    // made first; those that exist already are no error, which lets one test write many files
    // under the same root.
    std::filesystem::create_directories((m / ut).parent_path());
    segito::kiir(m / ut, tartalom);
  }
  std::string ut() const { return m.ut.string(); }
};

// The kB of these lines are units of 1024 bytes, so MemTotal is 16 GiB and MemAvailable 8 GiB.
// MemFree is smaller than both and would show up in the results if it were read in place of
// MemAvailable.
constexpr const char* meminfo =
    "MemTotal:       16777216 kB\n"
    "MemFree:         1048576 kB\n"
    "MemAvailable:    8388608 kB\n"
    "Buffers:           12345 kB\n";

// Each pair of `fajlok` is a path relative to the made-up root and the file's text. An empty
// `vart` means that no cgroup limit is found, which differs from a limit of 0.
struct cgroup_eset {
  const char* mit;
  std::vector<std::pair<std::string, std::string>> fajlok;
  std::optional<std::uint64_t> vart;
};

// The path in proc/self/cgroup is followed upwards from the cgroup to the root of the mount, and
// the smallest number on the way counts. With 700 MiB from v1 and 600 MiB from v2 the result is
// 600 MiB. The huge v1 values, 2^63 - 4096 and 2^63 - 65536, mean unlimited and must not come back
// as limits.
TEST(Memoriakeret, TheCgroupsLimitIsTheSmallestOfItsOwnAndItsParents) {
  const std::string v2 = "sys/fs/cgroup/";
  const std::string v1 = "sys/fs/cgroup/memory/";
  const std::vector<cgroup_eset> esetek = {
      {"v2, the parent's limit binds",
       {{"proc/self/cgroup", "0::/a/b\n"},
        {v2 + "a/b/memory.max", "max\n"},
        {v2 + "a/memory.max", "536870912\n"}},
       512 * mib},
      {"v2, the cgroup's own limit is the smaller",
       {{"proc/self/cgroup", "0::/a/b\n"},
        {v2 + "a/b/memory.max", "104857600\n"},
        {v2 + "a/memory.max", "209715200\n"}},
       100 * mib},
      {"v2, max everywhere",
       {{"proc/self/cgroup", "0::/a/b\n"},
        {v2 + "a/b/memory.max", "max\n"},
        {v2 + "a/memory.max", "max\n"}},
       std::nullopt},
      {"v2, a namespace's root, the path itself /",
       {{"proc/self/cgroup", "0::/\n"}, {v2 + "memory.max", "268435456\n"}},
       256 * mib},
      {"v1, memory among other controllers, the child unlimited",
       {{"proc/self/cgroup", "9:name=systemd:/docker/x\n4:cpu,memory:/docker/x\n1:cpu:/\n"},
        {v1 + "docker/x/memory.limit_in_bytes", "9223372036854771712\n"},
        {v1 + "docker/memory.limit_in_bytes", "1073741824\n"}},
       gib},
      {"v1, unlimited everywhere, with the huge value of 64 KiB pages too",
       {{"proc/self/cgroup", "4:memory:/p\n"},
        {v1 + "p/memory.limit_in_bytes", "9223372036854771712\n"},
        {v1 + "memory.limit_in_bytes", "9223372036854710272\n"}},
       std::nullopt},
      {"v1, a host path that is not mounted here: the root of what is",
       {{"proc/self/cgroup", "4:memory:/kubepods/pod1/c2\n"},
        {v1 + "memory.limit_in_bytes", "314572800\n"}},
       300 * mib},
      {"hybrid: v1 and v2 both limit, the smaller counts",
       {{"proc/self/cgroup", "4:memory:/s\n0::/s\n"},
        {v1 + "s/memory.limit_in_bytes", "734003200\n"},
        {v2 + "s/memory.max", "629145600\n"}},
       600 * mib},
      {"a controller that only begins with memory, and a v2 line with controllers",
       {{"proc/self/cgroup", "3:memoryx:/q\n0:memory:/r\n"},
        {v1 + "q/memory.limit_in_bytes", "1048576\n"},
        {v2 + "r/memory.max", "1048576\n"}},
       std::nullopt},
      {"no cgroup file", {}, std::nullopt},
      {"a limit file that holds no number",
       {{"proc/self/cgroup", "0::/a\n"}, {v2 + "a/memory.max", "\n"}},
       std::nullopt},
  };
  for (const cgroup_eset& e : esetek) {
    // A root for each case, so that no limit file of an earlier case is found by a later one.
    gyoker g;
    g.ir("proc/meminfo", meminfo);
    for (const auto& [ut, tartalom] : e.fajlok) g.ir(ut, tartalom);
    const memoriakorlatok k = fajlok_korlatai(g.ut());
    EXPECT_EQ(k.cgroup, e.vart) << e.mit;
    EXPECT_EQ(k.elerheto, 8 * gib) << e.mit;
    EXPECT_EQ(k.fizikai, 16 * gib) << e.mit;
    // fajlok_korlatai reads files alone, so the two limits of the process stay empty here even
    // when the tests run under a ulimit; korlatokat_olvas fills them in.
    EXPECT_EQ(k.cim_ter, std::nullopt) << e.mit;
    EXPECT_EQ(k.adat, std::nullopt) << e.mit;
  }
}

// A missing MemAvailable is left unknown, with neither MemFree nor MemTotal put in its place. The
// physical memory is always given a value where the system can tell it: 2048 kB is 2 MiB from the
// file, and without the file the page count steps in.
TEST(Memoriakeret, MeminfoWithoutAValueLeavesItUnknownAndThePhysicalMemoryFromTheSystem) {
  gyoker g;
  g.ir("proc/meminfo", "MemTotal: 2048 kB\nMemFree: 1024 kB\n");
  EXPECT_EQ(fajlok_korlatai(g.ut()).elerheto, std::nullopt);
  EXPECT_EQ(fizikai_memoria(g.ut()), 2 * mib);
  // A name that only begins like the one looked for is another line.
  g.ir("proc/meminfo", "MemTotalX: 1 kB\nMemTotal: 4 kB\n");
  EXPECT_EQ(fizikai_memoria(g.ut()), 4 * kib);
  // No meminfo at all: the pages that the system counts.
  gyoker ures;
  // Both factors are widened before the multiplication, so the product is formed in 64 bits
  // whatever the width of long.
  const std::uint64_t lapok = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                              static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  EXPECT_EQ(fizikai_memoria(ures.ut()), lapok);
  EXPECT_EQ(fajlok_korlatai(ures.ut()).elerheto, std::nullopt);
}

TEST(Memoriakeret, KorlatokatOlvasAddsTheProcesssAddressSpaceLimits) {
  gyoker g;
  g.ir("proc/meminfo", meminfo);
  g.ir("proc/self/cgroup", "0::/a\n");
  g.ir("sys/fs/cgroup/a/memory.max", "1048576000\n");
  // The expected values are asked from the running process, so the test holds under any ulimit.
  // The soft limit is the one compared, and RLIM_INFINITY becomes nullopt, the same as no limit.
  const auto sajat = [](int eroforras) -> std::optional<std::uint64_t> {
    struct rlimit r {};
    if (::getrlimit(eroforras, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return r.rlim_cur;
  };
  const memoriakorlatok k = korlatokat_olvas(g.ut());
  EXPECT_EQ(k.cgroup, 1000 * mib);
  EXPECT_EQ(k.elerheto, 8 * gib);
  EXPECT_EQ(k.cim_ter, sajat(RLIMIT_AS));
  EXPECT_EQ(k.adat, sajat(RLIMIT_DATA));
}

// `vart` is the budget in bytes, and 0 stands for no limit at all.
struct keret_eset {
  const char* mit;
  memoriakorlatok k;
  std::size_t szalak;
  std::uint64_t vart;
};

// Each limit loses its margin before the smallest is chosen. Of 400 MiB available, 5 % is only 20
// MiB, so 32 MiB are kept back and 368 MiB remain. Under an address space of 200 MiB, 16 threads
// would need 64 + 128 + 64 = 256 MiB, more than there is, so half of it, 100 MiB, is given. A
// cgroup of 20 MiB less 32 MiB would fall below zero and is raised to 16 MiB.
TEST(Memoriakeret, TheDefaultIsTheSmallestLimitLessItsMargin) {
  // The braces fill memoriakorlatok by position, so the parameters must stand in the order of its
  // fields; four of them share a type, and a swap would compile.
  const auto korlatok = [](std::optional<std::uint64_t> cim_ter, std::optional<std::uint64_t> adat,
                           std::optional<std::uint64_t> cgroup,
                           std::optional<std::uint64_t> elerheto, std::uint64_t fizikai) {
    return memoriakorlatok{cim_ter, adat, cgroup, elerheto, fizikai};
  };
  const std::optional<std::uint64_t> nincs;
  const std::vector<keret_eset> esetek = {
      // Resident limits keep back 5 %, at least 32 MiB.
      {"MemAvailable alone", korlatok(nincs, nincs, nincs, 8 * gib, 16 * gib), 4,
       8 * gib - 8 * gib / 20},
      {"a small MemAvailable keeps back 32 MiB", korlatok(nincs, nincs, nincs, 400 * mib, gib), 4,
       368 * mib},
      {"the cgroup below MemAvailable", korlatok(nincs, nincs, gib, 8 * gib, 16 * gib), 4,
       gib - gib / 20},
      // Address-space limits keep back 64 MiB, 8 MiB a thread and 64 MiB an arena, and half
      // of them stays.
      {"ulimit -v, an arena a thread", korlatok(4 * gib, nincs, nincs, 8 * gib, 16 * gib), 4,
       4 * gib - 64 * mib - 4 * 8 * mib - 4 * 64 * mib},
      {"more threads leave less", korlatok(4 * gib, nincs, nincs, 8 * gib, 16 * gib), 8,
       4 * gib - 64 * mib - 8 * 8 * mib - 8 * 64 * mib},
      {"16 threads under 1 GiB share two arenas", korlatok(gib, nincs, nincs, 8 * gib, 16 * gib),
       16, gib - 64 * mib - 16 * 8 * mib - 2 * 64 * mib},
      {"half of a tight ulimit -v stays", korlatok(200 * mib, nincs, nincs, 8 * gib, 16 * gib), 16,
       100 * mib},
      {"RLIMIT_DATA counts an arena for each thread",
       korlatok(nincs, gib, nincs, 8 * gib, 16 * gib), 4,
       gib - 64 * mib - 4 * 8 * mib - 4 * 64 * mib},
      {"RLIMIT_DATA below RLIMIT_AS", korlatok(3 * gib, 2 * gib, nincs, 8 * gib, 16 * gib), 1,
       2 * gib - 136 * mib},
      {"a resident limit below an address-space one",
       korlatok(8 * gib, nincs, 256 * mib, 8 * gib, 16 * gib), 2, 224 * mib},
      {"nothing but the physical memory", korlatok(nincs, nincs, nincs, nincs, 16 * gib), 4,
       16 * gib - 16 * gib / 20},
      {"never below 16 MiB", korlatok(nincs, nincs, 20 * mib, 8 * gib, 16 * gib), 4, 16 * mib},
      {"not even the physical memory known: no limit", korlatok(nincs, nincs, nincs, nincs, 0), 4,
       0},
  };
  for (const keret_eset& e : esetek) EXPECT_EQ(alap_memoriakeret(e.k, e.szalak), e.vart) << e.mit;
}

// The count is the limit divided by 512 MiB and rounded down, no more than the threads and no less
// than one. 8 GiB allows 16 arenas, so 32 threads get 16 and 4 threads get 4; 1023 MiB allows one,
// and 300 MiB is raised from none to one. Without a limit each thread has its own, and 0 threads
// still give one.
TEST(Memoriakeret, AnAddressSpaceLimitLeavesAnArenaPer512MiBOfIt) {
  const std::optional<std::uint64_t> nincs;
  const std::vector<std::tuple<std::optional<std::uint64_t>, std::size_t, std::size_t>> esetek = {
      {nincs, 16, 16}, {nincs, 0, 1},     {gib, 16, 2},      {300 * mib, 16, 1},
      {8 * gib, 4, 4}, {8 * gib, 32, 16}, {511 * mib, 1, 1}, {1023 * mib, 16, 1},
  };
  for (const auto& [cim_ter, szalak, vart] : esetek)
    EXPECT_EQ(arenak_szama(cim_ter, szalak), vart) << cim_ter.value_or(0) << " " << szalak;
}

}  // namespace
