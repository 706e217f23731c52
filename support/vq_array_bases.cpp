/*
 * Implements the generic set-indexed array base: a block of element pointers with one slot per
 * combination of each dimension's values in use, the last dimension fastest. FindIndices tries, in
 * order, the arithmetic slot over noted integer runs, the slot by positions of values already
 * held, a switch to sparse keyed storage, and last an in-place growth of the dimensions that lack
 * the value. NoteRanges must run again after any change to the index values; ForgetRanges zeroes
 * ranges and sizes so that the inline Find falls through to FindIndices. Elements are made lazily
 * by RecordIndices then AddElement, and m_Made counts them.
 */
#include "vq_array_bases.h"

template <class... Kinds>
VQ_IndexedArrayBase<Kinds...>::VQ_IndexedArrayBase() : VQ_Matrix(kDimensions, &m_IndexValues[0]) {
  // Each dimension's value set takes the set type of its kind.
  for (int k = 0; k < kDimensions; ++k)
    m_IndexValues[k].ResetType(kIsString[k] ? VQ_StrIndex::kSetType : VQ_IntIndex::kSetType);
}

template <class... Kinds>
VQ_IndexedArrayBase<Kinds...>::VQ_IndexedArrayBase(const VQ_IndexedArrayBase& other)
    : VQ_Matrix(other), m_SlotByKey(other.m_SlotByKey), m_Sparse(other.m_Sparse) {
  for (int k = 0; k < kDimensions; ++k) m_IndexValues[k] = other.m_IndexValues[k];
  // Ranges and sizes are rebuilt from the copied values rather than copied; m_Made is not copied
  // and stays 0.
  NoteRanges();
}

template <class... Kinds>
VQ_IndexedArrayBase<Kinds...>& VQ_IndexedArrayBase<Kinds...>::operator=(const VQ_IndexedArrayBase& other) {
  VQ_Matrix::operator=(other);
  for (int k = 0; k < kDimensions; ++k) m_IndexValues[k] = other.m_IndexValues[k];
  m_SlotByKey = other.m_SlotByKey;
  m_Sparse = other.m_Sparse;
  // m_Made counts elements made through this array only, so a copy starts again from 0.
  m_Made = 0;
  NoteRanges();
  return *this;
}

template <class... Kinds>
VQ_IndexedArrayBase<Kinds...>::~VQ_IndexedArrayBase() = default;

template <class... Kinds>
const XUValue* VQ_IndexedArrayBase<Kinds...>::IndexValuesInUse(int dimension) const {
  // Null for a dimension outside 0..kDimensions-1.
  return dimension >= 0 && dimension < kDimensions ? &m_IndexValues[dimension] : nullptr;
}

template <class... Kinds>
void VQ_IndexedArrayBase<Kinds...>::KeepShape(Shape& shape) const {
  VQ_Matrix::KeepShape(shape);
  // The sparse flag and made count travel with the base shape so that PutBackShape can restore
  // them.
  shape.sparse = m_Sparse;
  shape.made = m_Made;
}

template <class... Kinds>
void VQ_IndexedArrayBase<Kinds...>::PutBackShape(Shape& shape) noexcept {
  VQ_Matrix::PutBackShape(shape);
  std::swap(m_Sparse, shape.sparse);
  std::swap(m_Made, shape.made);
  // A key the block no longer has a slot for is of an element gone with it.
  if (!m_Sparse) std::unordered_map<std::string, int>().swap(m_SlotByKey);
  for (auto it = m_SlotByKey.begin(); it != m_SlotByKey.end();)
    it = it->second >= m_Elements.Elements() ? m_SlotByKey.erase(it) : std::next(it);
  // A sparse block has no runs; a dense one has its ranges rebuilt from the restored values.
  if (m_Sparse) ForgetRanges();
  else NoteRanges();
  // The run hints and prefetch stride describe the replaced layout, so they are cleared.
  for (std::size_t& run : m_LastRuns) run = 0;
  m_LastSlot = m_Stride = 0;
}

template <class... Kinds>
void VQ_IndexedArrayBase<Kinds...>::SetDim(std::conditional_t<true, VQ_Set&, Kinds>... sets) {
  // Dependence on earlier sets is dropped before the new ones are declared, dimension 0 first.
  CancelDependenceOnDeclaredSets();
  VQ_Set* declared[kDimensions] = {&sets...};
  for (int k = 0; k < kDimensions; ++k) DeclareSet(k, declared[k]);
}

template <class... Kinds>
void VQ_IndexedArrayBase<Kinds...>::BuildIndexString(typename Kinds::Arg... indices) {
  // Integer arguments go into number and string arguments into text.
  const Index wrapped[kDimensions] = {Wrap(indices)...};
  RecordIndices(wrapped);
}

