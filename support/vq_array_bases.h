#pragma once
// Set-indexed array bases of two to four dimensions, each dimension indexed
// by integer (I) or string (S) values: VQ_BASE_II to VQ_BASE_SSSS. Elements
// are kept densely, one slot per combination of the values in use, the last
// index fastest, and made when first looked up. One generic implementation,
// VQ_IndexedArrayBase, serves all 28.
//
// A block the user's own indices would blow up (values outside the declared
// index sets making far more combinations than there are elements) is not
// grown: from then on each new element takes the next slot and elements are
// found by their index values, so any number of such indices costs what
// they hold.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "kyvexp.h"
#include "vq_inline.h"

// The index kinds of one dimension.
struct VQ_IntIndex {
  using Arg = int;
  static constexpr bool kIsString = false;
  static constexpr unsigned short kSetType = XUValue::kIntSet;  // 10
};
struct VQ_StrIndex {
  using Arg = const char*;
  static constexpr bool kIsString = true;
  static constexpr unsigned short kSetType = XUValue::kStrSet;  // 13
};

template <class... Kinds>
class VQ_IndexedArrayBase : public VQ_Matrix {
 public:
  static constexpr int kDimensions = sizeof...(Kinds);

  VQ_IndexedArrayBase();
  VQ_IndexedArrayBase(const VQ_IndexedArrayBase& other);
  VQ_IndexedArrayBase& operator=(const VQ_IndexedArrayBase& other);
  ~VQ_IndexedArrayBase() override;

  // Binds the dimensions to their declared index sets, dimension 0 first.
  void SetDim(std::conditional_t<true, VQ_Set&, Kinds>... sets);
  void BuildIndexString(typename Kinds::Arg... indices);
  // The element of a combination of index values; values not in use yet are
  // inserted in their dimension and the block grows in place. The usual
  // look-up of a grid, an element that exists at node ranges, is arithmetic
  // and stays inline.
  BRANTEL_HOT_INLINE VQ_Type* Find(typename Kinds::Arg... indices) {
    const int numbers[kDimensions] = {NumberOf(indices)...};
    if (unsigned slot = 0; InRanges(numbers, slot)) {
      if (VQ_Type* element = m_Elements[static_cast<int>(slot)]) {
        m_CurrentOffset = static_cast<int>(slot);
        Prefetch(static_cast<int>(slot));
        return element;
      }
    }
    return FindElsewhere(indices...);
  }
  // The element of a combination in the runs, if made; null for any other,
  // which Find then takes. It only reads, so that look-ups made together
  // share their loads.
  BRANTEL_HOT_INLINE VQ_Type* Held(typename Kinds::Arg... indices) const {
    const int numbers[kDimensions] = {NumberOf(indices)...};
    return LineAlong<kDimensions - 1>(indices...).At(numbers[kDimensions - 1]);
  }
  // The slots along dimension `Along` through the other dimensions' indices
  // (its own is not read), for look-ups along a grid line that share the
  // arithmetic of the others.
  template <int Along>
  BRANTEL_HOT_INLINE VQ_HeldLine LineAlong(typename Kinds::Arg... indices) const {
    static_assert(Along >= 0 && Along < kDimensions);
    const int numbers[kDimensions] = {NumberOf(indices)...};
    // Every size is 0 unless all dimensions are runs, so a line is empty then.
    std::ptrdiff_t slot = 0, stride = 1;
    for (int k = 0; k < kDimensions; ++k) {
      const unsigned size = m_Ranges[k].size;
      unsigned position = 0;
      if (k != Along) {
        position = static_cast<unsigned>(numbers[k]) - static_cast<unsigned>(m_Ranges[k].low);
        if (position >= size) return VQ_HeldLine{};
      }
      slot = slot * size + position;
      if (k > Along) stride *= size;
    }
    return VQ_HeldLine{m_Elements.Data() + slot, stride, m_Ranges[Along].low, m_Ranges[Along].size};
  }
  int NewElements() override;
  void CreateMissingArrayElement(const char* indexText) override;

 protected:
  const XUValue* IndexValuesInUse(int dimension) const override;
  void KeepShape(Shape& shape) const override;
  void PutBackShape(Shape& shape) noexcept override;

  VQ_SetValue m_IndexValues[kDimensions];

