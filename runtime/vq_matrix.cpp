#include "vq_matrix.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "vq_error.h"
#include "vq_format.h"
#include "vq_inspect.h"
#include "vq_links.h"
#include "vq_memory.h"
#include "vq_procedures.h"
#include "vq_recorder.h"

namespace {
int g_strictDepth = 0;
}

VQ_StrictLookups::VQ_StrictLookups() { ++g_strictDepth; }
VQ_StrictLookups::~VQ_StrictLookups() { --g_strictDepth; }
bool VQ_StrictLookups::Active() { return g_strictDepth > 0; }

// ---------------------------------------------------------------------------

VQ_LongPtrVectorOwnsData::VQ_LongPtrVectorOwnsData() = default;
VQ_LongPtrVectorOwnsData::VQ_LongPtrVectorOwnsData(const VQ_LongPtrVectorOwnsData& other)
    : m_Slots(other.m_Slots.size(), nullptr) {}
VQ_LongPtrVectorOwnsData& VQ_LongPtrVectorOwnsData::operator=(const VQ_LongPtrVectorOwnsData& other) {
  if (this != &other) {
    LetGoOfAll();
    m_Slots.assign(other.m_Slots.size(), nullptr);
  }
  return *this;
}
VQ_LongPtrVectorOwnsData::~VQ_LongPtrVectorOwnsData() { LetGoOfAll(); }

namespace {
// Gives up an array's reference to an element: one nobody else holds goes;
// one held elsewhere leaves the array, told that it was `array`'s and `why`
// it left, where there is an array to name. What it holds it lets go of, as
// nothing may read through it any more: elements that left and hold each
// other then go too.
void LetGoOfElement(VQ_Type* element, const VQ_Matrix* array, const char* why, bool never = false) noexcept {
  if (element->RefCount() > 1) {
    std::string name;
    // Without the memory for the text a holder is told less, nothing else.
    try {
      if (array != nullptr) {
        name = array->DisplayName();
        name += element->Name();
      }
    } catch (const std::bad_alloc&) {
      name.clear();
    }
    element->LeaveArray(name.c_str(), why, never);
    LetGoOfLinksBelow(*element, true);
  }
  element->Release();
}
}  // namespace

void VQ_LongPtrVectorOwnsData::LetGoOfAll(const VQ_Matrix* array, const char* why) noexcept {
  Slots slots;
  slots.swap(m_Slots);
  for (VQ_Type* element : slots)
    if (element != nullptr) LetGoOfElement(element, array, why);
}

void VQ_LongPtrVectorOwnsData::AddNullEntries(int position, int count, int stride) {
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::AddNullEntries)) vq_rt::RecordCall(vq_rt::EventKind::AddNullEntries, this).Numbers(position, count, stride);
  if (position < 0 || count < 0 || stride < 0) vq_rt::Raise("AddNullEntries(%d, %d, %d): negative", position, count, stride);
  if (m_Slots.empty()) {
    m_Slots.assign(static_cast<size_t>(stride), nullptr);
    return;
  }
  const size_t size = m_Slots.size();
  const size_t run = static_cast<size_t>(count) * static_cast<size_t>(stride);
  // A block of one run, the usual case (a grid laid node by node grows it a
  // slot at a time), is told without dividing, which would cost the most.
  const size_t runs = run == size ? 1 : run == 0 ? 0 : size / run;
  if (runs == 0 || runs * run != size || position > count)
    vq_rt::Raise("AddNullEntries(%d, %d, %d) does not fit a block of %zu slots", position, count, stride, size);
  size_t at = static_cast<size_t>(position) * static_cast<size_t>(stride);
  if (runs == 1) {
    // The usual growth of one dimension at a time: one insertion, amortised
    // constant when it is at the end, where a grid laid node by node puts
    // one slot at a time. Where the block must grow, it grows into all the
    // room it is given: a huge page takes a grid's next quarter million
    // slots, not a copy and a new page at every doubling.
    const size_t grown = size + static_cast<size_t>(stride);
    if (grown > m_Slots.capacity())
      m_Slots.reserve(vq_rt::ScatteredRoom(std::max(grown, 2 * size) * sizeof(VQ_Type*), vq_rt::Pages::AtOnce) /
                      sizeof(VQ_Type*));
    if (at == size && stride == 1) m_Slots.push_back(nullptr);
    else m_Slots.insert(m_Slots.begin() + static_cast<std::ptrdiff_t>(at), static_cast<size_t>(stride), nullptr);
    return;
  }
  Slots grown;
  grown.reserve(m_Slots.size() + runs * static_cast<size_t>(stride));
  for (size_t r = 0; r < runs; ++r) {
    auto begin = m_Slots.begin() + static_cast<std::ptrdiff_t>(r * static_cast<size_t>(run));
    grown.insert(grown.end(), begin, begin + static_cast<std::ptrdiff_t>(at));
    grown.insert(grown.end(), static_cast<size_t>(stride), nullptr);
    grown.insert(grown.end(), begin + static_cast<std::ptrdiff_t>(at), begin + static_cast<std::ptrdiff_t>(run));
  }
  m_Slots.swap(grown);
}

