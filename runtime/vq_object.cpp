#include "vq_object.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>

#include "vq_container.h"
#include "vq_error.h"
#include "vq_memory.h"
#include "vq_path_steps.h"
#include "vq_recorder.h"

std::string vq_rt::SignatureName(const char* signature) {
  const std::string text = signature ? signature : "(any type)";
  const size_t tab = text.find('\t');
  const size_t blank = text.find(' ');
  const size_t begin = blank != std::string::npos && blank < tab ? blank + 1 : 0;
  return text.substr(begin, tab == std::string::npos ? std::string::npos : tab - begin);
}

namespace vq_rt {

namespace {
static_assert(std::endian::native == std::endian::little, "a name in place is read where it lies");
constexpr size_t kInPlaceLength = 2;

// Texts of the names not kept in place, by number. A name owns its entry;
// the pages never move, so a name reads its text without the lock.
class NameTexts {
 public:
  static constexpr int kNumberBits = 28;
  // Never destroyed: objects may outlive the runtime's static data at exit.
  static NameTexts& Get() {
    static NameTexts* const texts = new NameTexts;
    return *texts;
  }
  // Takes the text; std::bad_alloc or VQ_Error where it cannot, the text
  // then still the caller's.
  std::uint32_t Add(char* text) {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Free.empty()) AddPage();
    const std::uint32_t number = m_Free.back();
    m_Free.pop_back();
    Entry(number) = text;
    return number;
  }
  void Remove(std::uint32_t number) noexcept {
    std::lock_guard<std::mutex> hold(m_Lock);
    delete[] Entry(number);
    Entry(number) = nullptr;
    m_Free.push_back(number);  // never grows: room for every number was made with its page
  }
  const char* At(std::uint32_t number) const {
    return m_Pages[number >> kPageBits].load(std::memory_order_acquire)[number & (kPageEntries - 1)];
  }

 private:
  static constexpr int kPageBits = 14;
  static constexpr std::uint32_t kPageEntries = 1u << kPageBits;
  static constexpr size_t kPages = size_t{1} << (kNumberBits - kPageBits);
  char*& Entry(std::uint32_t number) { return m_Pages[number >> kPageBits].load(std::memory_order_relaxed)[number & (kPageEntries - 1)]; }
  void AddPage() {
    if (m_PagesUsed == kPages) Raise("the runtime has no room for the name of another object");
    m_Free.reserve((m_PagesUsed + 1) * kPageEntries);
    auto* page = static_cast<char**>(std::calloc(kPageEntries, sizeof(char*)));
    if (page == nullptr) throw std::bad_alloc();
    m_Pages[m_PagesUsed].store(page, std::memory_order_release);
    const auto first = static_cast<std::uint32_t>(m_PagesUsed++ << kPageBits);
    for (std::uint32_t k = kPageEntries; k-- > 0;) m_Free.push_back(first + k);
  }

  std::mutex m_Lock;
  std::vector<std::uint32_t> m_Free;
  size_t m_PagesUsed = 0;
  std::atomic<char**> m_Pages[kPages] = {};
};

// Bits per index where `count` indices share 28 bits in place: the first
// layout they fit, whose number goes before them.
constexpr int kIndexPayloadBits = 28;
constexpr int kIndexLayouts[4][4][3] = {
    {},
    {{30}},
    {{14, 14}, {20, 8}, {8, 20}, {24, 4}},
    {{10, 9, 9}, {14, 7, 7}, {7, 14, 7}, {7, 7, 14}},
};
}  // namespace

void CompactName::Release() {
  if (IsText()) NameTexts::Get().Remove(m_Bits & kTextNumber);
  m_Bits = 0;
}