template <class... Kinds>
void VQ_IndexedArrayBase<Kinds...>::RecordIndices(const Index* indices) {
  for (int k = 0; k < kDimensions; ++k) {
    // Dimensions are added in order, each through the overload for its kind.
    if (kIsString[k]) AddIndexToString(indices[k].text, k);
    else AddIndexToString(indices[k].number, k);
  }
}

template <class... Kinds>
void VQ_IndexedArrayBase<Kinds...>::NoteRanges() {
  // Cleared first, so each early return leaves all ranges and sizes zero.
  ForgetRanges();
  if (m_Elements.Elements() == 0) return;
  // Sizes are noted whenever the block has slots, even when ranges are not; HeldSlot reads them.
  for (int k = 0; k < kDimensions; ++k) m_Sizes[k] = m_IndexValues[k].SetSize();
  // One string dimension, or any dimension split into several runs, leaves every range zero.
  for (int k = 0; k < kDimensions; ++k)
    if (kIsString[k] || m_IndexValues[k].RunCount() != 1) return;
  // Example: values {3,4,5} and {10,11} give ranges {3,3} and {10,2}, and Find(4,11) takes slot
  // (4-3)*2+(11-10) = 3.
  for (int k = 0; k < kDimensions; ++k)
    m_Ranges[k] = Range{m_IndexValues[k].RunLow(0), static_cast<unsigned>(m_IndexValues[k].SetSize())};
}

template <class... Kinds>
void VQ_IndexedArrayBase<Kinds...>::IndicesOfSlot(int slot, const int* sizes, Index* indices) const {
  // Row-major decoding, last dimension first. Example: sizes {2,3}, slot 5: k=1 takes 5%3 = 2 and
  // leaves 1, k=0 takes 1%2 = 1, so positions (1,2).
  for (int k = kDimensions - 1, rest = slot; k >= 0; rest /= sizes[k], --k) {
    const int position = rest % sizes[k];
    if (kIsString[k]) indices[k] = Index{0, m_IndexValues[k].String(position)};
    else indices[k] = Index{m_IndexValues[k].Integer(position), nullptr};
  }
}

template <class... Kinds>
std::string VQ_IndexedArrayBase<Kinds...>::Key(const Index* indices) const {
  std::string key;
  for (int k = 0; k < kDimensions; ++k) {
    // Strings end with a NUL so that ("ab","c") and ("a","bc") give different keys; integers take
    // their sizeof(int) raw bytes and need no separator.
    if (kIsString[k]) key.append(indices[k].text).push_back('\0');
    else key.append(reinterpret_cast<const char*>(&indices[k].number), sizeof(int));
  }
  return key;
}

template <class... Kinds>
bool VQ_IndexedArrayBase<Kinds...>::WouldBeSparse(const Index* indices) const {
  // An empty block is never made sparse.
  if (m_Elements.Elements() == 0) return false;
  long long slots = 1;
  bool outside = false;
  for (int k = 0; k < kDimensions; ++k) {
    int position = 0;
    const bool held = Holds(k, indices[k], position);
    // Slots counts the block after growth: each dimension lacking its value adds one to its size.
    slots *= m_IndexValues[k].SetSize() + (held ? 0 : 1);
    if (held) continue;
    // A dimension with no declared set counts its new value as outside.
    const VQ_Set* declared = m_DeclaredSets[k];
    const bool inside = declared != nullptr && (kIsString[k] ? (declared->v() >= indices[k].text) != 0
                                                             : (declared->v() >= indices[k].number) != 0);
    outside = outside || !inside;
  }
  // All three must hold. Example: with 200000 elements made the limit is 8*200001 = 1600008, so
  // growth to 1500000 slots stays dense even though it exceeds 1<<20.
  return outside && slots > kSparseAbove && slots > 8 * (m_Made + 1);
}

// The elements move to the front of the block, in slot order, each keyed by
// its index values; the empty slots behind them take the next elements.
template <class... Kinds>
void VQ_IndexedArrayBase<Kinds...>::BecomeSparse() {
  // Reshaping is called before the block changes.
  Reshaping();
  std::unordered_map<std::string, int> keys;
  int sizes[kDimensions];
  // Sizes are taken before compaction, while slots still decode by row-major order.
  for (int k = 0; k < kDimensions; ++k) sizes[k] = m_IndexValues[k].SetSize();
  int used = 0;
  for (int slot = 0; slot < m_Elements.Elements(); ++slot) {
    if (m_Elements[slot] == nullptr) continue;
    Index indices[kDimensions];
    IndicesOfSlot(slot, sizes, indices);
    // Keys are numbered 0, 1, 2... in slot order, matching the front positions the elements move
    // to.
    keys.emplace(Key(indices), used++);
  }
  // Nothing below throws: the keys are all made.
  for (int slot = 0, to = 0; slot < m_Elements.Elements(); ++slot)
    if (m_Elements[slot] != nullptr) std::swap(m_Elements[to++], m_Elements[slot]);
  // The built map is swapped in rather than copied, after compaction has finished.
  m_SlotByKey.swap(keys);
  m_Sparse = true;
  ForgetRanges();
}