// ---------------------------------------------------------------------------

const char* VQ_Matrix::VQ_ContainerId() {
  static const char kId[] = "Matrix\tV8.4";
  return kId;
}

VQ_Matrix::VQ_Matrix(int dimensions, VQ_SetValue* indexValues) : m_Dimensions(dimensions) {
  if (dimensions < 1 || dimensions > kMaxDimensions) vq_rt::Raise("an array of %d dimensions", dimensions);
  // Kept relative to this base, so that a copy finds its own values.
  if (indexValues != nullptr)
    m_IndexValuesOffset = reinterpret_cast<const char*>(indexValues) - reinterpret_cast<const char*>(this);
}

VQ_Matrix::VQ_Matrix(const VQ_Matrix& other)
    : VQ_Type(other),
      m_Elements(other.m_Elements),
      m_Dimensions(other.m_Dimensions),
      m_IndexValuesOffset(other.m_IndexValuesOffset) {
  for (int d = 0; d < m_Dimensions; ++d) DeclareSet(d, other.m_DeclaredSets[d]);
}

VQ_Matrix& VQ_Matrix::operator=(const VQ_Matrix& other) {
  VQ_Type::operator=(other);
  if (this != &other) {
    if (other.m_Dimensions != m_Dimensions)
      vq_rt::Raise("%s: an array of %d dimensions cannot take one of %d", DisplayName().c_str(), m_Dimensions,
                   other.m_Dimensions);
    VQ_AssignmentTransaction::Forget(*this);
    m_Elements.LetGoOfAll(this, "its array was assigned anew");
    m_Elements = other.m_Elements;
    CancelDependenceOnDeclaredSets();
    for (int d = 0; d < m_Dimensions; ++d) DeclareSet(d, other.m_DeclaredSets[d]);
  }
  return *this;
}

VQ_Matrix::~VQ_Matrix() {
  VQ_AssignmentTransaction::Forget(*this);
  CancelDependenceOnDeclaredSets();
  m_Elements.LetGoOfAll(this, "its array is gone");
}

void VQ_Matrix::LetGo(VQ_Type* element, const char* why, bool never) const noexcept {
  LetGoOfElement(element, this, why, never);
}

int VQ_Matrix::NewElements() { return 0; }
void VQ_Matrix::CreateMissingArrayElement(const char*) {}

VQ_Set* VQ_Matrix::DeclaredSet(int dimension) const {
  return (dimension >= 0 && dimension < m_Dimensions) ? m_DeclaredSets[dimension] : nullptr;
}

void VQ_Matrix::DeclareSet(int dimension, VQ_Set* set) {
  m_DeclaredSets[dimension] = set;
  if (set != nullptr) set->AddDependent(this);
  if (set != nullptr && vq_rt::Recorder::Enabled(vq_rt::EventKind::SetDim))
    vq_rt::RecordCall(vq_rt::EventKind::SetDim, this).Object(set).Name(Name()).Text(set->Name()).Numbers(dimension);
}

void VQ_Matrix::CancelDependenceOnDeclaredSets() {
  for (int d = 0; d < m_Dimensions; ++d) {
    VQ_Set* set = m_DeclaredSets[d];
    m_DeclaredSets[d] = nullptr;
    if (set == nullptr) continue;
    bool stillUsed = false;
    for (int e = 0; e < m_Dimensions; ++e) stillUsed = stillUsed || m_DeclaredSets[e] == set;
    if (!stillUsed) set->RemoveDependent(this);
  }
}

void VQ_Matrix::DependencyGone(VQ_VarParamProp* source) {
  for (int d = 0; d < m_Dimensions; ++d)
    if (m_DeclaredSets[d] == source) m_DeclaredSets[d] = nullptr;
}

void VQ_Matrix::AddIndexToString(int index, int dimension) {
  if (dimension < 0 || dimension >= m_Dimensions) vq_rt::Raise("%s: no dimension %d", DisplayName().c_str(), dimension);
  m_Pending[dimension].isString = false;
  m_Pending[dimension].number = index;
  m_PendingMask |= 1u << dimension;
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::AddIndexToString))
    vq_rt::RecordCall(vq_rt::EventKind::AddIndexToString, this).Text(std::to_string(index)).Numbers(dimension);
}

void VQ_Matrix::AddIndexToString(const char* index, int dimension) {
  if (dimension < 0 || dimension >= m_Dimensions) vq_rt::Raise("%s: no dimension %d", DisplayName().c_str(), dimension);
  if (index == nullptr) vq_rt::Raise("%s: a null string index", DisplayName().c_str());
  m_Pending[dimension].isString = true;
  m_Pending[dimension].text = DeclaredSpelling(dimension, index);
  m_PendingMask |= 1u << dimension;
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::AddIndexToString))
    vq_rt::RecordCall(vq_rt::EventKind::AddIndexToString, this)
        .Text(std::string("\"") + index + "\"")
        .Numbers(dimension);
}

