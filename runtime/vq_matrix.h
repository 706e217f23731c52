#pragma once
// Array properties: the element block and the one-dimensional array bases.
#include <cstddef>
#include <string>
#include <vector>

#include "vq_container.h"
#include "vq_memory.h"

// The slots of one line of an array's block, along a dimension held as one
// run of integers, through fixed indices of the others: a look-up along it
// is one test and one read. Empty (size 0) where no element is found by
// arithmetic. Valid until the block changes.
struct VQ_HeldLine {
  VQ_Type* const* first = nullptr;  // the slot of the run's lowest value
  std::ptrdiff_t stride = 1;  // 1 when empty too, which keeps a known stride known
  int low = 0;
  unsigned size = 0;
  // The line seen from one index: an element at a constant offset from it
  // costs one test and one read, the index's own arithmetic shared.
  class From {
   public:
    From(const VQ_HeldLine& line, int index)
        : m_First(line.first),
          m_Stride(line.stride),
          m_Position(static_cast<std::ptrdiff_t>(index) - line.low),
          m_Slot(m_Position * m_Stride),
          m_Size(line.size) {}
    // The element `Offset` along from the index, if made; null for any other.
    template <int Offset>
    VQ_Type* At() const {
      // Outside the line a position wraps far above its size: one test.
      return static_cast<std::size_t>(m_Position + Offset) < m_Size ? m_First[m_Slot + Offset * m_Stride] : nullptr;
    }

   private:
    VQ_Type* const* m_First;
    std::ptrdiff_t m_Stride;
    std::ptrdiff_t m_Position;
    std::ptrdiff_t m_Slot;
    std::size_t m_Size;
  };
  From Around(int index) const { return From(*this, index); }
  // The element of an index along the line, if made; null for any other.
  VQ_Type* At(int index) const { return Around(index).At<0>(); }
};

// The element block of an array: one slot per combination of index values,
// null where no element exists yet. The block holds one reference to each
// of its elements.
class KYV_API VQ_LongPtrVectorOwnsData {
 public:
  // Every slot is written as the block is laid or grown.
  using Slots = std::vector<VQ_Type*, vq_rt::ScatteredAllocator<VQ_Type*, vq_rt::Pages::AtOnce>>;

  VQ_LongPtrVectorOwnsData();
  // A copy has as many slots as the source, all empty: an element is in
  // one block.
  VQ_LongPtrVectorOwnsData(const VQ_LongPtrVectorOwnsData& other);
  VQ_LongPtrVectorOwnsData& operator=(const VQ_LongPtrVectorOwnsData& other);
  ~VQ_LongPtrVectorOwnsData();

  int Elements() const { return static_cast<int>(m_Slots.size()); }
  VQ_Type* operator[](int position) const { return m_Slots[static_cast<size_t>(position)]; }
  VQ_Type*& operator[](int position) { return m_Slots[static_cast<size_t>(position)]; }
  VQ_Type* const* Data() const { return m_Slots.data(); }
  // On an empty block, (0, 0, m) makes m empty slots. On a non-empty block
  // the slots are taken as runs of count * stride, and stride empty slots
  // go into every run before its slot position * stride.
  void AddNullEntries(int position, int count, int stride);
  // Gives up the block's reference to each element, emptying every slot.
  // One held elsewhere leaves its array, told that it was `array`'s and
  // `why` it left, where `array` is given.
  void LetGoOfAll(const VQ_Matrix* array = nullptr, const char* why = nullptr) noexcept;
  // The slots alone, the elements staying with the block: a copy of the
  // first `count`, and an exchange that neither allocates nor throws.
  Slots CopyOfSlots(int count) const { return Slots(m_Slots.begin(), m_Slots.begin() + count); }
  void SwapSlots(Slots& other) noexcept { m_Slots.swap(other); }
  // Drops the slots from `count` on, their elements staying with the caller.
  void Truncate(int count) noexcept { m_Slots.erase(m_Slots.begin() + count, m_Slots.end()); }
  // Takes out the empty slot of one position of a one-dimensional block.
  void DropNullEntry(int position) noexcept { m_Slots.erase(m_Slots.begin() + position); }