void CompactName::Assign(const char* text) {
  const size_t length = std::strlen(text);
  // Taken before the old one goes: the text may be this name's own.
  std::uint32_t bits = 0;
  if (length > kInPlaceLength) {
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    try {
      bits = kTextTag | NameTexts::Get().Add(copy);
    } catch (...) {
      delete[] copy;
      throw;
    }
  } else if (length > 0) {
    // The bytes in memory order, ended by a zero byte, the tag in the last:
    // a little-endian word keeps the text readable where it lies.
    unsigned char bytes[sizeof bits] = {};
    std::memcpy(bytes, text, length);
    std::memcpy(&bits, bytes, sizeof bits);
    bits |= kInPlaceTag;
  }
  Release();
  m_Bits = bits;
}

bool CompactName::AssignIndices(const int* indices, int count) {
  if (count < 1 || count > 3) return false;
  for (int i = 0; i < count; ++i)
    if (indices[i] < 0) return false;
  const int layouts = count == 1 ? 1 : 4;
  for (int layout = 0; layout < layouts; ++layout) {
    const int* bits = kIndexLayouts[count][layout];
    std::uint32_t packed = 0;
    int shift = 0;
    bool fits = true;
    for (int i = 0; i < count && fits; ++i) {
      fits = static_cast<unsigned>(indices[i]) < (1u << bits[i]);
      packed |= static_cast<std::uint32_t>(indices[i]) << shift;
      shift += bits[i];
    }
    if (!fits) continue;
    if (count > 1) packed |= static_cast<std::uint32_t>(layout) << kIndexPayloadBits;
    Release();
    m_Bits = (static_cast<std::uint32_t>(count) << kIndexCountShift) | packed;
    return true;
  }
  return false;
}

const char* CompactName::c_str() const {
  const int count = IndexCount();
  if (count == 0) return IsText() ? NameTexts::Get().At(m_Bits & kTextNumber) : reinterpret_cast<const char*>(&m_Bits);
  // Enough buffers for the names one message or path takes.
  constexpr int kBuffers = 16;
  thread_local char buffers[kBuffers][40];
  thread_local unsigned next = 0;
  char* out = buffers[next++ % kBuffers];
  const int* bits = kIndexLayouts[count][count == 1 ? 0 : (m_Bits >> kIndexPayloadBits) & 3];
  char* p = out;
  *p++ = '(';
  int shift = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t value = (m_Bits >> shift) & ((1u << bits[i]) - 1);
    shift += bits[i];
    if (i > 0) *p++ = ',';
    p = std::to_chars(p, out + sizeof buffers[0] - 2, value).ptr;
  }
  *p++ = ')';
  *p = '\0';
  return out;
}

}  // namespace vq_rt

VQ_PtrVectorObject::VQ_PtrVectorObject() = default;
VQ_PtrVectorObject::VQ_PtrVectorObject(const VQ_PtrVectorObject&) : m_RefCount(0) {}
VQ_PtrVectorObject& VQ_PtrVectorObject::operator=(const VQ_PtrVectorObject&) { return *this; }
VQ_PtrVectorObject::~VQ_PtrVectorObject() = default;

unsigned long VQ_PtrVectorObject::AddRef() {
  if (m_RefCount == UINT32_MAX) vq_rt::Raise("an object holds as many references as it can count");
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::AddRef))
    vq_rt::RecordCall(vq_rt::EventKind::AddRef, this).Numbers(static_cast<long long>(m_RefCount + 1));
  return ++m_RefCount;
}

unsigned long VQ_PtrVectorObject::Release() {
  if (m_RefCount == 0) vq_rt::Raise("Release of an object that holds no reference");
  unsigned long left = --m_RefCount;
  if (left == 0) delete this;
  return left;
}

void* VQ_PtrVectorObject::operator new(std::size_t bytes) {
  if (void* block = vq_rt::AllocateObject(bytes)) return block;
  throw std::bad_alloc();
}
void* VQ_PtrVectorObject::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return vq_rt::AllocateObject(bytes);
}
void VQ_PtrVectorObject::operator delete(void* block) noexcept { MyFree(block); }
void VQ_PtrVectorObject::operator delete(void* block, const std::nothrow_t&) noexcept { MyFree(block); }

VQ_Update::VQ_Update() = default;
VQ_Update::VQ_Update(const VQ_Update& other) = default;
VQ_Update& VQ_Update::operator=(const VQ_Update& other) = default;
VQ_Update::~VQ_Update() = default;