namespace {
// Whether a string index must be quoted for a path to read it back: one
// that holds what ends or splits an index (a parenthesis, a comma), a quote,
// a dot, or that begins or ends with a blank, which the reader drops.
bool NeedsQuotes(const std::string& index) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  return index.find_first_of("\"(),.") != std::string::npos ||
         (!index.empty() && (blank(index.front()) || blank(index.back())));
}
}  // namespace

const char* VQ_Matrix::DeclaredSpelling(int dimension, const char* index) const {
  const VQ_Set* set = m_DeclaredSets[dimension];
  int position = 0;
  if (set == nullptr || set->v().Type() != XUValue::kStrSet || !set->v().SetContains(index, position)) return index;
  return set->v().StringAt(position);
}

std::string VQ_Matrix::IndexText(const PendingIndex* indices) const {
  std::string name = "(";
  for (int d = 0; d < m_Dimensions; ++d) {
    if (d) name += ",";
    const PendingIndex& index = indices[d];
    if (!index.isString) {
      name += std::to_string(index.number);
    } else if (!NeedsQuotes(index.text)) {
      name += index.text;
    } else {
      name += '"';
      for (char c : index.text) {
        if (c == '"' || c == '\\') name += '\\';
        name += c;
      }
      name += '"';
    }
  }
  return name + ")";
}

void VQ_Matrix::SpellElementsAsDeclared() {
  if (m_IndexValuesOffset == 0) return;
  const auto* inUse = reinterpret_cast<const VQ_SetValue*>(reinterpret_cast<const char*>(this) + m_IndexValuesOffset);
  long long combinations = 1;
  bool strings = false;
  for (int d = 0; d < m_Dimensions; ++d) {
    combinations *= inUse[d].SetSize();
    strings = strings || (inUse[d].Type() == XUValue::kStrSet && m_DeclaredSets[d] != nullptr);
  }
  // A block of elements in the order they came (a sparse one) has no slot
  // per combination to tell their indices by.
  if (!strings || combinations != m_Elements.Elements()) return;
  PendingIndex indices[kMaxDimensions];
  for (int slot = 0; slot < m_Elements.Elements(); ++slot) {
    VQ_Type* element = m_Elements[slot];
    if (element == nullptr) continue;
    for (int d = m_Dimensions - 1, rest = slot; d >= 0; --d) {
      const VQ_SetValue& values = inUse[d];
      const int position = rest % values.SetSize();
      rest /= values.SetSize();
      indices[d].isString = values.Type() == XUValue::kStrSet;
      if (indices[d].isString) indices[d].text = DeclaredSpelling(d, values.StringAt(position));
      else indices[d].number = values.IntegerAt(position);
    }
    const std::string name = IndexText(indices);
    if (name != element->Name()) element->AttachAsElement(this, name.c_str());
  }
}

VQ_Type* VQ_Matrix::AddElement() {
  bool numeric = true;
  int numbers[kMaxDimensions] = {};
  for (int d = 0; d < m_Dimensions; ++d) {
    if (!(m_PendingMask & (1u << d))) vq_rt::Raise("%s: index %d of a new element was not given", DisplayName().c_str(), d + 1);
    numeric = numeric && !m_Pending[d].isString;
    numbers[d] = m_Pending[d].number;
  }
  m_PendingMask = 0;
  // The index text, only where a message or a string index needs it.
  const auto indexText = [&] { return IndexText(m_Pending); };
  if (m_CurrentOffset < 0 || m_CurrentOffset >= m_Elements.Elements())
    vq_rt::Raise("%s%s: slot %d lies outside a block of %d", DisplayName().c_str(), indexText().c_str(), m_CurrentOffset,
                 m_Elements.Elements());
  if (VQ_StrictLookups::Active()) {
    for (int d = 0; d < m_Dimensions; ++d) {
      VQ_Set* set = m_DeclaredSets[d];
      bool inside = set != nullptr && (m_Pending[d].isString ? (set->v() >= m_Pending[d].text.c_str()) != 0
                                                             : (set->v() >= m_Pending[d].number) != 0);
      if (set == nullptr) [[unlikely]] {
        // Its type's BindArrays is not at fault where it never ran.
        if (const std::string missed = vq_rt::MissedBeforeItsLink(*this); !missed.empty())
          vq_rt::Raise("%s%s%s lies outside the declared index set (none) of its dimension: no index set is bound "
                       "to dimension %d of %s%s",
                       vq_rt::RunningHook().c_str(), DisplayName().c_str(), indexText().c_str(), d + 1,
                       DisplayName().c_str(), missed.c_str());
        const bool unregistered = RegisteredNowhere();
        vq_rt::Raise("%s%s%s lies outside the declared index set (none) of its dimension: no index set is bound to "
                     "dimension %d of %s; the BindArrays of a type binds each of its arrays to the sets that size it "
                     "(SetDim)%s%s",
                     vq_rt::RunningHook().c_str(), DisplayName().c_str(), indexText().c_str(), d + 1,
                     DisplayName().c_str(), unregistered ? "; " : "", unregistered ? vq_rt::kRegisterAdvice : "");
      }
      if (!inside) {
        const std::string element = DisplayName() + indexText();
        // A call's description that gives one element more than its sizes.
        const std::string tooMany = vq_rt::OneElementTooMany(element);
        vq_rt::Raise("%s lies outside the declared index set %s",
                     (tooMany.empty() ? element : tooMany + ", and").c_str(), set->Name());
      }
    }
  }
  if (m_Elements[m_CurrentOffset] != nullptr) return m_Elements[m_CurrentOffset];
  VQ_Type* element = vq_rt::MadeOrOutOfMemory([&] { return NewElement(); });
  if (element == nullptr) vq_rt::Raise("%s%s: no element could be made", DisplayName().c_str(), indexText().c_str());
  element->HoldAsElement();
  try {
    if (!numeric || !element->AttachAsElement(this, numbers, m_Dimensions))
      element->AttachAsElement(this, indexText().c_str());
  } catch (...) {
    element->Release();
    throw;
  }
  m_Elements[m_CurrentOffset] = element;
  try {
    VQ_AssignmentTransaction::Made(*this, *element, m_CurrentOffset);
  } catch (...) {
    // Unrecorded, a failed transaction would leave it behind.
    m_Elements[m_CurrentOffset] = nullptr;
    element->Release();
    throw;
  }
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::AddElement))
    vq_rt::RecordCall(vq_rt::EventKind::AddElement, this).Object(element).Name(indexText()).Numbers(m_CurrentOffset);
  return element;
}

