// The range the heap's slabs lie in: reserved whole, with access granted
// slab by slab as slabs are made, so that a tool that shadows what a
// process may touch (valgrind's memcheck) shadows the slabs, not the range.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vq_memory.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether the process may read the byte at `at`, and write it: the kernel
// copies it through a pipe, and answers EFAULT where it may not. A byte
// that can be read goes back where it came from, unchanged.
struct Access {
  bool readable;
  bool writable;
};
Access AccessAt(char* at) {
  int ends[2];
  if (pipe(ends) != 0) return {true, true};  // what the test does not expect past the slabs
  Access access{};
  access.readable = write(ends[1], at, 1) == 1;
  const char standIn = 0;
  if (access.readable || write(ends[1], &standIn, 1) == 1) access.writable = read(ends[0], at, 1) == 1;
  close(ends[0]);
  close(ends[1]);
  return access;
}

// The heap keeps slabs in this build: a small block lies in one.
bool KeepsSlabs(void* block) {
  std::uint64_t offset = 0;
  return vq_rt::g_slabArena.Holds(block, offset);
}

TEST(SlabRange, OnlyTheSlabsMadeSoFarCanBeTouched) {
  void* block = vq_rt::AllocateObject(64);
  ASSERT_NE(block, nullptr);
  if (!KeepsSlabs(block)) {
    MyFree(block);
    GTEST_SKIP() << "this build keeps no slabs: small blocks come from the C library's heap";
  }
  char* const base = vq_rt::g_slabArena.base;
  const std::uint64_t made = vq_rt::g_slabArena.bytes.load();
  constexpr std::uint64_t kSlab = std::uint64_t{1} << vq_rt::SlabArena::kSlabBits;
  const struct Case {
    const char* what;
    char* at;
    bool touchable;
  } cases[] = {
      {"the first byte of the first slab", base, true},
      {"the last byte of the last slab made", base + made - 1, true},
      {"the first byte past it", base + made, false},
      {"the last byte of the slab after it", base + made + kSlab - 1, false},
  };
  for (const Case& c : cases) {
    const Access access = AccessAt(c.at);
    EXPECT_EQ(access.readable, c.touchable) << c.what;
    EXPECT_EQ(access.writable, c.touchable) << c.what;
  }
  MyFree(block);
}

// A field of the process's status in kB ("VmData:", what it may use for
// data; "VmRSS:", what it holds); -1 where it cannot be read.
long StatusKilobytes(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kilobytes = -1;
  const std::size_t length = std::strlen(field);
  while (kilobytes < 0 && std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, field, length) == 0) kilobytes = std::atol(line + length);
  std::fclose(status);
  return kilobytes;
}
long DataKilobytes() { return StatusKilobytes("VmData:"); }

// In a child: under a limit on data at what the process has, blocks are
// taken until one lies outside every slab (or is refused): none may come
// from a slab made past the limit. Then the limit is lifted and slabs are
// made again. Leaks what it takes: the child ends right after.
enum Outcome { kGoesOn, kNoLimit, kSlabPastTheLimit, kNeverElsewhere, kNoSlabAfterTheLimit };
Outcome TakeBlocksUnderADataLimit() {
  constexpr long kMostBlocks = 1L << 22;  // of 256 bytes: 1 GB, far past the slabs a test process keeps spare
  const std::uint64_t before = vq_rt::g_slabArena.bytes.load();
  rlimit unlimited{};
  const long data = DataKilobytes();
  if (data < 0 || getrlimit(RLIMIT_DATA, &unlimited) != 0) return kNoLimit;
  const rlimit limit{static_cast<rlim_t>(data) * 1024, unlimited.rlim_max};
  if (setrlimit(RLIMIT_DATA, &limit) != 0) return kNoLimit;
  bool elsewhere = false;
  for (long i = 0; i < kMostBlocks && !elsewhere; ++i) {
    void* block = MyAllocate(256);
    if (vq_rt::g_slabArena.bytes.load() != before) return kSlabPastTheLimit;
    elsewhere = block == nullptr || !KeepsSlabs(block);
  }
  if (!elsewhere) return kNeverElsewhere;
  if (setrlimit(RLIMIT_DATA, &unlimited) != 0) return kNoLimit;
  for (long i = 0; i < kMostBlocks && vq_rt::g_slabArena.bytes.load() == before; ++i) MyAllocate(256);
  return vq_rt::g_slabArena.bytes.load() != before ? kGoesOn : kNoSlabAfterTheLimit;
}