 private:
  struct Index {
    int number;
    const char* text;
  };
  static constexpr bool kIsString[kDimensions] = {Kinds::kIsString...};
  static Index Wrap(int number) { return Index{number, nullptr}; }
  static Index Wrap(const char* text) { return Index{0, text}; }
  static int NumberOf(int number) { return number; }
  static int NumberOf(const char*) { return 0; }
  VQ_Type* FindIndices(const Index* indices);
  // Out of line, so that the inline path keeps no frame of its own.
  [[gnu::noinline]] VQ_Type* FindElsewhere(typename Kinds::Arg... indices) {
    const Index wrapped[kDimensions] = {Wrap(indices)...};
    return FindIndices(wrapped);
  }
  // The element at a slot, made for these indices if the slot is empty.
  VQ_Type* ElementAt(int slot, const Index* indices);
  // The slot of a combination whose every index lies in a dimension held as
  // one run of integers, found by arithmetic alone; false otherwise.
  // `numbers` holds each dimension's integer index (0 for a string one).
  bool InRanges(const int* numbers, unsigned& slot) const {
    // Every size is 0 unless all dimensions are runs, so the first test
    // fails then. Below its run a value wraps far above the size: one test.
    slot = 0;
    for (int k = 0; k < kDimensions; ++k) {
      const unsigned position = static_cast<unsigned>(numbers[k]) - static_cast<unsigned>(m_Ranges[k].low);
      if (position >= m_Ranges[k].size) return false;
      slot = slot * m_Ranges[k].size + position;
    }
    return true;
  }
  // The same, -1 where it is none.
  int ArithmeticSlot(const Index* indices) const {
    int numbers[kDimensions];
    for (int k = 0; k < kDimensions; ++k) numbers[k] = indices[k].number;
    unsigned slot = 0;
    return InRanges(numbers, slot) ? static_cast<int>(slot) : -1;
  }
  // Fetches the slot a few look-ups ahead when the look-ups keep one stride.
  // A walk along one axis of a grid reads slots a fixed stride apart, far
  // apart for an outer dimension: the slots a few steps ahead are fetched
  // while the rows between are made. Repeated look-ups of one slot keep the
  // stride. The hint is never read, so one past the block costs nothing.
  void Prefetch(int slot) {
    const int step = slot - m_LastSlot;
    m_LastSlot = slot;
    if (step == m_Stride) {
      const std::intptr_t ahead = slot + 4 * static_cast<std::intptr_t>(step);
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(m_Elements.Data()) +
                                                       static_cast<std::uintptr_t>(ahead) * sizeof(VQ_Type*)));
    } else if (step != 0) {
      m_Stride = step;
    }
  }
  // Notes which dimensions are one run of integers, after their values change.
  void NoteRanges();
  void ForgetRanges() {
    for (Range& range : m_Ranges) range = Range{};
    for (int& size : m_Sizes) size = 0;
  }
  void RecordIndices(const Index* indices);
  // Whether dimension k holds the index value, and its position there (or
  // where it would go).
  bool Holds(int k, const Index& index, int& position) const {
    return kIsString[k] ? m_IndexValues[k].SetContains(index.text, position)
                        : m_IndexValues[k].SetContains(index.number, position);
  }
  // The slot of a combination whose every value each dimension holds
  // already; -1 otherwise. A dimension of many runs (a grid's interior)
  // tries the run of its last look-up and the next before it searches.
  int HeldSlot(const Index* indices);
  // The index values of a slot of a dense block whose dimensions hold `sizes` values.
  void IndicesOfSlot(int slot, const int* sizes, Index* indices) const;
  // Whether adding these index values would make a block of mostly empty
  // slots for values outside the declared sets.
  bool WouldBeSparse(const Index* indices) const;
  std::string Key(const Index* indices) const;
  void BecomeSparse();
  VQ_Type* FindSparse(const Index* indices);

  static constexpr long long kSparseAbove = 1 << 20;  // slots
  std::unordered_map<std::string, int> m_SlotByKey;  // once sparse
  bool m_Sparse = false;
  long long m_Made = 0;  // elements made through this array

  // Each dimension's run while every dimension is one run of integers and
  // the block holds their slots; sizes 0 otherwise.
  struct Range {
    int low;
    unsigned size;
  };
  Range m_Ranges[kDimensions] = {};
  // Each dimension's number of values, noted with the ranges while the
  // block holds their slots; 0 otherwise.
  int m_Sizes[kDimensions] = {};
  std::size_t m_LastRuns[kDimensions] = {};  // of each dimension's last look-up by its runs
  int m_LastSlot = 0;  // of the last look-up by arithmetic
  int m_Stride = 0;    // between the last two different slots
};