namespace {
void SkipBlanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}
}  // namespace

bool VQ_Matrix::ReadIndex(const char*& text, int& target, char separator) {
  if (text == nullptr) return false;
  const char* p = text;
  SkipBlanks(p);
  bool negative = false;
  if (*p == '-' || *p == '+') negative = (*p++ == '-');
  if (*p < '0' || *p > '9') return false;
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    if (value > 2147483648LL) return false;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return false;
  SkipBlanks(p);
  if (*p != separator) return false;
  target = static_cast<int>(value);
  text = p + 1;
  return true;
}

bool VQ_Matrix::ReadIndex(const char*& text, std::string& target, char separator) {
  if (text == nullptr) return false;
  const char* p = text;
  SkipBlanks(p);
  std::string index;
  if (*p == '"') {
    // Between quotes a quote and a backslash may be escaped (\", \\), as
    // the name of an element with such an index writes them.
    for (++p; *p && *p != '"'; ++p) {
      if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) ++p;
      index += *p;
    }
    if (*p != '"') return false;
    ++p;
    SkipBlanks(p);
  } else {
    const char* begin = p;
    while (*p && *p != separator) ++p;
    const char* end = p;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
    index.assign(begin, end);
  }
  if (*p != separator) return false;
  target = std::move(index);
  text = p + 1;
  return true;
}

bool VQ_Matrix::ReadIndex(const char*& text, char* target, size_t size, char separator) {
  if (target == nullptr || size == 0) return false;
  const char* p = text;
  std::string index;
  if (!ReadIndex(p, index, separator)) return false;
  if (index.size() + 1 > size) return false;  // does not fit: refuse rather than cut
  std::memcpy(target, index.data(), index.size());
  target[index.size()] = '\0';
  text = p;
  return true;
}

const XUValue* VQ_Matrix::IndexValuesInUse(int) const { return nullptr; }

bool VQ_Matrix::LayDeclaredValues() {
  constexpr long long kLaidAtMost = 1LL << 27;  // slots; a larger block grows as it is used
  if (m_IndexValuesOffset == 0 || m_Elements.Elements() != 0) return false;
  auto* inUse = reinterpret_cast<VQ_SetValue*>(reinterpret_cast<char*>(this) + m_IndexValuesOffset);
  long long slots = 1;
  for (int d = 0; d < m_Dimensions; ++d) {
    const VQ_Set* set = m_DeclaredSets[d];
    if (set == nullptr) return false;
    const VQ_SetValue& declared = set->v();
    if (declared.Type() != inUse[d].Type() || inUse[d].SetSize() != 0 || declared.SetSize() == 0) return false;
    slots *= declared.SetSize();
    if (slots > kLaidAtMost) return false;
  }
  // Copies first and the block next, so a failure of either changes nothing.
  VQ_SetValue laid[kMaxDimensions];
  for (int d = 0; d < m_Dimensions; ++d) laid[d] = m_DeclaredSets[d]->v();
  Reshaping();
  m_Elements.AddNullEntries(0, 0, static_cast<int>(slots));
  for (int d = 0; d < m_Dimensions; ++d) inUse[d].Swap(laid[d]);
  return true;
}

