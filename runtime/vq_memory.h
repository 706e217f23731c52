#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "vq_api.h"

// The runtime's heap. Every object the model library creates lives here.
KYV_API void* MyAllocate(std::size_t bytes);
KYV_API void MyFree(void* block);

namespace vq_rt {
// An object's address as no word of memory holds it otherwise. A table of
// the runtime's that kept an object's address would keep the object
// reachable in the eyes of a leak checker, which takes every word that
// points into a block for a pointer: a leaked object would go unreported.
// With its top bits flipped, the word points nowhere; null stays 0.
template <class T>
class HiddenAddress {
 public:
  HiddenAddress(T* object = nullptr) : m_Bits(Hide(object)) {}
  operator T*() const { return reinterpret_cast<T*>(m_Bits == 0 ? 0 : m_Bits ^ kFlipped); }
  static std::uintptr_t Hide(const volatile void* object) {
    const auto bits = reinterpret_cast<std::uintptr_t>(object);
    return bits == 0 ? 0 : bits ^ kFlipped;
  }

 private:
  static constexpr std::uintptr_t kFlipped = ~(~std::uintptr_t{0} >> 16);
  std::uintptr_t m_Bits;
};

// A block for a runtime object, whose alignment is at most 8: sizes in
// steps of 8, not the 16 of MyAllocate. Freed with MyFree.
KYV_API void* AllocateObject(std::size_t bytes);

struct HeapStats {
  long long liveBlocks;   // allocated and not yet freed
  long long allocations;  // successful MyAllocate calls
  long long frees;        // MyFree calls with a non-null block
  long long refused;      // MyAllocate calls answered with null
  long long mappedBytes;  // held in slabs and large scattered blocks, which the C heap does not count
};

KYV_API HeapStats GetHeapStats();

// Where the heap's slabs lie, side by side in one reserved range. Written by
// the heap alone; read here so that a column comes from an address inline,
// as both passes ask it of every reference.
struct SlabArena {
  // A slab is one huge page: one given back is dropped whole, and the next
  // slab in its place faults in one huge page again, not in small ones.
  static constexpr int kSlabBits = 21;
  // 32 GiB of addresses, no memory until used, and no access but to the
  // slabs made so far; under a limit on address space the range is reserved
  // as it is used, up to this.
  static constexpr std::size_t kSlabs = std::size_t{1} << 14;
  // The range's addresses in units of an element's size are its columns:
  // each variable that starts at a unit has the column of its address.
  static constexpr int kColumnUnitBits = 5;
  char* base = nullptr;
  std::atomic<std::uint64_t> bytes{0};  // handed to slabs so far; 0 where the heap keeps no slabs

  // An address's distance from the range's start; false for one outside
  // every slab handed out.
  bool Holds(const void* object, std::uint64_t& offset) const {
    offset = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object) -
                                        reinterpret_cast<std::uintptr_t>(base));
    return offset < bytes.load(std::memory_order_relaxed);
  }
};
KYV_API extern SlabArena g_slabArena;

// The pattern column of an object by where it lives: its unit of the
// slabs' range, by arithmetic alone. -1 for an object elsewhere (a large or
// sanitized block, a member of one) or not at the start of a unit, as a
// variable of an odd size may be: the runtime keeps the column of each such.
// The range's columns start here; those of objects elsewhere count down
// from here, so that an equation's step between the two kinds stays short.
inline constexpr int kFirstPooledColumn = 1 << 30;
static_assert((SlabArena::kSlabs << SlabArena::kSlabBits >> SlabArena::kColumnUnitBits) <= (std::uint64_t{1} << 30),
              "the range's columns fit above kFirstPooledColumn");
