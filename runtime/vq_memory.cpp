#include "vq_memory.h"

#include "vq_error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {
std::atomic<long long> g_live{0};
std::atomic<long long> g_allocations{0};
std::atomic<long long> g_frees{0};
std::atomic<long long> g_refused{0};
std::atomic<long long> g_mappedBytes{0};
// Refusals a test asked for: `g_serveFirst` calls are served, then
// `g_refuseNext` refused. The flag keeps the lock off the usual path.
std::atomic<bool> g_armed{false};
std::mutex g_refusalLock;
long long g_serveFirst = 0;
int g_refuseNext = 0;

bool RefuseThisOne() {
  std::lock_guard<std::mutex> lock(g_refusalLock);
  if (g_refuseNext <= 0) return false;
  if (g_serveFirst > 0) {
    --g_serveFirst;
    return false;
  }
  if (--g_refuseNext == 0) g_armed.store(false);
  return true;
}

// Small blocks come from slabs: 2 MiB, aligned to their size, each cut into
// blocks of one size class. Blocks made one after another lie one after
// another, and an address gives its column without reading the block.
// The sanitizer builds keep the plain heap, so every block stays checked;
// so do 32-bit and Windows builds, which lack the address layout and the
// aligned allocation the slabs rest on.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRANTEL_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(BRANTEL_ADDRESS_SANITIZER) || defined(_WIN32)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = sizeof(void*) == 8;
#endif
constexpr int kSlabBits = 21;
constexpr std::size_t kSlabBytes = std::size_t{1} << kSlabBits;
constexpr std::size_t kGrain = 16;  // what operator new promises
// Runtime objects need no more than 8: an object of 40 bytes takes 40.
constexpr std::size_t kObjectGrain = 8;
constexpr std::size_t kSmallestBlock = 16;
constexpr std::size_t kLargestPooled = 256;
constexpr int kClasses = static_cast<int>(kLargestPooled / kObjectGrain);