 private:
  Slots m_Slots;
};

// Base of every array: declared index sets, the block, and the making of
// elements through the array's NewElement.
class KYV_API VQ_Matrix : public VQ_Type {
 public:
  static const char* VQ_ContainerId();
  static constexpr int kMaxDimensions = 4;

  VQ_Matrix(int dimensions, VQ_SetValue* indexValues);
  // A copy has a block of the source's shape and no elements; it declares
  // the same index sets.
  VQ_Matrix(const VQ_Matrix& other);
  VQ_Matrix& operator=(const VQ_Matrix& other);
  ~VQ_Matrix() override;

  virtual VQ_Type* NewElement() = 0;
  virtual int NewElements();
  virtual void CreateMissingArrayElement(const char* indexText);

  int Dimensions() const { return m_Dimensions; }
  VQ_Set* DeclaredSet(int dimension) const;
  void CancelDependenceOnDeclaredSets();
  // Records one index of the element AddElement makes next.
  void AddIndexToString(int index, int dimension);
  void AddIndexToString(const char* index, int dimension);
  // Makes the element of slot m_CurrentOffset through NewElement and stores
  // it there. VQ_Error when NewElement yields nothing, or, while lookups are
  // strict, when an index lies outside its declared set.
  VQ_Type* AddElement();

  // Reads one index and the separator after it, moving the text on; false
  // when the text holds no index followed by that separator. A string index
  // is of any length (in a buffer, it must fit with its terminating zero);
  // between quotes it may hold any character, a quote and a backslash
  // escaped (\", \\).
  static bool ReadIndex(const char*& text, int& target, char separator);
  static bool ReadIndex(const char*& text, std::string& target, char separator);
  static bool ReadIndex(const char*& text, char* target, size_t size, char separator);

  // Inspection (host, tests).
  int ElementSlots() const { return m_Elements.Elements(); }
  VQ_Type* ElementAtSlot(int slot) const { return m_Elements[slot]; }
  // The index values of a dimension in use, sorted, in slot order (the
  // last dimension fastest); null when the array keeps none.
  const XUValue* IndexValues(int dimension) const { return IndexValuesInUse(dimension); }
  // The element an index text names ("3)", "2,4)"), made when missing.
  VQ_Type& ElementByText(const char* indexText);
  // The elements whose index values lie outside the declared index sets (none
  // while a dimension has no set declared), and their slots.
  std::vector<VQ_Type*> ElementsOutsideDeclaredSets() const;
  std::vector<int> SlotsOutsideDeclaredSets() const;
  // The integer index of the element at a slot, one per dimension; empty
  // when a dimension is indexed by strings or keeps no index values.
  std::vector<int> IntegerIndexAtSlot(int slot) const;
  // Lets go of an element this array made (see LetGo), and empties its
  // slot where the block still holds it there.
  void RemoveElement(VQ_Type* element, int slot);
  // Lets go of the elements whose index values lie outside the declared
  // index sets, but those `keep` asks to keep, and gives back the slots of
  // the values no set or kept element holds. Nothing changes while a
  // dimension has no set, nor where memory runs out for the smaller block
  // (the block is as right as before), nor inside a transaction, which may
  // need them, nor in an array that keeps such elements.
  void DropOutsideDeclaredSets(bool (*keep)(VQ_Type& element));
  // Elements whose index values leave the declared sets stay with this
  // array, apart from the model (no walk of it reaches them), and serve
  // again when the values come back: a multiport's disconnected names.
  void KeepElementsOutsideSets() { m_KeepsElementsOutsideSets = true; }
  bool KeepsElementsOutsideSets() const { return m_KeepsElementsOutsideSets; }
  // An element is named by its string indices as its declared sets spell
  // them (letter case aside, they are the same). One made before its set
  // held its index (a user's value for `F(HOT)`, given before the set held
  // "hot") takes that spelling now; elements of a sparse block keep theirs.
  void SpellElementsAsDeclared();