namespace {
// Whether every value of an integer set lies in another, told run by run;
// false where it cannot be told so (the sets' runs are sorted, but a run of
// `values` may span two that touch in `set`).
bool RunsWithin(const XUValue& values, const XUValue& set) {
  if (values.Type() != XUValue::kIntSet || set.Type() != XUValue::kIntSet) return false;
  int s = 0;
  for (int r = 0; r < values.RunCount(); ++r) {
    const int low = values.RunLow(r), high = values.RunHigh(r);
    while (s < set.RunCount() && set.RunHigh(s) < low) ++s;
    if (s == set.RunCount() || set.RunLow(s) > low || set.RunHigh(s) < high) return false;
  }
  return true;
}
}  // namespace

std::vector<VQ_Type*> VQ_Matrix::ElementsOutsideDeclaredSets() const {
  std::vector<VQ_Type*> outside;
  for (int slot : SlotsOutsideDeclaredSets()) outside.push_back(m_Elements[slot]);
  return outside;
}

std::vector<int> VQ_Matrix::IntegerIndexAtSlot(int slot) const {
  std::vector<int> index(static_cast<size_t>(m_Dimensions));
  for (int d = m_Dimensions - 1, rest = slot; d >= 0; --d) {
    const XUValue* values = IndexValuesInUse(d);
    if (values == nullptr || values->Type() != XUValue::kIntSet || values->SetSize() == 0) return {};
    index[static_cast<size_t>(d)] = values->IntegerAt(rest % values->SetSize());
    rest /= values->SetSize();
  }
  return index;
}

std::vector<int> VQ_Matrix::SlotsOutsideDeclaredSets() const {
  std::vector<int> outside;
  // A grid's values lie in their sets whole: no value or slot is visited.
  // Every dimension needs its values and set, whatever an earlier one holds.
  bool within = true;
  for (int d = 0; d < m_Dimensions; ++d) {
    const XUValue* values = IndexValuesInUse(d);
    const VQ_Set* set = m_DeclaredSets[d];
    if (values == nullptr || set == nullptr) return outside;
    within = within && RunsWithin(*values, set->v());
  }
  if (within) return outside;
  // Per dimension, whether each value in use lies in the declared set.
  std::vector<char> inside[kMaxDimensions];
  for (int d = 0; d < m_Dimensions; ++d) {
    const XUValue* values = IndexValuesInUse(d);
    const VQ_Set* set = m_DeclaredSets[d];
    const int size = values->SetSize();
    inside[d].resize(static_cast<size_t>(size));
    for (int p = 0; p < size; ++p)
      inside[d][static_cast<size_t>(p)] = values->Type() == XUValue::kStrSet ? (set->v() >= values->StringAt(p))
                                                                             : (set->v() >= values->IntegerAt(p));
  }
  for (int slot = 0; slot < m_Elements.Elements(); ++slot) {
    if (m_Elements[slot] == nullptr) continue;
    bool in = true;
    for (int d = m_Dimensions - 1, rest = slot; d >= 0 && in; --d) {
      const int size = static_cast<int>(inside[d].size());
      in = size > 0 && inside[d][static_cast<size_t>(rest % size)];
      rest /= size > 0 ? size : 1;
    }
    if (!in) outside.push_back(slot);
  }
  return outside;
}

void VQ_Matrix::RemoveElement(VQ_Type* element, int slot) {
  // The block has its shape of when the element was made, or an earlier
  // one without the element.
  if (slot >= 0 && slot < m_Elements.Elements() && m_Elements[slot] == element) m_Elements[slot] = nullptr;
  LetGo(element, "the assignments that made it failed");
}