// A slab the system will not grant is no slab: its blocks come from the
// ordinary heap, or are refused where that has no room either, and the
// process goes on, never faulting on memory it may not touch. Once the
// limit is lifted, slabs are made again.
TEST(SlabRange, ASlabTheSystemRefusesIsNoSlabAndTheProcessGoesOn) {
  void* block = MyAllocate(256);
  ASSERT_NE(block, nullptr);
  const bool slabs = KeepsSlabs(block);
  MyFree(block);
  if (!slabs) GTEST_SKIP() << "this build keeps no slabs: small blocks come from the C library's heap";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(TakeBlocksUnderADataLimit());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  const char* const outcomes[] = {"goes on", "no limit on data could be set", "a slab was made past the limit",
                                  "every block came from a slab", "no slab was made once the limit was lifted"};
  const int outcome = WEXITSTATUS(status);
  ASSERT_LT(outcome, 5) << outcome;
  EXPECT_EQ(outcome, kGoesOn) << outcomes[outcome];
}


// What the heap records of its blocks for readers of sealed streams costs
// memory only where blocks came back: blocks handed out, and their columns
// read for a seal after them with none given back since (a grid made, its
// equations emitted and read), leave what the process holds as it was, the
// blocks' own pages included, as nothing here writes them.
TEST(SlabRange, BlocksHandedOutAndReadForASealCostNothingBeside) {
  constexpr std::size_t kBlocks = std::size_t{1} << 21;  // 32 slabs of 32-byte blocks, each at a column's unit
  std::vector<void*> blocks(kBlocks);
  const long before = StatusKilobytes("VmRSS:");
  ASSERT_GT(before, 0);
  for (void*& block : blocks) block = vq_rt::AllocateObject(32);
  if (!KeepsSlabs(blocks.front()) || !KeepsSlabs(blocks.back())) {
    for (void* block : blocks) MyFree(block);
    GTEST_SKIP() << "this build keeps no slabs: small blocks come from the C library's heap";
  }
  const std::uint64_t sealed = vq_rt::SealFreeEpoch();
  std::size_t found = 0;
  for (void* block : blocks) found += vq_rt::ObjectAtColumn(vq_rt::PooledColumn(block), sealed) == block;
  const long grown = StatusKilobytes("VmRSS:") - before;
  for (void* block : blocks) MyFree(block);
  EXPECT_EQ(found, kBlocks);
  EXPECT_LT(grown, 1024) << "kB for " << kBlocks << " blocks";
}

// Beside its own range, a slab made takes next to no address space: so a
// limit on it a little above what a model holds is enough. A slab whose
// blocks were only handed out keeps no records of them but a bit each.
TEST(SlabRange, ASlabMadeTakesLittleAddressSpaceBesideItsOwn) {
  rlimit limit{};
  for (int resource : {RLIMIT_AS, RLIMIT_DATA})
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      GTEST_SKIP() << "under a limit the range itself is reserved slab by slab";
  void* first = vq_rt::AllocateObject(256);
  const bool slabs = KeepsSlabs(first);
  MyFree(first);
  if (!slabs) GTEST_SKIP() << "this build keeps no slabs: small blocks come from the C library's heap";
  // Blocks chained through themselves until 16 slabs were made past the
  // ones given back before, which serve first.
  constexpr std::uint64_t kSlab = std::uint64_t{1} << vq_rt::SlabArena::kSlabBits, kMade = 16;
  const std::uint64_t madeBefore = vq_rt::g_slabArena.bytes.load();
  const long before = StatusKilobytes("VmSize:");
  ASSERT_GT(before, 0);
  void* chain = nullptr;
  for (long i = 0; i < (1L << 24) && vq_rt::g_slabArena.bytes.load() - madeBefore < kMade * kSlab; ++i) {
    void* block = vq_rt::AllocateObject(256);
    *static_cast<void**>(block) = chain;
    chain = block;
  }
  const long grown = StatusKilobytes("VmSize:") - before;
  const std::uint64_t made = (vq_rt::g_slabArena.bytes.load() - madeBefore) / kSlab;
  while (chain != nullptr) {
    void* next = *static_cast<void**>(chain);
    MyFree(chain);
    chain = next;
  }
  ASSERT_EQ(made, kMade);
  EXPECT_LT(grown, static_cast<long>(kMade) * 64) << "kB for " << kMade << " slabs";
}

}  // namespace
#endif