// Blocks off the slabs. The C++ runtime's operator new takes them from
// malloc, so that its blocks and these free alike: a text the runtime made
// and the library frees (its operator delete is MyFree) goes back whole.
// The address sanitizer tells the two kinds apart and would call that a
// mismatch; there these blocks are operator new's too.
#if defined(__SANITIZE_ADDRESS__) || defined(BRANTEL_ADDRESS_SANITIZER)
void* TakePlain(std::size_t bytes) { return ::operator new(bytes, std::nothrow); }
void GivePlain(void* block) { ::operator delete(block); }
#else
void* TakePlain(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void GivePlain(void* block) { std::free(block); }
#endif

struct Slab {
  char* base;
  std::uint32_t blockBytes;
  std::uint32_t capacity;
  std::uint32_t handedOut = 0;  // blocks taken from the untouched end so far
  std::uint32_t live = 0;
  void* freeList = nullptr;
  std::size_t index = 0;  // in the arena
  int sizeClass;
  bool listed = false;  // in its class's list of slabs with room
  Slab* previousWithRoom = nullptr;
  Slab* nextWithRoom = nullptr;
};

// The slabs with room are linked through the slabs themselves: a block given
// back while memory has run out lists its slab without allocating.
struct SizeClass {
  Slab* current = nullptr;
  Slab* withRoom = nullptr;

  void List(Slab* slab) {
    slab->listed = true;
    slab->previousWithRoom = nullptr;
    slab->nextWithRoom = withRoom;
    if (withRoom != nullptr) withRoom->previousWithRoom = slab;
    withRoom = slab;
  }
  void Unlist(Slab* slab) {
    slab->listed = false;
    if (slab->previousWithRoom != nullptr) slab->previousWithRoom->nextWithRoom = slab->nextWithRoom;
    else withRoom = slab->nextWithRoom;
    if (slab->nextWithRoom != nullptr) slab->nextWithRoom->previousWithRoom = slab->previousWithRoom;
    slab->previousWithRoom = slab->nextWithRoom = nullptr;
  }
};

// Pattern columns: from kFirstPooledColumn up the slabs' range in units
// (PooledColumn); below it, pages of 2^17 columns for objects that live
// elsewhere, taken from the top down, each page remembering its objects. So
// a column gives back its object without a search.
using vq_rt::kFirstPooledColumn;
constexpr int kPageBits = 17;
constexpr int kPageColumns = 1 << kPageBits;
constexpr int kPages = kFirstPooledColumn >> kPageBits;
static_assert(kFirstPooledColumn % kPageColumns == 0, "the pages end where the slabs' columns start");
std::mutex g_columnLock;
// An object a column stands for, its address hidden from a leak checker.
using HiddenObject = vq_rt::HiddenAddress<const void>;
HiddenObject* g_pages[kPages];  // the objects NewColumn was given, by page
int g_nextPage = kPages - 1;
int g_singlesPage = -1;
int g_singlesUsed = kPageColumns;

// The heap's lock. Held for a few dozen instructions and, in practice, by
// one thread at a time: a spin costs two plain instructions where a mutex
// takes two calls and two locked operations, and a grid makes millions of
// blocks.
class PoolLock {
 public:
  void lock() {
    while (m_Held.exchange(true, std::memory_order_acquire))
      while (m_Held.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() { m_Held.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> m_Held{false};
};
PoolLock g_poolLock;
// Pooled blocks handed out and given back, counted under g_poolLock.
long long g_pooledAllocations = 0;
long long g_pooledFrees = 0;
// Constant-initialised, so taking the first block allocates nothing, and
// never destroyed: blocks may come back while other modules' statics go.
constinit SizeClass g_classes[kClasses];
SizeClass* Classes() { return g_classes; }

// The slabs lie side by side in one reserved range, so an address gives its
// slab by subtraction and a shift.
constexpr std::size_t kArenaSlabs = vq_rt::SlabArena::kSlabs;
static_assert(vq_rt::SlabArena::kSlabBits == kSlabBits, "the arena's slabs are the heap's");
char*& g_arena = vq_rt::g_slabArena.base;
std::atomic<std::uint64_t>& g_arenaBytes = vq_rt::g_slabArena.bytes;  // reserved bytes handed to slabs so far
Slab* g_slabAt[kArenaSlabs];
// The range's slabs; Windows makes none (SlabMemory).
#if !defined(_WIN32)
std::size_t g_arenaSlabs = 0;  // slabs the reserved range holds
std::size_t g_nextSlab = 0;
// Released slabs, their memory given back: a fixed stack, so that a block
// given back while memory has run out can release its slab.
std::size_t g_spareSlabs[kArenaSlabs];
std::size_t g_spareSlabCount = 0;
#endif

// What a reader of a sealed stream needs to tell a variable freed since the
// seal from whatever took its room after (ObjectAtColumn): for each slab,
// the epoch of its last free; for each block given back, a bit; for each
// block taken again from the free list, the epoch its occupant before was
// freed in. A free sets the bit and writes its epoch into the block, beside
// the free list's link, where taking the block again finds it. A page of
// records costs memory once touched, read or written alike: so they are
// written as blocks come back, not as they are handed out, and read only in
// a slab with a free since the seal. A grid made, its equations emitted and
// read touches none; giving back its millions of blocks, a bit each. The
// epochs are mapped for a slab as it first takes a block again, so a slab
// whose blocks were only handed out costs no address space for them either.
//
// The records go by the slab's index in the range, so they outlive a slab
// given back; a slab made at an index is born in the epoch then current,
// no earlier than any free its blocks' records kept before, so they start
// afresh from zero. Epochs since birth take 32 bits: a slab that lives past
// 2^32 - 1 of them records no more than that, which may let a reader miss a
// free of it, never find a live variable gone.
std::atomic<std::uint64_t> g_freeEpoch{0};
constexpr std::size_t kMostBlocks = kSlabBytes / kSmallestBlock;
constexpr std::size_t kGivenBackBytes = kMostBlocks / 8;
struct BlockRecords {
  std::uint64_t born = 0;
  std::uint64_t lastFree = 0;  // 0 for a slab none of whose blocks came back yet
  // ceil(2^32 / the block size): a block's number by a multiplication,
  // exact for every offset in a slab (kSlabBits + 8 bits < 32).
  std::uint64_t reciprocal = 0;
  std::uint64_t* givenBack = nullptr;  // mapped with the first slab at the index, kept for good
  std::uint32_t* freedBefore = nullptr;  // null for a slab that took no block again
  std::size_t freedBeforeBytes = 0;
};
static_assert(kSlabBits + 8 < 32 && kLargestPooled <= 256, "a block's number by its reciprocal is exact");
BlockRecords g_blockRecords[kArenaSlabs];

std::size_t BlockNumber(const BlockRecords& records, std::uint64_t offsetInSlab) {
  return static_cast<std::size_t>((offsetInSlab * records.reciprocal) >> 32);
}

std::size_t SlabIndex(const void* block, bool& inside) {
  std::uint64_t offset = 0;
  inside = vq_rt::g_slabArena.Holds(block, offset);
  return static_cast<std::size_t>(offset >> kSlabBits);
}

Slab* SlabOf(const void* block) {
  bool inside = false;
  const std::size_t index = SlabIndex(block, inside);
  return inside ? g_slabAt[index] : nullptr;
}

#if !defined(_WIN32)
#if !defined(MAP_FIXED_NOREPLACE)
#define MAP_FIXED_NOREPLACE 0
#endif
// Under a limit on address space the range is reserved a slab at a time,
// each right after the last, so that what the model does not use of the
// limit is left to the rest of it.
bool g_arenaGrows = false;
// After a slab the system refused (a limit on address space or on data),
// slabs asked for before the next try: the ordinary heap serves their blocks
// meanwhile, without a failed call each.
constexpr int kRetryGrowthAfter = 1 << 16;
int g_growthRetryIn = 0;

// Writable from the start: a page costs memory only once touched. On huge
// pages, as the blocks of a slab are handed out front to back.
bool ReserveSlabAt(char* at) {
  void* range = mmap(at, kSlabBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
  if (range == MAP_FAILED) return false;
  if (range != at) {  // a system that takes the address as a hint, and placed it elsewhere
    munmap(range, kSlabBytes);
    errno = EEXIST;
    return false;
  }
  madvise(at, kSlabBytes, MADV_HUGEPAGE);
  return true;
}

// The first slab of a range that grows: midway between the program's break
// and the mappings, terabytes from either, so that neither grows into the
// addresses after it.
void ReserveGrowingArena() {
  void* probe = mmap(nullptr, kSlabBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return;
  munmap(probe, kSlabBytes);
  const auto mappings = reinterpret_cast<std::uintptr_t>(probe), brk = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t middle = (mappings / 2 + brk / 2) & ~(std::uintptr_t{kSlabBytes} - 1);
  if (!ReserveSlabAt(reinterpret_cast<char*>(middle))) return;
  g_arena = reinterpret_cast<char*>(middle);
  g_arenaSlabs = 1;
  g_arenaGrows = true;
}

void* MapRecords(std::size_t bytes) {
  void* range = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return range == MAP_FAILED ? nullptr : range;
}

// Under g_poolLock: the bits of the slabs at `index`, mapped with the first
// of them, where a refusal only keeps the slab from being made, so that
// giving a block back writes to a mapping that is there.
bool MapGivenBack(std::size_t index) {
  BlockRecords& records = g_blockRecords[index];
  if (records.givenBack == nullptr) records.givenBack = static_cast<std::uint64_t*>(MapRecords(kGivenBackBytes));
  return records.givenBack != nullptr;
}

// Under g_poolLock: the epochs of a slab of `blocks`, as it first takes a
// block again; false where they cannot be had.
bool MapFreedBefore(BlockRecords& records, std::size_t blocks) {
  const std::size_t bytes = blocks * sizeof(std::uint32_t);
  records.freedBefore = static_cast<std::uint32_t*>(MapRecords(bytes));
  records.freedBeforeBytes = records.freedBefore != nullptr ? bytes : 0;
  return records.freedBefore != nullptr;
}

// Under g_poolLock: the next slab of the range made usable, its memory
// granted in a range reserved whole, reserved in one that grows; false where
// it cannot be had, as when a limit on data refuses it or its records: the
// ordinary heap serves meanwhile.
bool GrantNextSlab() {
  // A growing range's slabs are reserved with their memory, the first at once.
  const bool reserved = g_arenaGrows && g_nextSlab < g_arenaSlabs;
  if (!reserved && g_nextSlab == (g_arenaGrows ? kArenaSlabs : g_arenaSlabs)) return false;
  if (g_growthRetryIn > 0) {
    --g_growthRetryIn;
    return false;
  }
  if (!MapGivenBack(g_nextSlab)) {
    g_growthRetryIn = kRetryGrowthAfter;
    return false;
  }
  if (reserved) return true;
  char* const next = g_arena + g_nextSlab * kSlabBytes;
  if (!g_arenaGrows) {
    if (mprotect(next, kSlabBytes, PROT_READ | PROT_WRITE) == 0) return true;
    g_growthRetryIn = kRetryGrowthAfter;
    return false;
  }
  if (ReserveSlabAt(next)) {
    ++g_arenaSlabs;
    return true;
  }
  // Something else lies there for good; the limit may allow more later.
  if (errno == EEXIST) g_arenaGrows = false;
  else g_growthRetryIn = kRetryGrowthAfter;
  return false;
}

// Under g_poolLock, once: the whole range, or under a limit on address
// space its first slab.
void ReserveArena() {
  rlimit limit{};
  const auto limited = [&](int resource) {
    return getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  };
  if (limited(RLIMIT_AS) || limited(RLIMIT_DATA)) {
    ReserveGrowingArena();
  } else {
    // Without access until a slab is made there (GrantNextSlab): a tool that
    // keeps a shadow of what the process may touch, as memcheck does, then
    // keeps one of the slabs, not of the whole range.
    for (std::size_t slabs = kArenaSlabs; slabs >= 16 && g_arena == nullptr; slabs /= 2) {
      void* range = mmap(nullptr, (slabs + 1) * kSlabBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                         -1, 0);
      if (range == MAP_FAILED) continue;
      const auto start = reinterpret_cast<std::uintptr_t>(range);
      g_arena = reinterpret_cast<char*>((start + kSlabBytes - 1) & ~(std::uintptr_t{kSlabBytes} - 1));
      g_arenaSlabs = slabs;
      madvise(g_arena, slabs * kSlabBytes, MADV_HUGEPAGE);
    }
  }
  if (g_arena == nullptr) g_arenaSlabs = 1;  // tried once; the ordinary heap serves
}
#else
bool MapFreedBefore(BlockRecords&, std::size_t) { return false; }  // no slabs there
#endif

// Under g_poolLock: a slab's worth of the range made usable; null when the
// range cannot be had or is used up.
char* SlabMemory(std::size_t& index) {
#if defined(_WIN32)
  (void)index;
  return nullptr;
#else
  if (g_arena == nullptr && g_arenaSlabs == 0) ReserveArena();
  if (g_arena == nullptr) return nullptr;
  if (g_spareSlabCount > 0) {
    index = g_spareSlabs[--g_spareSlabCount];
  } else {
    if (!GrantNextSlab()) return nullptr;
    index = g_nextSlab++;
    g_arenaBytes.store(g_nextSlab * kSlabBytes, std::memory_order_relaxed);
  }
  return g_arena + index * kSlabBytes;
#endif
}

// Under g_poolLock: the memory goes back to the system, the addresses stay
// reserved for the next slab. Its blocks' records go too: every block is
// given back, and the next slab there is born later than every free.
void ReleaseSlabMemory(char* base, std::size_t index) {
#if !defined(_WIN32)
  madvise(base, kSlabBytes, MADV_DONTNEED);
  BlockRecords& records = g_blockRecords[index];
  if (records.givenBack != nullptr) madvise(records.givenBack, kGivenBackBytes, MADV_DONTNEED);
  if (records.freedBefore != nullptr) munmap(records.freedBefore, records.freedBeforeBytes);
  records.freedBefore = nullptr;
  g_spareSlabs[g_spareSlabCount++] = index;
#else
  (void)base;
  (void)index;
#endif
}

bool HasRoom(const Slab* slab) { return slab->freeList != nullptr || slab->handedOut < slab->capacity; }

// Under g_poolLock.
Slab* NewSlab(int sizeClass) {
  std::size_t index = 0;
  char* base = SlabMemory(index);
  if (base == nullptr) return nullptr;
  Slab* slab = new (std::nothrow) Slab;
  if (slab != nullptr) {
    slab->base = base;
    slab->index = index;
    slab->blockBytes = static_cast<std::uint32_t>((sizeClass + 1) * kObjectGrain);
    BlockRecords& records = g_blockRecords[index];
    records.born = g_freeEpoch.load(std::memory_order_relaxed);
    records.lastFree = 0;
    records.reciprocal = ((std::uint64_t{1} << 32) + slab->blockBytes - 1) / slab->blockBytes;
    slab->capacity = static_cast<std::uint32_t>(kSlabBytes / slab->blockBytes);
    slab->sizeClass = sizeClass;
  }
  if (slab == nullptr) {
    ReleaseSlabMemory(base, index);
    return nullptr;
  }
  g_mappedBytes += static_cast<long long>(kSlabBytes);
  g_slabAt[index] = slab;
  return slab;
}

void* TakeBlock(std::size_t bytes) {
  // Blocks of a multiple of 8 bytes: a multiple of 16 keeps 16 apart, as the slab starts on a huge page.
  const int sizeClass = static_cast<int>((bytes + kObjectGrain - 1) / kObjectGrain) - 1;
  std::lock_guard<PoolLock> lock(g_poolLock);
  SizeClass& owner = Classes()[sizeClass];
  Slab* slab = owner.current;
  if (slab == nullptr || !HasRoom(slab)) {
    slab = nullptr;
    while (owner.withRoom != nullptr && slab == nullptr) {
      Slab* candidate = owner.withRoom;
      owner.Unlist(candidate);
      if (HasRoom(candidate)) slab = candidate;
    }
    if (slab == nullptr) slab = NewSlab(sizeClass);
    if (slab == nullptr) return nullptr;
    owner.current = slab;
  }
  BlockRecords& records = g_blockRecords[slab->index];
  void* block;
  if (slab->freeList != nullptr && (records.freedBefore != nullptr || MapFreedBefore(records, slab->capacity))) {
    block = slab->freeList;
    slab->freeList = *static_cast<void**>(block);
    const std::size_t number = BlockNumber(records, static_cast<std::size_t>(static_cast<char*>(block) - slab->base));
    std::uint64_t freed = 0;
    std::memcpy(&freed, static_cast<char*>(block) + sizeof(void*), sizeof freed);
    records.freedBefore[number] = static_cast<std::uint32_t>(std::min<std::uint64_t>(freed - records.born, UINT32_MAX));
    records.givenBack[number / 64] &= ~(std::uint64_t{1} << (number % 64));
  } else if (slab->handedOut < slab->capacity) {
    block = slab->base + slab->handedOut++ * std::size_t{slab->blockBytes};
  } else {
    return nullptr;  // no room for the epochs: the ordinary heap serves
  }
  ++slab->live;
  ++g_pooledAllocations;
  return block;
}

void ReturnBlock(Slab* slab, void* block) {
  std::lock_guard<PoolLock> lock(g_poolLock);
  SizeClass& owner = Classes()[slab->sizeClass];
  BlockRecords& records = g_blockRecords[slab->index];
  const std::size_t number = BlockNumber(records, static_cast<std::size_t>(static_cast<char*>(block) - slab->base));
  records.givenBack[number / 64] |= std::uint64_t{1} << (number % 64);
  const std::uint64_t freed = g_freeEpoch.load(std::memory_order_relaxed);
  records.lastFree = freed;
  std::memcpy(static_cast<char*>(block) + sizeof(void*), &freed, sizeof freed);
  *static_cast<void**>(block) = slab->freeList;
  slab->freeList = block;
  --slab->live;
  ++g_pooledFrees;
  if (slab == owner.current) return;
  if (slab->live == 0) {
    // An empty slab goes back to the system; its columns wait for the next.
    if (slab->listed) owner.Unlist(slab);
    g_slabAt[slab->index] = nullptr;
    ReleaseSlabMemory(slab->base, slab->index);
    g_mappedBytes -= static_cast<long long>(kSlabBytes);
    delete slab;
    return;
  }
  if (!slab->listed) owner.List(slab);
}

// A request of up to kLargestPooled bytes takes a pooled block of its size
// rounded up to `grain`, kSmallestBlock at least (a zero-byte one too).
void* Allocate(std::size_t bytes, std::size_t grain) {
  if (g_armed.load(std::memory_order_relaxed) && RefuseThisOne()) {
    ++g_refused;
    return nullptr;
  }
  if (kPooled && bytes <= kLargestPooled)
    if (void* block = TakeBlock(std::max((bytes + grain - 1) / grain * grain, kSmallestBlock)))
      return block;  // counted by the pool
  void* block = TakePlain(bytes);
  if (block == nullptr) {
    ++g_refused;
    return nullptr;
  }
  ++g_live;
  ++g_allocations;
  return block;
}
}  // namespace

void* MyAllocate(std::size_t bytes) { return Allocate(bytes, kGrain); }

namespace vq_rt {
void* AllocateObject(std::size_t bytes) { return Allocate(bytes, kObjectGrain); }
}  // namespace vq_rt

void MyFree(void* block) {
  if (block == nullptr) return;
  if (Slab* slab = kPooled ? SlabOf(block) : nullptr) return ReturnBlock(slab, block);
  --g_live;
  ++g_frees;
  GivePlain(block);
}

namespace vq_rt {

// Zero until the heap reserves its range: no slab, no pooled column.
constinit SlabArena g_slabArena;

// Linux maps large blocks itself; elsewhere operator new serves them.
#if defined(__linux__)
namespace {
#if !defined(__SANITIZE_ADDRESS__) && !defined(BRANTEL_ADDRESS_SANITIZER)
constexpr bool kHugePages = true;
#else
constexpr bool kHugePages = false;  // the sanitizers check the ordinary heap
#endif
constexpr std::size_t kHugePage = std::size_t{2} << 20;
static_assert(kSlabBytes == kHugePage, "a slab given back drops whole huge pages");
std::size_t HugeRounded(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
constexpr std::size_t kPage = 4096;
std::size_t PageRounded(std::size_t bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }
// Below this a block takes few pages, and the heap serves it faster.
constexpr std::size_t kMappedAtOnceFrom = std::size_t{64} << 10;
// From this a block written through at once takes a whole huge page: at
// most eight times its size, and faster to take than its small pages.
constexpr std::size_t kHugeAtOnceFrom = std::size_t{256} << 10;
bool MappedAtOnce(std::size_t bytes, Pages pages) {
  return kHugePages && pages == Pages::AtOnce && bytes >= kMappedAtOnceFrom && bytes < kHugeAtOnceFrom;
}
bool OnHugePages(std::size_t bytes, Pages pages) {
  return kHugePages && bytes >= (pages == Pages::AtOnce ? kHugeAtOnceFrom : kHugePage);
}
}  // namespace
#endif

void* AllocateScattered(std::size_t bytes, Pages pages) {
#if defined(__linux__)
  if (MappedAtOnce(bytes, pages)) {
    const std::size_t size = PageRounded(bytes);
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    g_mappedBytes += static_cast<long long>(size);
    return block;
  }
  if (OnHugePages(bytes, pages)) {
    // Aligned to a huge page: mapped with one page to spare, the ends cut off.
    const std::size_t size = HugeRounded(bytes);
    void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + size + kHugePage;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    g_mappedBytes += static_cast<long long>(size);
    return reinterpret_cast<void*>(aligned);
  }
#endif
  return ::operator new(bytes);
}

std::size_t ScatteredRoom(std::size_t bytes, Pages pages) {
#if defined(__linux__)
  if (MappedAtOnce(bytes, pages)) return PageRounded(bytes);
  if (OnHugePages(bytes, pages)) return HugeRounded(bytes);
#else
  (void)pages;
#endif
  return bytes;
}

void FreeScattered(void* block, std::size_t bytes, Pages pages) {
  if (block == nullptr) return;
#if defined(__linux__)
  if (MappedAtOnce(bytes, pages)) {
    munmap(block, PageRounded(bytes));
    g_mappedBytes -= static_cast<long long>(PageRounded(bytes));
    return;
  }
  if (OnHugePages(bytes, pages)) {
    munmap(block, HugeRounded(bytes));
    g_mappedBytes -= static_cast<long long>(HugeRounded(bytes));
    return;
  }
#endif
  ::operator delete(block);
}

HeapStats GetHeapStats() {
  long long pooledAllocations = 0, pooledFrees = 0;
  {
    std::lock_guard<PoolLock> lock(g_poolLock);
    pooledAllocations = g_pooledAllocations;
    pooledFrees = g_pooledFrees;
  }
  return HeapStats{g_live.load() + pooledAllocations - pooledFrees, g_allocations.load() + pooledAllocations,
                   g_frees.load() + pooledFrees, g_refused.load(), g_mappedBytes.load()};
}

long long HeapRefusals() { return g_refused.load(std::memory_order_relaxed); }

void RefuseAllocations(int count, long long after) {
  std::lock_guard<std::mutex> lock(g_refusalLock);
  g_refuseNext = count < 0 ? 0 : count;
  g_serveFirst = after < 0 ? 0 : after;
  g_armed.store(g_refuseNext > 0);
}

std::atomic<std::uint32_t> g_singleColumnsForgotten{0};

namespace {
// Under g_columnLock. Made by the first NewColumn, never destroyed: objects
// may outlive the runtime's static data at exit. Only NewColumn makes it, so
// that taking a column back (in a destructor, perhaps while memory is
// exhausted) allocates nothing.
std::unordered_map<std::uintptr_t, int>* g_singleColumns = nullptr;  // by the address hidden
std::unordered_map<std::uintptr_t, int>& SingleColumns() {
  if (g_singleColumns == nullptr) g_singleColumns = new std::unordered_map<std::uintptr_t, int>;
  return *g_singleColumns;
}
}  // namespace

int NewColumn(const void* object) {
  std::lock_guard<std::mutex> lock(g_columnLock);
  if (g_singlesUsed == kPageColumns) {
    if (g_nextPage < 0) Raise("the equation pattern has no column left for another variable");
    auto* objects = new HiddenObject[kPageColumns]();
    g_pages[g_nextPage] = objects;
    g_singlesPage = g_nextPage--;
    g_singlesUsed = 0;
  }
  const int column = (g_singlesPage << kPageBits) + g_singlesUsed;
  SingleColumns()[HiddenObject::Hide(object)] = column;  // first: should it fail, the column stays free
  g_pages[g_singlesPage][g_singlesUsed++] = object;
  return column;
}

void ForgetColumn(const void* object) {
  std::lock_guard<std::mutex> lock(g_columnLock);
  if (g_singleColumns == nullptr) return;
  auto& columns = *g_singleColumns;
  const auto found = columns.find(HiddenObject::Hide(object));
  if (found == columns.end()) return;
  g_pages[found->second >> kPageBits][found->second & (kPageColumns - 1)] = nullptr;
  columns.erase(found);
  g_singleColumnsForgotten.fetch_add(1, std::memory_order_relaxed);
}

int SingleColumn(const void* object) {
  std::lock_guard<std::mutex> lock(g_columnLock);
  if (g_singleColumns == nullptr) return -1;
  const auto& columns = *g_singleColumns;
  const auto found = columns.find(HiddenObject::Hide(object));
  return found == columns.end() ? -1 : found->second;
}

std::uint64_t SealFreeEpoch() { return g_freeEpoch.fetch_add(1, std::memory_order_relaxed); }

void* ObjectAtColumn(int column, std::uint64_t sealedAt) {
  if (column < 0) return nullptr;
  if (column >= kFirstPooledColumn) {
    // Within a slab in use: what lies there the column's variable left. For
    // a sealed stream, within a block handed out in a slab born no later
    // than the seal, where no block came back since: what was there at the
    // seal is there still. Where one did, within a block not given back
    // whose occupant before was freed no later than the seal (or none was):
    // a variable there at the seal came after that free, and one freed
    // since left its block given back, or taken again after a later free.
    const std::uint64_t offset = static_cast<std::uint64_t>(column - kFirstPooledColumn)
                                 << vq_rt::SlabArena::kColumnUnitBits;
    const std::size_t index = static_cast<std::size_t>(offset >> kSlabBits);
    if (offset >= g_slabArena.bytes.load(std::memory_order_relaxed)) return nullptr;
    const Slab* slab = g_slabAt[index];
    if (slab == nullptr) return nullptr;
    if (sealedAt != kUnsealed) {
      const BlockRecords& records = g_blockRecords[index];
      const std::size_t number = BlockNumber(records, offset & (kSlabBytes - 1));
      if (records.born > sealedAt || number >= slab->handedOut) return nullptr;
      if (records.lastFree > sealedAt) {
        const bool givenBack = (records.givenBack[number / 64] >> (number % 64) & 1) != 0;
        const std::uint64_t freedBefore = records.freedBefore != nullptr ? records.freedBefore[number] : 0;
        if (givenBack || records.born + freedBefore > sealedAt) return nullptr;
      }
    }
    return g_slabArena.base + offset;
  }
  const HiddenObject* objects = g_pages[column >> kPageBits];
  return objects != nullptr ? const_cast<void*>(static_cast<const void*>(objects[column & (kPageColumns - 1)])) : nullptr;
}

}  // namespace vq_rt