  // What a failed transaction puts back of an array whose block it grew:
  // the slots (their elements stay the block's), each dimension's values in
  // use, and what a derived array keeps beside them. While the block has
  // only grown at its end, its first `count` slots are the ones it had and
  // no copy is kept.
  struct Shape {
    int count = 0;
    bool copied = false;
    VQ_LongPtrVectorOwnsData::Slots slots;
    XUValue values[kMaxDimensions];
    bool sparse = false;
    long long made = 0;
  };

 protected:
  // Before the block or the values in use change shape: an open transaction
  // keeps the shape they had, once.
  void Reshaping() {
    if (!TransactionMark() || m_ShapeKeptUncopied) KeepShapeForTransaction(false);
  }
  // Before the block grows at its end alone, and the values in use with it
  // (a value per element given one after the other): a copy of the block
  // for every value would make them cost their square.
  void GrowingAtEnd() {
    if (!TransactionMark()) KeepShapeForTransaction(true);
  }
  virtual void KeepShape(Shape& shape) const;
  // Takes the shape back, leaving the one given up in `shape`.
  virtual void PutBackShape(Shape& shape) noexcept;

  // For the first look-up of an empty block: the values of the declared
  // index sets become the values in use and the block takes all their slots
  // at once, so a pass over a grid does not grow it value by value (each
  // growth of an inner dimension moves every slot). False, and nothing
  // changed, while a dimension has no set, an empty one or one of another
  // kind, or when the block is not empty.
  bool LayDeclaredValues();
  void DeclareSet(int dimension, VQ_Set* set);
  // The index values in use along a dimension, one per position of the
  // block; null where the array does not say.
  virtual const XUValue* IndexValuesInUse(int dimension) const;
  void DependencyGone(VQ_VarParamProp* source) override;
  // The look-up and the filling of a one-dimensional array whose index
  // values are `values`: an integer index when text is null, else a string.
  // The integer array tries an existing element in one run first, inline.
  VQ_Type* FindOne(XUValue& values, int number, const char* text);
  int NewElementsOne(XUValue& values);

  VQ_Set* m_DeclaredSets[kMaxDimensions] = {};
  int m_CurrentOffset = 0;
  VQ_LongPtrVectorOwnsData m_Elements;

 private:
  struct PendingIndex {
    bool isString = false;
    int number = 0;
    std::string text;
  };
  int m_Dimensions;
  // Where the derived array keeps its values in use, from this base; 0 when
  // it does not say.
  std::ptrdiff_t m_IndexValuesOffset = 0;
  PendingIndex m_Pending[kMaxDimensions];
  unsigned m_PendingMask = 0;
  // A string index as the declared set of its dimension spells it, where
  // the set holds it; else as given.
  const char* DeclaredSpelling(int dimension, const char* index) const;
  // An element's name for its indices ("(3)", "(2,hot)"): a string index
  // that a path would read otherwise in quotes, its quotes and backslashes
  // escaped, as ReadIndex reads it ("(\"a.b\")").
  std::string IndexText(const PendingIndex* indices) const;
  // The open transaction kept this block's shape without its slots.
  bool m_ShapeKeptUncopied = false;
  bool m_KeepsElementsOutsideSets = false;

  // Gives up the array's reference to an element: one nobody else holds
  // goes; one held elsewhere leaves the array, told `why` (and `never`,
  // see VQ_Containable::LeaveArray).
  void LetGo(VQ_Type* element, const char* why, bool never = false) const noexcept;

  friend class VQ_AssignmentTransaction;
  void KeepShapeForTransaction(bool atEnd);
  void CopySlots(Shape& shape) const;
};