#define BRANTEL_ARRAY_BASES(X)                                                   \
  X(VQ_BASE_II, VQ_IntIndex, VQ_IntIndex)                                        \
  X(VQ_BASE_IS, VQ_IntIndex, VQ_StrIndex)                                        \
  X(VQ_BASE_SI, VQ_StrIndex, VQ_IntIndex)                                        \
  X(VQ_BASE_SS, VQ_StrIndex, VQ_StrIndex)                                        \
  X(VQ_BASE_III, VQ_IntIndex, VQ_IntIndex, VQ_IntIndex)                          \
  X(VQ_BASE_IIS, VQ_IntIndex, VQ_IntIndex, VQ_StrIndex)                          \
  X(VQ_BASE_ISI, VQ_IntIndex, VQ_StrIndex, VQ_IntIndex)                          \
  X(VQ_BASE_ISS, VQ_IntIndex, VQ_StrIndex, VQ_StrIndex)                          \
  X(VQ_BASE_SII, VQ_StrIndex, VQ_IntIndex, VQ_IntIndex)                          \
  X(VQ_BASE_SIS, VQ_StrIndex, VQ_IntIndex, VQ_StrIndex)                          \
  X(VQ_BASE_SSI, VQ_StrIndex, VQ_StrIndex, VQ_IntIndex)                          \
  X(VQ_BASE_SSS, VQ_StrIndex, VQ_StrIndex, VQ_StrIndex)                          \
  X(VQ_BASE_IIII, VQ_IntIndex, VQ_IntIndex, VQ_IntIndex, VQ_IntIndex)            \
  X(VQ_BASE_IIIS, VQ_IntIndex, VQ_IntIndex, VQ_IntIndex, VQ_StrIndex)            \
  X(VQ_BASE_IISI, VQ_IntIndex, VQ_IntIndex, VQ_StrIndex, VQ_IntIndex)            \
  X(VQ_BASE_IISS, VQ_IntIndex, VQ_IntIndex, VQ_StrIndex, VQ_StrIndex)            \
  X(VQ_BASE_ISII, VQ_IntIndex, VQ_StrIndex, VQ_IntIndex, VQ_IntIndex)            \
  X(VQ_BASE_ISIS, VQ_IntIndex, VQ_StrIndex, VQ_IntIndex, VQ_StrIndex)            \
  X(VQ_BASE_ISSI, VQ_IntIndex, VQ_StrIndex, VQ_StrIndex, VQ_IntIndex)            \
  X(VQ_BASE_ISSS, VQ_IntIndex, VQ_StrIndex, VQ_StrIndex, VQ_StrIndex)            \
  X(VQ_BASE_SIII, VQ_StrIndex, VQ_IntIndex, VQ_IntIndex, VQ_IntIndex)            \
  X(VQ_BASE_SIIS, VQ_StrIndex, VQ_IntIndex, VQ_IntIndex, VQ_StrIndex)            \
  X(VQ_BASE_SISI, VQ_StrIndex, VQ_IntIndex, VQ_StrIndex, VQ_IntIndex)            \
  X(VQ_BASE_SISS, VQ_StrIndex, VQ_IntIndex, VQ_StrIndex, VQ_StrIndex)            \
  X(VQ_BASE_SSII, VQ_StrIndex, VQ_StrIndex, VQ_IntIndex, VQ_IntIndex)            \
  X(VQ_BASE_SSIS, VQ_StrIndex, VQ_StrIndex, VQ_IntIndex, VQ_StrIndex)            \
  X(VQ_BASE_SSSI, VQ_StrIndex, VQ_StrIndex, VQ_StrIndex, VQ_IntIndex)            \
  X(VQ_BASE_SSSS, VQ_StrIndex, VQ_StrIndex, VQ_StrIndex, VQ_StrIndex)

#define BRANTEL_DECLARE_ARRAY_BASE(NAME, ...)                   \
  extern template class VQ_IndexedArrayBase<__VA_ARGS__>;       \
  class NAME : public VQ_IndexedArrayBase<__VA_ARGS__> {        \
   public:                                                      \
    NAME();                                                     \
    NAME(const NAME& other);                                    \
    NAME& operator=(const NAME& other);                         \
    ~NAME() override;                                           \
  };
BRANTEL_ARRAY_BASES(BRANTEL_DECLARE_ARRAY_BASE)
#undef BRANTEL_DECLARE_ARRAY_BASE