void VQ_Matrix::DropOutsideDeclaredSets(bool (*keep)(VQ_Type& element)) {
  if (m_IndexValuesOffset == 0 || m_Elements.Elements() == 0 || m_KeepsElementsOutsideSets ||
      VQ_AssignmentTransaction::Open())
    return;
  auto* inUse = reinterpret_cast<VQ_SetValue*>(reinterpret_cast<char*>(this) + m_IndexValuesOffset);
  long long combinations = 1;
  bool within = true;
  for (int d = 0; d < m_Dimensions; ++d) {
    if (m_DeclaredSets[d] == nullptr) return;
    combinations *= inUse[d].SetSize();
    within = within && RunsWithin(inUse[d], m_DeclaredSets[d]->v());
  }
  // A block of elements in the order they came (a sparse one) has no slot
  // per combination to tell them by.
  if (within || combinations != m_Elements.Elements()) return;
  try {
    // Per dimension, each value's position in the block to come; -1 for a
    // value that goes. The values of the sets stay, and those of an element
    // kept outside them.
    std::vector<int> to[kMaxDimensions];
    for (int d = 0; d < m_Dimensions; ++d) {
      const VQ_SetValue& set = m_DeclaredSets[d]->v();
      to[d].resize(static_cast<size_t>(inUse[d].SetSize()));
      for (int p = 0; p < inUse[d].SetSize(); ++p)
        to[d][static_cast<size_t>(p)] =
            (inUse[d].Type() == XUValue::kStrSet ? set >= inUse[d].StringAt(p) : set >= inUse[d].IntegerAt(p)) ? 0 : -1;
    }
    const auto positions = [&](int slot, int* at) {
      for (int d = m_Dimensions - 1, rest = slot; d >= 0; --d) {
        at[d] = rest % inUse[d].SetSize();
        rest /= inUse[d].SetSize();
      }
    };
    std::vector<bool> goes(static_cast<size_t>(m_Elements.Elements()));
    bool any = false, held = false;
    for (int slot = 0; slot < m_Elements.Elements(); ++slot) {
      VQ_Type* element = m_Elements[slot];
      if (element == nullptr) continue;
      int at[kMaxDimensions];
      positions(slot, at);
      bool inside = true;
      for (int d = 0; d < m_Dimensions; ++d) inside = inside && to[d][static_cast<size_t>(at[d])] == 0;
      if (inside) continue;
      if (keep == nullptr || !keep(*element)) {
        goes[static_cast<size_t>(slot)] = any = true;
        held = held || element->RefCount() > 1;
        continue;
      }
      for (int d = 0; d < m_Dimensions; ++d) to[d][static_cast<size_t>(at[d])] = 0;
    }
    bool shrinks = any;
    for (int d = 0; d < m_Dimensions; ++d)
      shrinks = shrinks || std::find(to[d].begin(), to[d].end(), -1) != to[d].end();
    if (!shrinks) return;
    // What a holder of an element that goes is told, in the past: the sets
    // may hold the element's index again by the time it is told. One the
    // assignments just made there never was part of the model.
    std::string outside, never;
    std::vector<const VQ_Type*> made;
    if (held) {
      std::string sets;
      for (int d = 0; d < m_Dimensions; ++d)
        sets += (d ? " and " : "") + m_DeclaredSets[d]->DisplayName() + " was " +
                vq_rt::FormatValue(m_DeclaredSets[d]->v());
      outside = "it left when " + sets;
      never = (m_Dimensions > 1 ? "it lies outside its index sets: " : "it lies outside its index set: ") + sets;
      made = VQ_AssignmentTransaction::ElementsMadeIn(*this);
    }
    Shape smaller;
    KeepShape(smaller);
    long long slots = 1;
    for (int d = 0; d < m_Dimensions; ++d) {
      XUValue& values = smaller.values[d];
      values.ResetType(inUse[d].Type());
      int next = 0;
      for (int p = 0; p < inUse[d].SetSize(); ++p) {
        int& position = to[d][static_cast<size_t>(p)];
        if (position < 0) continue;
        position = next++;
        if (values.Type() == XUValue::kStrSet) values += inUse[d].StringAt(p);
        else values += inUse[d].IntegerAt(p);
      }
      slots *= next;
    }
    smaller.slots.assign(static_cast<size_t>(slots), nullptr);
    smaller.copied = true;
    for (int slot = 0; slot < m_Elements.Elements(); ++slot) {
      VQ_Type* element = m_Elements[slot];
      if (element == nullptr || goes[static_cast<size_t>(slot)]) continue;
      int at[kMaxDimensions];
      positions(slot, at);
      long long moved = 0;
      for (int d = 0; d < m_Dimensions; ++d)
        moved = moved * smaller.values[d].SetSize() + to[d][static_cast<size_t>(at[d])];
      smaller.slots[static_cast<size_t>(moved)] = element;
    }
    // Nothing below throws: the block and its values change together, and
    // the larger block, given up into `smaller`, goes with the elements
    // no longer held.
    PutBackShape(smaller);
    for (size_t slot = 0; slot < goes.size(); ++slot)
      if (goes[slot]) {
        VQ_Type* element = smaller.slots[slot];
        const bool isNew = std::binary_search(made.begin(), made.end(), element);
        LetGo(element, (isNew ? never : outside).c_str(), isNew);
      }
  } catch (const std::bad_alloc&) {
  }
}

void VQ_Matrix::KeepShapeForTransaction(bool atEnd) { VQ_AssignmentTransaction::Reshaping(*this, atEnd); }

void VQ_Matrix::CopySlots(Shape& shape) const {
  shape.slots = m_Elements.CopyOfSlots(shape.count);
  shape.copied = true;
}

void VQ_Matrix::KeepShape(Shape& shape) const {
  shape.count = m_Elements.Elements();
  if (m_IndexValuesOffset == 0) return;
  const auto* inUse = reinterpret_cast<const VQ_SetValue*>(reinterpret_cast<const char*>(this) + m_IndexValuesOffset);
  for (int d = 0; d < m_Dimensions; ++d) shape.values[d] = inUse[d];
}

void VQ_Matrix::PutBackShape(Shape& shape) noexcept {
  if (shape.copied) m_Elements.SwapSlots(shape.slots);
  else m_Elements.Truncate(shape.count);
  if (m_IndexValuesOffset == 0) return;
  auto* inUse = reinterpret_cast<VQ_SetValue*>(reinterpret_cast<char*>(this) + m_IndexValuesOffset);
  for (int d = 0; d < m_Dimensions; ++d) inUse[d].Swap(shape.values[d]);
}

