#pragma once
// Lists that grow in chunks: the streams and records of the passes, which
// reach hundreds of megabytes on a large grid.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "vq_api.h"

namespace vq_rt {

// Bytes in chunks: a list of any length grows without copying what it
// holds, and a cleared list keeps its chunks for the next pass. The first
// chunk starts small and doubles up to 64 KiB, so a short list stays small;
// past that every chunk is full-sized, one huge page, and left unwritten
// until used: a long pass pays neither for zeroing them nor for a fault per
// small page.
//
// A writer asks for room for its next item and says how much of it it
// used; an item never straddles two chunks, and a reader may read from an
// item's first byte as many as its writer asked room for. Where a full chunk has no room
// left for an item, the positions up to the next chunk's first are skipped:
// readers step over them (NextItem).
class KYV_API ByteChunks {
 public:
  static constexpr size_t kChunkBits = 21;
  static constexpr size_t kChunk = size_t{1} << kChunkBits;

  ByteChunks();
  ByteChunks(const ByteChunks& other);
  ByteChunks& operator=(const ByteChunks& other);
  ByteChunks(ByteChunks&& other) noexcept { Swap(other); }
  ByteChunks& operator=(ByteChunks&& other) noexcept {
    ByteChunks gone(static_cast<ByteChunks&&>(other));
    Swap(gone);
    return *this;
  }
  ~ByteChunks();

  void Clear();
  // Drops what lies from `position` on, keeping the chunks.
  void Truncate(size_t position);
  void Reserve(size_t bytes) { m_Chunks.reserve((bytes + kChunk - 1) >> kChunkBits); }
  // At least `bytes` (no more than kChunk) writable at the tail.
  uint8_t* Room(size_t bytes) {
    if (static_cast<size_t>(m_TailEnd - m_Tail) < bytes) [[unlikely]]
      MakeRoom(bytes);
    return m_Tail;
  }
  // Whether Room(bytes) would give the tail without making room: the
  // per-token calls' quick path then makes no call at all, and for an item
  // of up to 8 bytes tests with one comparison.
  bool HasRoom(size_t bytes) const {
    if (bytes <= kQuickItem) return reinterpret_cast<std::uintptr_t>(m_Tail) < m_QuickStop;
    return static_cast<size_t>(m_TailEnd - m_Tail) >= bytes;
  }
  uint8_t* Tail() const { return m_Tail; }
  void Advance(size_t bytes) { m_Tail += bytes; }
  // The tail moved on to `tail`, within the room asked for last.
  void SetTail(uint8_t* tail) { m_Tail = tail; }
  // Positions written so far, the skipped ones included.
  size_t Size() const { return reinterpret_cast<std::uintptr_t>(m_Tail) + m_TailBias; }
  // Where an item at `position` or after it begins: `position`, or the next
  // chunk's first position where the chunk holds nothing more from there.
  size_t NextItem(size_t position) const {
    return (position & (kChunk - 1)) < UsedIn(position >> kChunkBits) ? position
                                                                      : ((position >> kChunkBits) + 1) << kChunkBits;
  }
  // The bytes from `position` on.
  const uint8_t* At(size_t position) const {
    return m_Chunks[position >> kChunkBits].bytes + (position & (kChunk - 1));
  }
  uint8_t* At(size_t position) { return m_Chunks[position >> kChunkBits].bytes + (position & (kChunk - 1)); }

 private:
  struct Chunk {
    uint8_t* bytes;
    size_t capacity;
    size_t used;      // set when the writer leaves the chunk
  };
  size_t UsedIn(size_t chunk) const {
    return chunk == m_Current ? Size() - (chunk << kChunkBits) : chunk < m_Current ? m_Chunks[chunk].used : 0;
  }
  void MakeRoom(size_t bytes);
  static constexpr size_t kQuickItem = 8;
  // The end of the room, and the first address at which an item of
  // kQuickItem bytes no longer fits (0 without room).
  void SetTailEnd(uint8_t* end) {
    m_TailEnd = end;
    const auto stop = reinterpret_cast<std::uintptr_t>(end);
    m_QuickStop = stop >= kQuickItem ? stop - kQuickItem + 1 : 0;
  }
  // Puts the tail at `offset` into the current chunk.
  void PlaceTail(size_t offset);
  void FreeChunks();
  void CopyFrom(const ByteChunks& other);
  // The tail points into the chunks, never into the list itself.
  void Swap(ByteChunks& other) noexcept {
    m_Chunks.swap(other.m_Chunks);
    std::swap(m_Current, other.m_Current);
    std::swap(m_Tail, other.m_Tail);
    std::swap(m_TailEnd, other.m_TailEnd);
    std::swap(m_QuickStop, other.m_QuickStop);
    std::swap(m_TailBias, other.m_TailBias);
  }

  std::vector<Chunk> m_Chunks;
  size_t m_Current = 0;  // the chunk written to; meaningful while m_Chunks is not empty
  uint8_t* m_Tail = nullptr;  // where the next item goes
  uint8_t* m_TailEnd = nullptr;
  std::uintptr_t m_QuickStop = 0;
  std::uintptr_t m_TailBias = 0;  // from the tail's address to its position
};

// Items of a plain type in chunks (see ByteChunks), read back by their
// number. Every chunk holds a whole number of items, so none is skipped.
template <class T>
class ItemChunks {
  static_assert(std::is_trivially_copyable_v<T>, "items are copied as bytes");
  static_assert(ByteChunks::kChunk % sizeof(T) == 0 && 256 % sizeof(T) == 0, "a chunk holds whole items");

 public:
  void Clear() { m_Bytes.Clear(); }
  void Reserve(size_t items) { m_Bytes.Reserve(items * sizeof(T)); }
  void Push(T item) {
    std::memcpy(m_Bytes.Room(sizeof item), &item, sizeof item);
    m_Bytes.Advance(sizeof item);
  }
  // Whether an item goes in without the list growing.
  bool HasRoom() const { return m_Bytes.HasRoom(sizeof(T)); }
  // False, pushing nothing, where the list would have to grow first.
  bool PushIfRoom(T item) {
    if (!m_Bytes.HasRoom(sizeof item)) return false;
    std::memcpy(m_Bytes.Tail(), &item, sizeof item);
    m_Bytes.Advance(sizeof item);
    return true;
  }
  size_t Size() const { return m_Bytes.Size() / sizeof(T); }
  bool Empty() const { return m_Bytes.Size() == 0; }
  T At(size_t index) const {
    T item;
    std::memcpy(&item, m_Bytes.At(index * sizeof item), sizeof item);
    return item;
  }
  // The last item pushed; the list is not empty.
  T Back() const { return At(Size() - 1); }
  // Overwrites an item already pushed.
  void Set(size_t index, T item) { std::memcpy(m_Bytes.At(index * sizeof item), &item, sizeof item); }
  // Keeps the first `items`; never allocates.
  void Truncate(size_t items) { m_Bytes.Truncate(items * sizeof(T)); }

 private:
  ByteChunks m_Bytes;
};

using WordChunks = ItemChunks<uint32_t>;

}  // namespace vq_rt