// While one of these lives, a look-up that would make an element outside
// its array's declared index sets raises VQ_Error instead (equation passes).
class KYV_API VQ_StrictLookups {
 public:
  VQ_StrictLookups();
  ~VQ_StrictLookups();
  VQ_StrictLookups(const VQ_StrictLookups&) = delete;
  VQ_StrictLookups& operator=(const VQ_StrictLookups&) = delete;
  static bool Active();
};

// One-dimensional arrays over an integer set.
class KYV_API VQ_BASE_I : public VQ_Matrix {
 public:
  VQ_BASE_I();
  VQ_BASE_I(const VQ_BASE_I& other);
  VQ_BASE_I& operator=(const VQ_BASE_I& other);
  ~VQ_BASE_I() override;

  void SetDim(VQ_Set& set);
  // The element of index; made when missing. The usual look-up, an element
  // that exists in a set of one run, stays inline.
  VQ_Type* Find(int index) {
    // Below the run a value wraps far above its size: one test.
    const unsigned position = static_cast<unsigned>(index) - static_cast<unsigned>(m_Run.low);
    if (position < m_Run.size) [[likely]]
      if (VQ_Type* element = m_Elements[static_cast<int>(position)]) {
        m_CurrentOffset = static_cast<int>(position);
        return element;
      }
    return FindInRuns(index);
  }
  // The element of an index in the run, if made; null for any other, which
  // Find then takes. It only reads, so that look-ups made together share
  // their loads.
  VQ_Type* Held(int index) const { return Line().At(index); }
  // The run's slots (empty while the values are not one run).
  VQ_HeldLine Line() const { return VQ_HeldLine{m_Elements.Data(), 1, m_Run.low, m_Run.size}; }
  int NewElements() override;
  void CreateMissingArrayElement(const char* indexText) override;

 protected:
  const XUValue* IndexValuesInUse(int dimension) const override;
  void PutBackShape(Shape& shape) noexcept override;

 private:
  // The element in a slot of the block, now the current one; null for a
  // slot without one.
  VQ_Type* Existing(int slot) {
    if (slot >= m_Elements.Elements()) return nullptr;
    VQ_Type* element = m_Elements[slot];
    if (element != nullptr) m_CurrentOffset = slot;
    return element;
  }
  // An index set of many runs (the interior of collocation elements): the
  // run of the look-up, kept for the next, or the one after it, found
  // afresh when it moves further.
  VQ_Type* FindInRuns(int index);
  // Makes the element of index in its empty slot.
  VQ_Type* MakeAt(int slot, int index);

  // The values' run while they are one run of integers with a slot each;
  // size 0 otherwise. Noted whenever the values change elsewhere.
  void NoteRun();
  struct Run {
    int low = 0;
    unsigned size = 0;
  };

  VQ_SetValue m_IndexValues;
  Run m_Run;
  size_t m_LastRun = 0;
};

// One-dimensional arrays over a string set.
class KYV_API VQ_BASE_S : public VQ_Matrix {
 public:
  VQ_BASE_S();
  VQ_BASE_S(const VQ_BASE_S& other);
  VQ_BASE_S& operator=(const VQ_BASE_S& other);
  ~VQ_BASE_S() override;

  void SetDim(VQ_Set& set);
  VQ_Type* Find(const char* index);
  int NewElements() override;
  void CreateMissingArrayElement(const char* indexText) override;

  // An array of ports: the ports of its elements whose index lies in the
  // declared set (of every element while none is declared), counted, or
  // walked in index order with VQ_PortType::GetPort's running index.
  int PortCount(bool flag) const;
  VQ_Type* GetPort(int& index, bool flag);

 protected:
  const XUValue* IndexValuesInUse(int dimension) const override;

 private:
  VQ_PortType* PortAt(int slot) const;

  VQ_SetValue m_IndexValues;
};