namespace {
// Why an index text names no element, where an integer index in it is at
// fault, as an integer value is refused. "" for any other fault (another
// number of indices).
std::string IntegerIndexFault(const VQ_Matrix& array, const char* indexText) {
  const char* p = indexText;
  for (int d = 0; p != nullptr && d < array.Dimensions(); ++d) {
    const char separator = d == array.Dimensions() - 1 ? ')' : ',';
    const XUValue* values = array.IndexValues(d);
    if (values == nullptr) return "";
    if (values->Type() == XUValue::kStrSet) {
      std::string skipped;
      if (!VQ_Matrix::ReadIndex(p, skipped, separator)) return "";
      continue;
    }
    const char* end = p;
    while (*end != '\0' && *end != ',' && *end != ')') ++end;
    if (*end != separator) return "";
    int number = 0;
    if (VQ_Matrix::ReadIndex(p, number, separator)) continue;
    const char* begin = p;
    while (*begin == ' ' || *begin == '\t') ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
    const std::string fault = vq_rt::IntegerFault(std::string(begin, end));
    return fault.empty() ? "" : ": " + fault;
  }
  return "";
}
}  // namespace

VQ_Type& VQ_Matrix::ElementByText(const char* indexText) {
  m_CurrentOffset = -1;
  CreateMissingArrayElement(indexText);
  if (m_CurrentOffset < 0 || m_CurrentOffset >= m_Elements.Elements() || m_Elements[m_CurrentOffset] == nullptr)
    vq_rt::Raise("%s: \"(%s\" is not an index of this array%s", DisplayName().c_str(),
                 vq_rt::UserText(indexText ? indexText : "").c_str(), IntegerIndexFault(*this, indexText).c_str());
  return *m_Elements[m_CurrentOffset];
}

VQ_Type* VQ_Matrix::FindOne(XUValue& values, int number, const char* text) {
  if (m_Elements.Elements() == 0 && text == nullptr) LayDeclaredValues();
  const bool wasEmpty = m_Elements.Elements() == 0;
  const bool held = text ? values.SetContains(text, m_CurrentOffset) : values.SetContains(number, m_CurrentOffset);
  if (!held) {
    Reshaping();
    // The slot first, taken out again should the value fail: outside a
    // transaction nothing else would put the block back.
    if (wasEmpty) m_Elements.AddNullEntries(0, 0, values.SetSize() + 1);
    else m_Elements.AddNullEntries(m_CurrentOffset, values.SetSize(), 1);
    try {
      if (text) values.SetAddAtOffset(text, m_CurrentOffset);
      else values.SetAddAtOffset(number, m_CurrentOffset);
    } catch (...) {
      if (wasEmpty) m_Elements.Truncate(0);
      else m_Elements.DropNullEntry(m_CurrentOffset);
      throw;
    }
  }
  VQ_Type* element = m_Elements[m_CurrentOffset];
  if (element != nullptr) return element;
  if (text) AddIndexToString(text, 0);
  else AddIndexToString(number, 0);
  return AddElement();
}