// ---------------------------------------------------------------------------

namespace {
// Whether a property path can name a property of this name: a path's steps
// end at '.', '(' and ')', and lose the blanks and tabs around them.
bool ReachableName(std::string_view name) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // --set takes a path to the first '=' outside an index.
  return name.find_first_of(".()=") == std::string_view::npos && !blank(name.front()) && !blank(name.back());
}
}  // namespace

// Never destroyed: objects may outlive the runtime's static data at exit.
struct VQ_Containable::RareTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::unique_ptr<Rare>> entries;  // by the address hidden
  static RareTable& Get() {
    static RareTable* table = new RareTable;
    return *table;
  }
  static std::uintptr_t Key(const VQ_Containable* object) { return Hidden<const VQ_Containable>::Hide(object); }
  static void Drop(const VQ_Containable* object) {
    std::unique_ptr<Rare> gone;
    RareTable& table = Get();
    std::lock_guard<std::mutex> hold(table.lock);
    auto found = table.entries.find(Key(object));
    if (found == table.entries.end()) return;
    gone = std::move(found->second);
    table.entries.erase(found);
  }
};

VQ_Containable::VQ_Containable() = default;
VQ_Containable::VQ_Containable(const VQ_Containable& other) : VQ_Update(other) {
  m_ParentAndFields |= other.m_ParentAndFields & kKindMask;
}
VQ_Containable& VQ_Containable::operator=(const VQ_Containable& other) {
  VQ_Update::operator=(other);
  m_ParentAndFields = (m_ParentAndFields & ~kKindMask) | (other.m_ParentAndFields & kKindMask);
  return *this;
}

VQ_Containable::~VQ_Containable() {
  // A property registered with an owner is the owner's member; the owner is
  // still alive (only its members are going).
  if (GetRole() == Role::Property && Parent() != nullptr) static_cast<VQ_Container*>(Parent())->RemoveProperty(this);
  if (Bit(kRareBit)) RareTable::Drop(this);
}

void VQ_Containable::RegisterIn(VQ_Container* owner, const char* name, const char* description, int direction,
                                bool flag, VQ_RegistrationForm form) {
  if (owner == nullptr) vq_rt::Raise("property \"%s\" registered without an owner", name ? name : "(null)");
  if (name == nullptr || *name == '\0') vq_rt::Raise("%s: a property needs a name", owner->DisplayName().c_str());
  if (!ReachableName(name))
    vq_rt::Raise("%s: a property named \"%s\" cannot be reached by a path; a property's name holds no '.', '(', ')' or "
                 "'=' and neither begins nor ends with a blank",
                 owner->DisplayName().c_str(), vq_rt::UserText(name).c_str());
  if (GetRole() == Role::Property)
    vq_rt::Raise("%s: the member %s is registered again as \"%s\"", owner->DisplayName().c_str(),
                 DisplayName().c_str(), vq_rt::UserText(name).c_str());
  if (owner->FindProperty(name) != nullptr)
    vq_rt::Raise("%s: a property named \"%s\" is already registered", owner->DisplayName().c_str(), name);
  m_Name.Assign(name);
  if (description != nullptr) RareFields().description = std::make_unique<std::string>(description);
  else if (Bit(kRareBit)) RareFields().description.reset();
  if (direction != 0 || Bit(kRareBit)) RareFields().direction = direction;
  SetBit(kFlagBit, flag);
  SetFieldAt(kFormShift, 2, static_cast<unsigned>(form));
  SetRole(Role::Property);
  SetParent(owner);
  owner->AppendProperty(this);
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::AddProperty)) {
    vq_rt::RecordCall call(vq_rt::EventKind::AddProperty, owner);
    call.Object(this).Name(name).Numbers(direction, flag ? 1 : 0, static_cast<long long>(form), owner->PropertyCount());
    if (description != nullptr) call.Text(description);
  }
}