template <class... Kinds>
VQ_Type* VQ_IndexedArrayBase<Kinds...>::FindSparse(const Index* indices) {
  std::string key = Key(indices);
  auto found = m_SlotByKey.find(key);
  // Keys number the filled slots 0..n-1, so a new key takes slot n, the map's size.
  int slot = found != m_SlotByKey.end() ? found->second : static_cast<int>(m_SlotByKey.size());
  // Only when every slot is filled does the block grow by one; otherwise the null slot at n is
  // reused.
  if (slot == m_Elements.Elements()) {
    GrowingAtEnd();
    m_Elements.AddNullEntries(slot, slot, 1);  // one more at the end
  }
  m_CurrentOffset = slot;
  VQ_Type* element = m_Elements[slot];
  // An existing element is returned without any bookkeeping.
  if (element != nullptr) return element;
  RecordIndices(indices);
  element = AddElement();
  ++m_Made;
  // The key is recorded only after the element is made.
  if (found == m_SlotByKey.end()) m_SlotByKey.emplace(std::move(key), slot);
  return element;
}

template <class... Kinds>
VQ_Type* VQ_IndexedArrayBase<Kinds...>::FindIndices(const Index* indices) {
  // Find has tried the look-up by arithmetic.
  if (m_Sparse) return FindSparse(indices);
  // An empty block first lays its declared values, when LayDeclaredValues reports that it did, and
  // notes their ranges so that the arithmetic look-up can apply.
  if (m_Elements.Elements() == 0 && LayDeclaredValues()) NoteRanges();
  // Inside the values laid so far the block keeps its shape: only the
  // element is new, as every element of a grid's first pass is.
  if (const int slot = ArithmeticSlot(indices); slot >= 0) return ElementAt(slot, indices);
  // Values that are not one run (a grid's interior, names): an element of
  // values in use is found by their positions, without the growth checks.
  if (const int slot = HeldSlot(indices); slot >= 0) return ElementAt(slot, indices);
  if (WouldBeSparse(indices)) {
    BecomeSparse();
    return FindSparse(indices);
  }
  Reshaping();
  // An empty block gets no per-dimension null inserts; it is allocated whole after the loop.
  const bool wasEmpty = m_Elements.Elements() == 0;
  bool grown = false;
  int stride = 1;
  // Each dimension's values as they were, once it grew.
  XUValue before[kDimensions];
  bool grew[kDimensions] = {};
  // Last dimension first: when several values are new in one look-up, the
  // dimensions after k already have their new sizes when k grows.
  for (int k = kDimensions - 1; k >= 0; --k) {
    int local = 0;
    // The last dimension's position goes straight into m_CurrentOffset; the others accumulate
    // through local times stride.
    int& position = (k == kDimensions - 1) ? m_CurrentOffset : local;
    // When the value is absent, position is where it would be inserted.
    const bool held = Holds(k, indices[k], position);
    if (!held) {
      ForgetRanges();
      // A dimension grows whole or not at all, outside a transaction too:
      // its values on a copy, then the block, which grows the same way,
      // then the values in place.
      before[k] = m_IndexValues[k];
      if (kIsString[k]) before[k].SetAddAtOffset(indices[k].text, position);
      else before[k].SetAddAtOffset(indices[k].number, position);
      // The old size is passed because the grown values are swapped in only afterwards; if this
      // throws, m_IndexValues is unchanged.
      if (!wasEmpty) m_Elements.AddNullEntries(position, m_IndexValues[k].SetSize(), stride);
      m_IndexValues[k].Swap(before[k]);
      grew[k] = grown = true;
    }
    // Example: sizes {2,3} and positions (1,2): k=1 sets offset 2 and stride 3, then k=0 adds 1*3,
    // giving slot 5.
    if (k < kDimensions - 1) m_CurrentOffset += local * stride;
    if (k > 0) stride *= m_IndexValues[k].SetSize();
  }
  // The whole block is allocated once, after every dimension has its final size.
  if (wasEmpty) {
    try {
      m_Elements.AddNullEntries(0, 0, m_IndexValues[0].SetSize() * stride);
    } catch (...) {
      // Each grown dimension gets its old values back, so values and block stay in agreement.
      for (int k = 0; k < kDimensions; ++k)
        if (grew[k]) m_IndexValues[k].Swap(before[k]);
      throw;
    }
  }
  // Growth forgot the ranges, so they are noted again from the new values.
  if (grown) NoteRanges();
  return ElementAt(m_CurrentOffset, indices);
}