int VQ_Matrix::NewElementsOne(XUValue& values) {
  int count = 0;
  for (int position = values.SetSize() - 1; position >= 0; --position) {
    m_CurrentOffset = position;
    if (m_Elements[position] != nullptr) continue;
    if (values.Type() == XUValue::kStrSet) AddIndexToString(values.StringAt(position), 0);
    else AddIndexToString(values.IntegerAt(position), 0);
    AddElement();
    ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------

VQ_BASE_I::VQ_BASE_I() : VQ_Matrix(1, &m_IndexValues) { m_IndexValues.ResetType(XUValue::kIntSet); }
VQ_BASE_I::VQ_BASE_I(const VQ_BASE_I& other) : VQ_Matrix(other), m_IndexValues(other.m_IndexValues) { NoteRun(); }
VQ_BASE_I& VQ_BASE_I::operator=(const VQ_BASE_I& other) {
  VQ_Matrix::operator=(other);
  m_IndexValues = other.m_IndexValues;
  NoteRun();
  return *this;
}
VQ_BASE_I::~VQ_BASE_I() = default;

void VQ_BASE_I::NoteRun() {
  m_Run = Run{};
  if (m_IndexValues.Type() != XUValue::kIntSet || m_IndexValues.RunCount() != 1) return;
  if (m_IndexValues.SetSize() != m_Elements.Elements()) return;
  m_Run.low = m_IndexValues.RunLow(0);
  m_Run.size = static_cast<unsigned>(m_Elements.Elements());
}

void VQ_BASE_I::SetDim(VQ_Set& set) {
  CancelDependenceOnDeclaredSets();
  DeclareSet(0, &set);
}

VQ_Type* VQ_BASE_I::FindInRuns(int index) {
  // A held index whose slot is still empty (every element of a grid's first
  // run) is made there without a second search.
  int slot = 0;
  const unsigned position = static_cast<unsigned>(index) - static_cast<unsigned>(m_Run.low);
  if (position < m_Run.size) {
    slot = static_cast<int>(position);
  } else if (!m_IndexValues.PositionNearRun(index, m_LastRun, slot) &&
             !(m_IndexValues.RunHolding(index, m_LastRun) && m_IndexValues.PositionNearRun(index, m_LastRun, slot))) {
    slot = -1;
  }
  if (slot >= 0 && slot < m_Elements.Elements()) {
    if (VQ_Type* element = Existing(slot)) return element;
    return MakeAt(slot, index);
  }
  // The index just past the run (a domain laying its grid node by node):
  // the block and the run each grow at their end, with no search. The slot
  // first, so that a refusal leaves both as they were.
  if (position == m_Run.size && m_Run.size > 0 && index != INT_MAX) {
    GrowingAtEnd();
    m_Elements.AddNullEntries(static_cast<int>(m_Run.size), static_cast<int>(m_Run.size), 1);
    m_IndexValues += index;
    return MakeAt(static_cast<int>(m_Run.size++), index);
  }
  // The values may change, and the making of the element may throw after.
  struct Note {
    VQ_BASE_I& array;
    ~Note() { array.NoteRun(); }
  } note{*this};
  return FindOne(m_IndexValues, index, nullptr);
}

VQ_Type* VQ_BASE_I::MakeAt(int slot, int index) {
  m_CurrentOffset = slot;
  AddIndexToString(index, 0);
  return AddElement();
}

const XUValue* VQ_BASE_I::IndexValuesInUse(int dimension) const { return dimension == 0 ? &m_IndexValues : nullptr; }

void VQ_BASE_I::PutBackShape(Shape& shape) noexcept {
  VQ_Matrix::PutBackShape(shape);
  NoteRun();
  m_LastRun = 0;
}

int VQ_BASE_I::NewElements() { return NewElementsOne(m_IndexValues); }

void VQ_BASE_I::CreateMissingArrayElement(const char* indexText) {
  int index = 0;
  const char* p = indexText;
  if (!ReadIndex(p, index, ')')) return;
  Find(index);
}

VQ_BASE_S::VQ_BASE_S() : VQ_Matrix(1, &m_IndexValues) { m_IndexValues.ResetType(XUValue::kStrSet); }
VQ_BASE_S::VQ_BASE_S(const VQ_BASE_S& other) : VQ_Matrix(other), m_IndexValues(other.m_IndexValues) {}
VQ_BASE_S& VQ_BASE_S::operator=(const VQ_BASE_S& other) {
  VQ_Matrix::operator=(other);
  m_IndexValues = other.m_IndexValues;
  return *this;
}
VQ_BASE_S::~VQ_BASE_S() = default;

void VQ_BASE_S::SetDim(VQ_Set& set) {
  CancelDependenceOnDeclaredSets();
  DeclareSet(0, &set);
}

const XUValue* VQ_BASE_S::IndexValuesInUse(int dimension) const { return dimension == 0 ? &m_IndexValues : nullptr; }

VQ_Type* VQ_BASE_S::Find(const char* index) {
  if (index == nullptr) vq_rt::Raise("%s: a null string index", DisplayName().c_str());
  return FindOne(m_IndexValues, 0, index);
}
int VQ_BASE_S::NewElements() { return NewElementsOne(m_IndexValues); }

void VQ_BASE_S::CreateMissingArrayElement(const char* indexText) {
  std::string index;
  const char* p = indexText;
  if (!ReadIndex(p, index, ')')) return;
  Find(index.c_str());
}

VQ_PortType* VQ_BASE_S::PortAt(int slot) const {
  auto* port = dynamic_cast<VQ_PortType*>(m_Elements[slot]);
  const VQ_Set* set = m_DeclaredSets[0];
  if (port == nullptr || (set != nullptr && !(set->v() >= m_IndexValues.StringAt(slot)))) return nullptr;
  return port;
}

int VQ_BASE_S::PortCount(bool flag) const {
  int count = 0;
  for (int slot = 0; slot < m_Elements.Elements(); ++slot)
    if (VQ_PortType* port = PortAt(slot)) count += port->PortCount(flag);
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::PortCount))
    vq_rt::RecordCall(vq_rt::EventKind::PortCount, this).Name(Name()).Numbers(flag ? 1 : 0, count);
  return count;
}

VQ_Type* VQ_BASE_S::GetPort(int& index, bool flag) {
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::GetPort))
    vq_rt::RecordCall(vq_rt::EventKind::GetPort, this).Name(Name()).Numbers(index, flag ? 1 : 0);
  for (int slot = 0; slot < m_Elements.Elements(); ++slot)
    if (VQ_PortType* port = PortAt(slot))
      if (VQ_Type* found = port->GetPort(index, flag)) return found;
  return nullptr;
}