void VQ_Containable::SetDirection(int direction) {
  if (direction != 0 || Bit(kRareBit)) RareFields().direction = direction;
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::SetDirection)) vq_rt::RecordCall(vq_rt::EventKind::SetDirection, this).Name(m_Name.c_str()).Numbers(direction);
}

void VQ_Containable::UnsetIsToBeExported() {
  SetBit(kExportBit, false);
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::UnsetIsToBeExported)) vq_rt::RecordCall(vq_rt::EventKind::UnsetIsToBeExported, this).Name(m_Name.c_str());
}

void VQ_Containable::HostPortType(int type) {
  if (type != 0 || Bit(kRareBit)) RareFields().hostPortType = type;
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::HostPortType)) vq_rt::RecordCall(vq_rt::EventKind::HostPortType, this).Name(m_Name.c_str()).Numbers(type);
}

std::string VQ_Containable::DisplayName() const {
  // A free object is named after its reference, where it has one, and that
  // one after its own: the names climb from one free object to the next.
  // Where they come round (Brent's walk over the free objects tells, once
  // for the whole name), the name stops at the first.
  vq_rt::PathSteps steps;
  const VQ_Containable* const first = steps.Climb(this);
  const size_t firstSteps = steps.Size();
  const VQ_Containable* top = first;
  vq_rt::RoundWatch watch(first);
  bool after = false;  // named after a reference
  for (const VQ_Containable* reference = nullptr;
       top->GetRole() == Role::Free && (reference = top->NamedAfter()) != nullptr;) {
    top = steps.Climb(reference);
    if (watch.Closes(top)) {
      top = first;
      steps.Truncate(firstSteps);
      after = false;
      break;
    }
    after = true;
  }
  std::string path;
  // An element that left keeps the path it had where no holder names it;
  // below a reference, an instance adds nothing of its own.
  if (const char* left = top->LeftArrayName(); left != nullptr && *left != '\0') {
    path = left;
  } else if (!after) {
    auto* container = dynamic_cast<const VQ_Container*>(top);
    path = container != nullptr ? vq_rt::SignatureName(container->VQ_DefaultDESCRIPTION())
           : top->m_Name.empty() ? "(unnamed)"
                                 : top->m_Name.c_str();
  }
  steps.Append(path, !path.empty());
  return path;
}

// ---------------------------------------------------------------------------

void vq_rt::PathSteps::Push(const VQ_Containable* step) {
  if (m_Size < kInPlace) m_InPlace[m_Size] = step;
  else m_More.push_back(step);
  ++m_Size;
}

void vq_rt::PathSteps::Truncate(size_t size) {
  if (size >= m_Size) return;
  m_Size = size;
  m_More.resize(size > kInPlace ? size - kInPlace : 0);
}

const VQ_Containable* vq_rt::PathSteps::Climb(const VQ_Containable* object) {
  RoundWatch watch(object);
  while (true) {
    const VQ_Containable::Role role = object->GetRole();
    const VQ_Containable* owner = object->Parent();
    if (role == VQ_Containable::Role::Free || owner == nullptr) return object;
    if (role != VQ_Containable::Role::Linked) Push(object);
    object = owner;
    if (watch.Closes(object)) return object;
  }
}

void vq_rt::PathSteps::Append(std::string& out, bool above) const {
  const size_t start = out.size();
  for (size_t k = m_Size; k-- > 0;) {
    const VQ_Containable& step = *At(k);
    if (step.GetRole() != VQ_Containable::Role::Element && (above || out.size() != start)) out += '.';
    out += step.Name();
  }
}