template <class... Kinds>
int VQ_IndexedArrayBase<Kinds...>::HeldSlot(const Index* indices) {
  if (m_Elements.Elements() == 0) return -1;
  // Sizes noted by NoteRanges are used when present; otherwise each dimension's current size is
  // used.
  const bool noted = m_Sizes[0] != 0;
  long long slot = 0;
  for (int k = 0; k < kDimensions; ++k) {
    int position = 0;
    XUValue& values = m_IndexValues[k];
    // An integer dimension tries its last run hint first, then the run holding the value, and only
    // then the full search below.
    const bool nearRun = !kIsString[k] && (values.PositionNearRun(indices[k].number, m_LastRuns[k], position) ||
                                           (values.RunHolding(indices[k].number, m_LastRuns[k]) &&
                                            values.PositionNearRun(indices[k].number, m_LastRuns[k], position)));
    // Any value not held yields -1, and FindIndices goes on to grow the block.
    if (!nearRun && !Holds(k, indices[k], position)) return -1;
    slot = slot * (noted ? m_Sizes[k] : values.SetSize()) + position;
  }
  return static_cast<int>(slot);
}

template <class... Kinds>
VQ_Type* VQ_IndexedArrayBase<Kinds...>::ElementAt(int slot, const Index* indices) {
  // The offset and the recorded indices are set before AddElement; m_Made counts only elements
  // made here.
  m_CurrentOffset = slot;
  VQ_Type* element = m_Elements[slot];
  if (element == nullptr) {
    RecordIndices(indices);
    element = AddElement();
    ++m_Made;
  }
  return element;
}

template <class... Kinds>
int VQ_IndexedArrayBase<Kinds...>::NewElements() {
  // Every slot from the last back to the first, each paired with its
  // combination in reverse row-major order. A sparse block has no
  // combination without its element.
  int count = 0;
  if (m_Sparse) return 0;
  int sizes[kDimensions];
  for (int k = 0; k < kDimensions; ++k) sizes[k] = m_IndexValues[k].SetSize();
  for (m_CurrentOffset = m_Elements.Elements() - 1; m_CurrentOffset >= 0;) {
    // The next slot is taken from this copy rather than from m_CurrentOffset, so the walk does not
    // depend on what m_CurrentOffset holds after AddElement.
    int slot = m_CurrentOffset;
    if (m_Elements[slot] == nullptr) {
      Index indices[kDimensions];
      IndicesOfSlot(slot, sizes, indices);
      RecordIndices(indices);
      AddElement();
      ++m_Made;
      ++count;
    }
    m_CurrentOffset = slot - 1;
  }
  return count;
}

template <class... Kinds>
void VQ_IndexedArrayBase<Kinds...>::CreateMissingArrayElement(const char* indexText) {
  // The parsed strings live here while indices point into them.
  std::string texts[kDimensions];
  Index indices[kDimensions];
  const char* cursor = indexText;
  for (int k = 0; k < kDimensions; ++k) {
    // Each value but the last ends at a comma, and the last at ')'; any value that fails to read
    // returns without making anything.
    const char separator = (k == kDimensions - 1) ? ')' : ',';
    if (kIsString[k]) {
      if (!ReadIndex(cursor, texts[k], separator)) return;
      indices[k] = Index{0, texts[k].c_str()};
    } else {
      int number = 0;
      if (!ReadIndex(cursor, number, separator)) return;
      indices[k] = Index{number, nullptr};
    }
  }
  FindIndices(indices);
}

#define BRANTEL_DEFINE_ARRAY_BASE(NAME, ...)                                   \
  template class VQ_IndexedArrayBase<__VA_ARGS__>;                             \
  NAME::NAME() = default;                                                      \
  NAME::NAME(const NAME& other) : VQ_IndexedArrayBase<__VA_ARGS__>(other) {}  \
  NAME& NAME::operator=(const NAME& other) {                                   \
    VQ_IndexedArrayBase<__VA_ARGS__>::operator=(other);                        \
    return *this;                                                              \
  }                                                                            \
  NAME::~NAME() = default;
// For each listed base: an explicit instantiation of the template, plus the named class's
// constructors, assignment and destructor.
BRANTEL_ARRAY_BASES(BRANTEL_DEFINE_ARRAY_BASE)
#undef BRANTEL_DEFINE_ARRAY_BASE