inline int PooledColumn(const void* object) {
  std::uint64_t offset = 0;
  constexpr std::uint64_t kUnit = std::uint64_t{1} << SlabArena::kColumnUnitBits;
  if (!g_slabArena.Holds(object, offset) || (offset & (kUnit - 1)) != 0) return -1;
  // The range holds no more units than fit above kFirstPooledColumn (the
  // assertion above): told to the compiler, the callers' test of the sign
  // goes.
  constexpr std::uint64_t kRange = std::uint64_t{SlabArena::kSlabs} << SlabArena::kSlabBits;
  if (offset >= kRange) __builtin_unreachable();
  return kFirstPooledColumn + static_cast<int>(offset >> SlabArena::kColumnUnitBits);
}
// A column for an object that has none by where it lives; the column finds
// the object, and the object its column (SingleColumn), until ForgetColumn.
KYV_API int NewColumn(const void* object);
KYV_API void ForgetColumn(const void* object);
// The column NewColumn gave the object; -1 where it gave none.
KYV_API int SingleColumn(const void* object);
// Changes whenever ForgetColumn takes a column back: an object met again at
// the same address may be another, with another column.
KYV_API extern std::atomic<std::uint32_t> g_singleColumnsForgotten;
// The object a column stands for: the start of the heap block the column
// belongs to, or the object NewColumn was given; null for a column given to
// no object, or to one that is gone. For a stream sealed in the epoch
// `sealedAt` (SealFreeEpoch), a variable of the slabs freed since is gone
// too, whatever has taken its room.
inline constexpr std::uint64_t kUnsealed = UINT64_MAX;
KYV_API void* ObjectAtColumn(int column, std::uint64_t sealedAt = kUnsealed);
// Ends the current epoch of frees and returns it: a block of the slabs given
// back from now on is freed in a later one. 64 bits, as each emission pass
// ends one and a count that wrapped would find live variables gone.
KYV_API std::uint64_t SealFreeEpoch();

// Storage of large arrays: the slot blocks of arrays over grids, read at
// scattered places, and the streams and records of the passes and the
// assignment log, which grow in big steps. On huge pages where the system
// offers them, so that a read far from the last one does not also miss the
// address cache and a growing list takes one fault per huge page. Small
// requests take the ordinary heap. std::bad_alloc on failure.
//
// A block that is written through as soon as it is made (a slot block,
// filled when it is laid or grown, and the assignment log a grid writes an
// entry per node into) takes its pages at once: a small one in one call, a
// larger one as a whole huge page. Where a fault per 4 KB page costs more
// than the page, taking even a populated range page by page is several
// times slower than one huge page.
enum class Pages { OnTouch, AtOnce };
KYV_API void* AllocateScattered(std::size_t bytes, Pages pages = Pages::OnTouch);
KYV_API void FreeScattered(void* block, std::size_t bytes, Pages pages = Pages::OnTouch);
// The bytes a request of `bytes` is given in fact (a whole huge page, or
// whole pages), which a growing block can take as its capacity.
KYV_API std::size_t ScatteredRoom(std::size_t bytes, Pages pages = Pages::OnTouch);

template <class T, Pages kPages = Pages::OnTouch>
struct ScatteredAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = ScatteredAllocator<U, kPages>;
  };
  ScatteredAllocator() = default;
  template <class U>
  ScatteredAllocator(const ScatteredAllocator<U, kPages>&) {}
  T* allocate(std::size_t count) { return static_cast<T*>(AllocateScattered(count * sizeof(T), kPages)); }
  void deallocate(T* block, std::size_t count) { FreeScattered(block, count * sizeof(T), kPages); }
  template <class U>
  bool operator==(const ScatteredAllocator<U, kPages>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const ScatteredAllocator<U, kPages>&) const {
    return false;
  }
};

// Allocations the heap has refused so far.
KYV_API long long HeapRefusals();
// The object a factory or hook `make()` made; where it made none and the
// heap refused an allocation meanwhile, memory ran out, which says nothing
// of the model's input: std::bad_alloc.
template <class Make>
auto MadeOrOutOfMemory(Make make) {
  const long long before = HeapRefusals();
  auto made = make();
  if (made == nullptr && HeapRefusals() != before) throw std::bad_alloc();
  return made;
}

// Makes `count` calls of MyAllocate return null, after the next `after`
// calls are served (tests of the refused-allocation paths; `after` lets a
// test fail the k-th allocation of a run). A count of 0 withdraws it.
KYV_API void RefuseAllocations(int count, long long after = 0);

// Creates a runtime object on the runtime heap (what the library's operator
// new does for its own objects); null when the heap refuses.
template <class T, class... Args>
T* New(Args&&... args) {
  void* block = alignof(T) <= 8 ? AllocateObject(sizeof(T)) : MyAllocate(sizeof(T));
  if (block == nullptr) return nullptr;
  try {
    return new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    MyFree(block);
    throw;
  }
}

}  // namespace vq_rt