namespace {
// What a name is made after: an object's owner, or the reference a free
// object is named after.
const VQ_Containable* NamedBy(const VQ_Containable* object) {
  return object->Parent() != nullptr ? object->Parent() : object->NamedAfter();
}
// Whether the names from `start` up reach `stop` or go round elsewhere;
// objects change their place after they are named (an element that leaves
// its array is named after its holder), so a loop can close at any time.
bool NamesGoRound(const VQ_Containable* start, const VQ_Containable* stop) {
  // Two walks, one twice as fast: they meet where the names go round.
  const VQ_Containable* slow = start;
  for (const VQ_Containable* fast = start; fast != nullptr;) {
    if (fast == stop) return true;
    fast = NamedBy(fast);
    if (fast == nullptr) return false;
    if (fast == stop) return true;
    fast = NamedBy(fast);
    slow = NamedBy(slow);
    if (fast != nullptr && fast == slow) return true;
  }
  return false;
}

// Counts the changes that take a step some leap passes over out of the
// names: a name taken back or replaced, an owner left or changed, of an
// object marked as leaped over (kLeapedOverBit). A change elsewhere leaves
// every leap as it was. A free object that takes its first name, or its
// first owner, only adds a step above where its names ended, so every end
// found before still lies above what it was found for.
std::atomic<std::uint64_t> g_NamesChanged{1};
void NamesChanged() { g_NamesChanged.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

void VQ_Containable::StepChanged() {
  if (Bit(kLeapedOverBit)) NamesChanged();
  // Its own leap went up the step it had; kept while it has an owner, the
  // leap would be taken again once it has none.
  if (Bit(kNamedBit))
    if (Rare* rare = LookUpRare(); rare != nullptr && rare->naming != nullptr) rare->naming->generation = 0;
}

const VQ_Containable* VQ_Containable::NamesEnd(const VQ_Containable* object, bool leapFromHere) {
  const std::uint64_t now = g_NamesChanged.load(std::memory_order_relaxed);
  // One step up: the owner, else the reference a free object is named
  // after, or the end a walk found from it since the last change.
  const auto up = [now](const VQ_Containable* at, Rare::Naming*& naming) -> const VQ_Containable* {
    naming = nullptr;
    if (at->Parent() != nullptr) return at->Parent();
    if (!at->Bit(kNamedBit)) return nullptr;
    Rare* rare = at->LookUpRare();
    if (rare == nullptr || rare->naming == nullptr) return nullptr;
    naming = rare->naming.get();
    return naming->generation == now ? naming->end : naming->after;
  };
  Rare::Naming* naming = nullptr;
  vq_rt::RoundWatch watch(object);
  const VQ_Containable* end = object;
  for (const VQ_Containable* next; (next = up(end, naming)) != nullptr; end = next)
    if (watch.Closes(next)) return nullptr;
  // Each free object on the way leaps there from now on: a chain named from
  // its first link is walked once, not once for each link. Each step a leap
  // kept below passes over is marked, so that its change, and only such a
  // change, makes the leaps stale; what a leap skips was marked when it was
  // kept.
  bool leapedOver = leapFromHere;
  for (const VQ_Containable* at = object; at != end;) {
    const VQ_Containable* next = up(at, naming);
    if (leapedOver && !at->Bit(kLeapedOverBit)) const_cast<VQ_Containable*>(at)->SetBit(kLeapedOverBit, true);
    if (naming != nullptr) {
      naming->end = end;
      naming->generation = now;
      leapedOver = true;
    }
    at = next;
  }
  return end;
}

// A reference below this instance cannot name it: the names would go round.
void VQ_Containable::NameAfter(const VQ_Containable* reference) {
  if (reference == nullptr) {
    if (!Bit(kNamedBit)) return;
    Rare* rare = LookUpRare();
    if (rare != nullptr) rare->naming.reset();
    SetBit(kNamedBit, false);
    if (Bit(kLeapedOverBit)) NamesChanged();
    // An entry made for the name alone goes with it.
    if (rare != nullptr && rare->Empty()) {
      RareTable::Drop(this);
      SetBit(kRareBit, false);
    }
    return;
  }
  // The names from the reference can reach this instance only where they
  // end where its own do; only then are they walked step by step. Without
  // an owner, this instance leaps where the reference's names end.
  const VQ_Containable* const end = NamesEnd(reference, Parent() == nullptr);
  if ((end == nullptr || end == NamesEnd(this)) && NamesGoRound(reference, this)) return;
  // What it takes is made before anything changes: where memory runs out,
  // the instance is left as it was and no entry is left behind.
  std::unique_ptr<Rare::Naming> made;
  if (const Rare* rare = RareIfAny(); rare == nullptr || rare->naming == nullptr)
    made = std::make_unique<Rare::Naming>();
  Rare* rare = &RareFields();
  if (made != nullptr) rare->naming = std::move(made);
  else if (rare->naming->after != reference && Bit(kLeapedOverBit)) NamesChanged();
  rare->naming->after = reference;
  SetBit(kNamedBit, true);
  // Without an owner its names now end where the reference's do, which
  // this instance is no step of.
  if (Parent() == nullptr) {
    rare->naming->end = end;
    rare->naming->generation = g_NamesChanged.load(std::memory_order_relaxed);
  }
}

VQ_Containable::Rare* VQ_Containable::LookUpRare() const {
  RareTable& table = RareTable::Get();
  std::lock_guard<std::mutex> hold(table.lock);
  auto found = table.entries.find(RareTable::Key(this));
  return found != table.entries.end() ? found->second.get() : nullptr;
}

// Where memory runs out, no entry is left behind.
VQ_Containable::Rare& VQ_Containable::RareFields() {
  RareTable& table = RareTable::Get();
  std::lock_guard<std::mutex> hold(table.lock);
  const std::uintptr_t key = RareTable::Key(this);
  auto found = table.entries.find(key);
  if (found == table.entries.end()) found = table.entries.emplace(key, std::make_unique<Rare>()).first;
  SetBit(kRareBit, true);
  return *found->second;
}

void VQ_Containable::AttachAsElement(VQ_Containable* array, const char* indexText) {
  m_Name.Assign(indexText ? indexText : "");
  SetRole(Role::Element);
  SetParent(array);
}

// A grid attaches an element per node: all of it inline.
[[gnu::flatten]] bool VQ_Containable::AttachAsElement(VQ_Containable* array, const int* indices, int count) {
  if (!m_Name.AssignIndices(indices, count)) return false;
  SetRole(Role::Element);
  SetParent(array);
  return true;
}

void VQ_Containable::AttachAsLinked(VQ_Containable* member) {
  SetRole(Role::Linked);
  SetParent(member);
}

void VQ_Containable::AttachAsPart(VQ_Containable* owner, const char* name) {
  m_Name.Assign(name ? name : "");
  SetRole(Role::Part);
  SetParent(owner);
}

void VQ_Containable::Detach() {
  if (GetRole() != Role::Free) {
    SetRole(Role::Free);
    SetParent(nullptr);
  }
}

void VQ_Containable::LeaveArray(const char* name, const char* why, bool never) noexcept {
  Detach();
  SetBit(kLeftBit, true);
  if (name == nullptr || *name == '\0') return;
  // Without the memory for the text a holder is told less, nothing else.
  try {
    RareFields().left = std::make_unique<Rare::Left>(Rare::Left{name, why != nullptr ? why : "", never});
  } catch (const std::bad_alloc&) {
  }
}

namespace {
// An object in the element that left, `left`, by the path it had, and why.
std::string NoLongerPartOfTheModel(const VQ_Containable& object, const VQ_Containable& left) {
  const char* name = left.LeftArrayName();
  if (name == nullptr || *name == '\0') return "an element that is no longer part of the model";
  std::string text = name;
  vq_rt::PathSteps below;
  below.Climb(&object);  // up to `left`, the top of its owners
  below.Append(text, true);
  text += left.NeverPartOfTheModel() ? ", which was never part of the model" : ", which is no longer part of the model";
  if (const char* why = left.LeftArrayReason(); why != nullptr && *why != '\0') text += std::string(": ") + why;
  return text;
}
}  // namespace

void vq_rt::NoLongerPartOfTheModel(const VQ_Containable& reached, char* out, size_t size) {
  if (size == 0) return;
  const VQ_Containable* left = reached.LeftElementAbove();
  const std::string text = left != nullptr ? ::NoLongerPartOfTheModel(reached, *left) : reached.DisplayName();
  std::snprintf(out, size, "%s", text.c_str());
}

void vq_rt::RefuseReachingLeft(const VQ_Containable& holder, const VQ_Containable* reached) {
  if (const VQ_Containable* left = reached != nullptr ? reached->LeftElementAbove() : nullptr)
    Raise("%s refers to %s", holder.DisplayName().c_str(), ::NoLongerPartOfTheModel(*reached, *left).c_str());
  // The holder itself lies in what left, and let go of what it held then.
  if (const VQ_Containable* left = holder.LeftElementAbove())
    Raise("%s is part of %s", holder.DisplayName().c_str(), ::NoLongerPartOfTheModel(*left, *left).c_str());
  Raise("%s refers to an element that is no longer part of the model", holder.DisplayName().c_str());
}

void VQ_Containable::SetParent(VQ_Containable* parent) {
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(parent));
  if ((address & ~kAddressMask) != 0) vq_rt::Raise("an object lies beyond the addresses the runtime keeps");
  // The names that went up through the owner it leaves, or the reference it
  // is named after, go elsewhere now: one test of the word for both.
  if ((m_ParentAndFields & (kAddressMask | std::uint64_t{1} << kNamedBit)) != 0 && parent != Parent()) [[unlikely]]
    StepChanged();
  m_ParentAndFields = (m_ParentAndFields & ~kAddressMask) | address;
}

// ---------------------------------------------------------------------------

VQ_VarParamProp::VQ_VarParamProp() = default;
VQ_VarParamProp::VQ_VarParamProp(const VQ_VarParamProp& other) : VQ_Containable(other) {}
VQ_VarParamProp& VQ_VarParamProp::operator=(const VQ_VarParamProp& other) {
  VQ_Containable::operator=(other);
  return *this;
}

VQ_VarParamProp::~VQ_VarParamProp() {
  if (Rare* rare = RareIfAny()) {
    std::vector<Hidden<VQ_VarParamProp>> dependents;
    dependents.swap(rare->dependents);
    for (VQ_VarParamProp* dependent : dependents) dependent->DependencyGone(this);
  }
}

VQ_AssignStatus VQ_VarParamProp::Assign(VQ_Value*) {
  vq_rt::Raise("%s holds no value that can be assigned", DisplayName().c_str());
}

int VQ_VarParamProp::Integer() const { vq_rt::Raise("%s has no integer value", DisplayName().c_str()); }
double VQ_VarParamProp::Real() const { vq_rt::Raise("%s has no real value", DisplayName().c_str()); }
const char* VQ_VarParamProp::String() const { vq_rt::Raise("%s has no string value", DisplayName().c_str()); }

void VQ_VarParamProp::AddDependent(VQ_VarParamProp* dependent) {
  if (dependent == nullptr) return;
  std::vector<Hidden<VQ_VarParamProp>>& dependents = RareFields().dependents;
  if (std::find(dependents.begin(), dependents.end(), dependent) == dependents.end()) dependents.push_back(dependent);
}

void VQ_VarParamProp::RemoveDependent(VQ_VarParamProp* dependent) {
  Rare* rare = RareIfAny();
  if (rare == nullptr) return;
  rare->dependents.erase(std::remove(rare->dependents.begin(), rare->dependents.end(), dependent),
                         rare->dependents.end());
}

void VQ_VarParamProp::DependencyGone(VQ_VarParamProp*) {}

VQ_Type::VQ_Type() = default;
VQ_Type::VQ_Type(const VQ_Type& other) : VQ_VarParamProp(other) {}
VQ_Type& VQ_Type::operator=(const VQ_Type& other) {
  VQ_VarParamProp::operator=(other);
  return *this;
}
VQ_Type::~VQ_Type() = default;

VQ_Type* VQ_Type::AddProperty(VQ_Container* owner, const char* name, const char* description, int direction,
                              bool flag) {
  RegisterIn(owner, name, description, direction, flag, VQ_RegistrationForm::Plain);
  return this;
}
