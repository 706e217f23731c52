/*
 * Implements parameters, sets and variables, which hold their value in layers, and the assignment
 * transaction that can undo assignments. A value passes through Coerce (conversion to the
 * parameter's kind) and Validate (the bounds and valid set read by InitializeSystemAttributes)
 * before StoreLayer keeps it. GetValue reads the highest layer present, with a user's value first.
 * While a VQ_AssignmentTransaction is open, one shared log records the old assigned values, the
 * elements arrays and replaceable members made, and the arrays that changed shape. When the
 * outermost transaction ends, either its Commit keeps all of that, or everything logged is put
 * back and the elements made are removed.
 */
#include "vq_params.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "vq_chunks.h"
#include "vq_error.h"
#include "vq_format.h"
#include "vq_level_defaults.h"
#include "vq_links.h"
#include "vq_matrix.h"
#include "vq_recorder.h"

namespace vq_rt {

// What InitializeSystemAttributes read from the default hooks.
struct ParamAttributes {
  // Names compare without regard to case, so "lower" finds LOWER; Set keeps each name at most
  // once, in its first spelling.
  std::vector<std::pair<std::string, XUValue>> entries;

  // Linear search; null where no entry has the name.
  const XUValue* Find(const char* name) const {
    for (const auto& entry : entries)
      if (XUValue::CompareCI(entry.first.c_str(), name) == 0) return &entry.second;
    return nullptr;
  }
  // Replaces the value of a name already present, or appends a new entry.
  void Set(const char* name, const XUValue& value) {
    for (auto& entry : entries)
      if (XUValue::CompareCI(entry.first.c_str(), name) == 0) {
        entry.second = value;
        return;
      }
    entries.emplace_back(name, value);
  }
};

}  // namespace vq_rt

// A variable on the runtime heap whose address is not a whole unit of
// columns takes a column of its own from a table: the grid's elements, by
// the million, must not.
static_assert(sizeof(VQ_REALVARIABLE) % (1 << vq_rt::SlabArena::kColumnUnitBits) == 0 &&
                  sizeof(VQ_PARTIALDERIVATIVE) % (1 << vq_rt::SlabArena::kColumnUnitBits) == 0,
              "array elements start at a unit of columns");

namespace {

// The article and noun Coerce's refusal puts after "is not", as in "is not a real number".
const char* KindName(unsigned short type) {
  switch (type) {
    case XUValue::kInteger: return "an integer";
    case XUValue::kReal: return "a real number";
    case XUValue::kString: return "a string";
    case XUValue::kLogical: return "a logical";
    case XUValue::kIntSet: return "an integer set";
    case XUValue::kStrSet: return "a string set";
    default: return "a value";
  }
}

// Validate compares integers and reals alike, as reals.
bool IsNumeric(const XUValue& v) { return v.Type() == XUValue::kInteger || v.Type() == XUValue::kReal; }

}  // namespace

namespace {

// The values the outermost open transaction will put back. Most parameters
// had no value before (a grid's assignments make them), so the values that
// were there are kept apart and an entry stays small.
struct Saved {
  // Its TransactionMark is set while this entry is in the log, so a parameter is logged at most
  // once per transaction; its destructor erases the entry.
  VQ_VarParam* param;
  // Without an assigned layer, a rollback erases that layer instead of restoring a value.
  bool had;
  uint32_t value;  // in TransactionLog::values, when it had one
};
// A grid's assignments log an entry per node: large logs go on huge pages,
// and a log below one takes its pages at once.
template <class T>
using LogOf = std::vector<T, vq_rt::ScatteredAllocator<T, vq_rt::Pages::AtOnce>>;
// Elements an array made one after the other in neighbouring slots, up or
// down, or (without an array) the default instance a replaceable member
// made. A grid's assignments make an element per node in slot order, so
// they log a pointer per node and a run now and then.
struct MadeRun {
  // Null for a replaceable member's run: that run has `member` set and a firstSlot of -1.
  VQ_Matrix* array;
  VQ_VirtualBase* member;
  int firstSlot;
  int step;  // from one element's slot to the next: 1 or -1
  uint32_t firstElement;  // in TransactionLog::madeElements; the run ends where the next begins

  // E.g. firstSlot 5, step -1, firstElement 10: element 12 was made in slot 5 + (-1)(12 - 10) = 3.
  int SlotOf(size_t element) const { return firstSlot + step * static_cast<int>(element - firstElement); }
};
// One log, reached through Log(), serves every transaction; only the outermost one's end acts on
// it.
struct TransactionLog {
  // Open transactions, nested ones included.
  int depth = 0;
  bool committed = false;  // the outermost one
  LogOf<Saved> saved;
  LogOf<XUValue> values;
  // In the order made: a run's elements lie from its firstElement up to the next run's
  // firstElement.
  LogOf<MadeRun> madeRuns;
  // In chunks: a grid's pointer per node is never copied to grow the log,
  // nor written into small pages that fault one by one.
  vq_rt::ItemChunks<VQ_Type*> madeElements;
  // Arrays whose block changed shape, each once, with the shape it had.
  struct Reshaped {
    VQ_Matrix* array;
    VQ_Matrix::Shape shape;
  };
  // Reshaping searches from the back, where the latest entry is.
  std::vector<Reshaped> reshaped;
  // Forget moves the last entry over a removed one, and the vector moves entries when it grows;
  // neither may fail halfway.
  static_assert(std::is_nothrow_move_constructible_v<Reshaped> && std::is_nothrow_move_assignable_v<Reshaped>,
                "a shape moves without allocating");

  // Runs at firstElement 0 and 4 over 7 elements: run 0 ends at 4, run 1 at 7.
  size_t RunEnd(size_t run) const {
    return run + 1 < madeRuns.size() ? madeRuns[run + 1].firstElement : madeElements.Size();
  }
  // Drops the runs `gone` picks, and their elements.
  template <class Gone>
  void DropRuns(Gone gone) {
    // Compacts both arrays in place and keeps their order: dropping run B from A[0,2) B[2,5)
    // C[5,6) leaves A[0,2) C[2,3).
    size_t keptRuns = 0, keptElements = 0;
    for (size_t run = 0; run < madeRuns.size(); ++run) {
      const size_t end = RunEnd(run);
      MadeRun kept = madeRuns[run];
      if (gone(kept)) continue;
      // The kept run's elements move down to just after the previous kept run's.
      kept.firstElement = static_cast<uint32_t>(keptElements);
      for (size_t e = madeRuns[run].firstElement; e < end; ++e) madeElements.Set(keptElements++, madeElements.At(e));
      madeRuns[keptRuns++] = kept;
    }
    madeRuns.resize(keptRuns);
    madeElements.Truncate(keptElements);
  }
};
// Made on first use; every transaction shares it.
TransactionLog& Log() {
  static TransactionLog log;
  return log;
}

}  // namespace

// Outermost only when no other transaction was open, i.e. the depth was 0 before this increment.
VQ_AssignmentTransaction::VQ_AssignmentTransaction() : m_Outermost(Log().depth++ == 0) {}

// Only the outermost transaction's end acts: it keeps everything on Commit, or otherwise undoes
// the whole log, inner transactions included.
VQ_AssignmentTransaction::~VQ_AssignmentTransaction() {
  TransactionLog& log = Log();
  --log.depth;
  // Whether an inner transaction committed or not, nothing is undone until the outermost one ends.
  if (!m_Outermost) return;
  log.committed = false;
  // The log moves into `ended`, leaving the shared log empty with a depth of 0. Calls made while
  // undoing therefore log nothing, and the destructors they run do not search the log.
  TransactionLog ended;
  ended.saved.swap(log.saved);
  ended.values.swap(log.values);
  ended.madeRuns.swap(log.madeRuns);
  std::swap(ended.madeElements, log.madeElements);
  ended.reshaped.swap(log.reshaped);
  // Every one of them lives: a parameter or array that goes takes itself
  // off the list.
  for (const Saved& entry : ended.saved) entry.param->SetTransactionMark(false);
  // The uncopied flag is cleared along with the mark, so a later transaction starts this array
  // afresh.
  for (const TransactionLog::Reshaped& entry : ended.reshaped) {
    entry.array->SetTransactionMark(false);
    entry.array->m_ShapeKeptUncopied = false;
  }
  // Committed: the logged values and elements are simply freed with `ended`.
  if (m_Committed) return;
  XUValue none;
  // Latest first. Each parameter appears once, so each gets back the assigned layer it had before
  // the transaction.
  for (auto it = ended.saved.rbegin(); it != ended.saved.rend(); ++it)
    it->param->RestoreAssigned(it->had, it->had ? ended.values[it->value] : none);
  // With the values, the defaults that outranked others are as they were:
  // before the elements go, so that none of those is among them.
  vq_rt::LevelRunState::EndTransaction(false);
  // The blocks first: an element made before its block grew is back in its
  // slot, one made after is in none. The grown blocks go with the log.
  for (TransactionLog::Reshaped& entry : ended.reshaped) entry.array->PutBackShape(entry.shape);
  // Latest first: an element made inside another goes before it does.
  for (size_t run = ended.madeRuns.size(); run-- > 0;) {
    // Runs and their elements are undone from the last made to the first.
    const MadeRun& made = ended.madeRuns[run];
    for (size_t e = ended.RunEnd(run); e-- > made.firstElement;) {
      VQ_Type* element = ended.madeElements.At(e);
      // A member's default is unlinked only while it is still the linked instance; a later link is
      // left in place.
      if (made.array != nullptr) made.array->RemoveElement(element, made.SlotOf(e));
      else if (made.member->LinkedIfAny() == element) made.member->Link(nullptr);
    }
  }
}

// An element made changes what a model lays as a value assigned does.
std::uint64_t vq_rt::AssignmentChanges() { return g_AssignmentChanges + Log().madeElements.Size(); }

// An inner transaction records only its own commit. The outermost also marks the log committed, so
// Open turns false, and it ends the level-default state, keeping it.
void VQ_AssignmentTransaction::Commit() {
  m_Committed = true;
  if (!m_Outermost) return;
  Log().committed = true;
  vq_rt::LevelRunState::EndTransaction(true);
}

// False both with no transaction and after the outermost has committed but not yet ended.
bool VQ_AssignmentTransaction::Open() { return Log().depth > 0 && !Log().committed; }

// Sorted by address, over every run of this array.
std::vector<const VQ_Type*> VQ_AssignmentTransaction::ElementsMadeIn(const VQ_Matrix& array) {
  const TransactionLog& log = Log();
  std::vector<const VQ_Type*> made;
  for (size_t run = 0; run < log.madeRuns.size(); ++run)
    if (log.madeRuns[run].array == &array)
      for (size_t e = log.madeRuns[run].firstElement; e < log.RunEnd(run); ++e) made.push_back(log.madeElements.At(e));
  std::sort(made.begin(), made.end());
  return made;
}

// Does nothing outside a transaction. An element that extends the last run of the same array only
// adds its pointer.
void VQ_AssignmentTransaction::Made(VQ_Matrix& array, VQ_Type& element, int slot) {
  TransactionLog& log = Log();
  if (log.depth == 0) return;
  const size_t count = log.madeElements.Size();
  MadeRun* last = log.madeRuns.empty() ? nullptr : &log.madeRuns.back();
  bool continues = last != nullptr && last->array == &array;
  // A run of one takes its direction from the second element: firstSlot 4 and slot 3 give step -1.
  if (continues && count - last->firstElement == 1 && (slot == last->firstSlot + 1 || slot == last->firstSlot - 1))
    last->step = slot - last->firstSlot;  // a run of one goes either way
  else if (continues)
    continues = static_cast<long long>(last->firstSlot) + static_cast<long long>(last->step) *
                                                           static_cast<long long>(count - last->firstElement) == slot;
  // A new run starts at this slot, with step 1 until a second element fixes its direction.
  if (!continues) log.madeRuns.push_back({&array, nullptr, slot, 1, static_cast<uint32_t>(count)});
  try {
    log.madeElements.Push(&element);
  } catch (...) {
    // Where the run was extended instead, it is left as it was, apart from a step it may have
    // taken while it had one element.
    if (!continues) log.madeRuns.pop_back();  // a run without its element
    throw;
  }
}

// Keeps an array's shape the first time it changes in a transaction; the mark makes later calls
// take the first branch.
void VQ_AssignmentTransaction::Reshaping(VQ_Matrix& array, bool atEnd) {
  TransactionLog& log = Log();
  if (log.depth == 0) return;
  // Already kept: any later reshape copies the slots into the kept shape, which a first reshape at
  // the end left uncopied.
  if (array.TransactionMark()) {
    // Grown at its end alone so far: its first slots are still the ones it had.
    for (auto it = log.reshaped.rbegin(); it != log.reshaped.rend(); ++it)
      if (it->array == &array) {
        array.CopySlots(it->shape);
        break;
      }
    array.m_ShapeKeptUncopied = false;
    return;
  }
  // Added first so the shape is built in place, and taken out again should keeping it throw, so no
  // entry is left half made.
  log.reshaped.push_back({&array, {}});
  try {
    VQ_Matrix::Shape& shape = log.reshaped.back().shape;
    array.KeepShape(shape);
    // Growing at the end leaves the first slots where they were, so copying them can wait for a
    // later reshape.
    if (!atEnd) array.CopySlots(shape);
  } catch (...) {
    log.reshaped.pop_back();
    throw;
  }
  array.m_ShapeKeptUncopied = atEnd;
  array.SetTransactionMark(true);
}

// The default instance just linked is logged as a run of one, so a rollback unlinks it.
void VQ_AssignmentTransaction::MadeDefault(VQ_VirtualBase& member) {
  TransactionLog& log = Log();
  if (log.depth == 0) return;
  log.madeRuns.push_back({nullptr, &member, -1, 1, static_cast<uint32_t>(log.madeElements.Size())});
  log.madeElements.Push(member.LinkedIfAny());
}

// For a member that goes: its runs must not be undone after it is gone.
void VQ_AssignmentTransaction::Forget(const VQ_VirtualBase& member) {
  Log().DropRuns([&](const MadeRun& run) { return run.member == &member; });
}

// For an array that goes: its runs and its kept shape leave the log, and its marks are cleared.
void VQ_AssignmentTransaction::Forget(const VQ_Matrix& array) {
  TransactionLog& log = Log();
  log.DropRuns([&](const MadeRun& run) { return run.array == &array; });
  auto& reshaped = log.reshaped;
  for (size_t i = 0; i < reshaped.size(); ++i)
    if (reshaped[i].array == &array) {
      reshaped[i].array->SetTransactionMark(false);
      reshaped[i].array->m_ShapeKeptUncopied = false;
      // Order among reshaped arrays does not matter, since each is listed once.
      if (i + 1 < reshaped.size()) reshaped[i] = std::move(reshaped.back());
      reshaped.pop_back();
      break;
    }
}

// Cannot fail: the rollback in the destructor calls it for every logged entry.
void VQ_VarParam::RestoreAssigned(bool had, XUValue& value) noexcept {
  if (had) RestoreLayer(kAssigned, value);
  else EraseLayer(kAssigned);
}

// Saves the assigned layer, the first time only, before an assignment replaces or erases it.
void VQ_VarParam::RememberAssigned() {
  TransactionLog& log = Log();
  // A grid's assignments make an element per node and assign it at once:
  // nothing to remember for the element just made, as the failed
  // transaction destroys it.
  if (log.depth == 0 || TransactionMark() || (!log.madeElements.Empty() && log.madeElements.Back() == this)) return;
  // `value` stays 0 when the parameter had no assigned layer; the rollback then does not read it.
  Saved entry{this, HasLayer(kAssigned), 0};
  if (entry.had) {
    XUValue value;
    ReadLayer(kAssigned, value);
    // The index the entry will use, taken before the push.
    entry.value = static_cast<uint32_t>(log.values.size());
    log.values.push_back(value);  // left unused should the entry fail
  }
  log.saved.push_back(entry);
  // Set last, so an entry that failed to be logged is tried again by the next assignment.
  SetTransactionMark(true);
}

VQ_VarParam::VQ_VarParam() = default;
// The attributes are owned through a raw pointer, so the copy gets its own table.
VQ_VarParam::VQ_VarParam(const VQ_VarParam& other) : VQ_Type(other) {
  if (const vq_rt::ParamAttributes* attributes = other.Attributes())
    RareFields().attributes = new vq_rt::ParamAttributes(*attributes);
}
// The base part is assigned first; on self-assignment the attributes are left alone.
VQ_VarParam& VQ_VarParam::operator=(const VQ_VarParam& other) {
  VQ_Type::operator=(other);
  if (this != &other) {
    DropAttributes();
    if (const vq_rt::ParamAttributes* attributes = other.Attributes())
      RareFields().attributes = new vq_rt::ParamAttributes(*attributes);
  }
  return *this;
}
// Deletes the table but keeps the Rare entry; a parameter without one has nothing to drop.
void VQ_VarParam::DropAttributes() {
  if (Rare* rare = RareIfAny()) {
    delete rare->attributes;
    rare->attributes = nullptr;
  }
}

// Takes the parameter out of the level state, the column table and the transaction log, so none of
// them keeps its address.
VQ_VarParam::~VQ_VarParam() {
  DropAttributes();
  if (LevelDefaultMark() || vq_rt::g_StampJournal) [[unlikely]]
    vq_rt::LevelRunState::Forget(*this);
  // A negative PooledColumn means the column came from the table, not from a pool.
  if (vq_rt::PooledColumn(this) < 0) vq_rt::ForgetColumn(this);
  // A parameter that goes away inside a transaction has nothing to restore.
  TransactionLog& log = Log();
  // The mark shows that the parameter is in `saved`.
  if (log.depth > 0 && TransactionMark()) {
    auto& saved = log.saved;
    for (size_t i = 0; i < saved.size();)
      if (saved[i].param == this) saved.erase(saved.begin() + static_cast<std::ptrdiff_t>(i));
      else ++i;
  }
}

// The base class gives no hooks: InitializeSystemAttributes skips a null one, and gives no
// attribute or type default for it.
VQ_Value* VQ_VarParam::VQ_DefaultVALUE() const { return nullptr; }
VQ_Value* VQ_VarParam::VQ_DefaultLOWER() const { return nullptr; }
VQ_Value* VQ_VarParam::VQ_DefaultUPPER() const { return nullptr; }
VQ_Value* VQ_VarParam::VQ_DefaultVALID() const { return nullptr; }
VQ_Value* VQ_VarParam::VQ_DefaultPHYSICALQUANTITY() const { return nullptr; }
VQ_Value* VQ_VarParam::VQ_DefaultBASEUOMNAME() const { return nullptr; }
VQ_Value* VQ_VarParam::VQ_DefaultUNITS() const { return nullptr; }
VQ_Value* VQ_VarParam::VQ_DefaultTAG() const { return nullptr; }

// Attributes first, then the type default from VALUE, which is converted to the parameter's kind
// but not validated.
void VQ_VarParam::InitializeSystemAttributes() {
  const std::pair<const char*, VQ_Value*> hooks[] = {
      {"LOWER", VQ_DefaultLOWER()},
      {"UPPER", VQ_DefaultUPPER()},
      {"VALID", VQ_DefaultVALID()},
      {"PHYSICALQUANTITY", VQ_DefaultPHYSICALQUANTITY()},
      {"BASEUOMNAME", VQ_DefaultBASEUOMNAME()},
      {"UNITS", VQ_DefaultUNITS()},
      {"TAG", VQ_DefaultTAG()},
  };
  for (const auto& hook : hooks) {
    if (hook.second == nullptr) continue;
    // Created only when some hook gives a value, so a parameter with no hooks gets no Rare entry
    // for this.
    vq_rt::ParamAttributes*& attributes = RareFields().attributes;
    if (attributes == nullptr) attributes = new vq_rt::ParamAttributes();
    attributes->Set(hook.first, hook.second->Value());
  }
  // Stored in the lowest layer, so an assigned or user value wins over it.
  if (VQ_Value* initial = VQ_DefaultVALUE()) {
    XUValue value;
    Coerce(initial->Value(), value);
    StoreLayer(kTypeDefault, value);
  }
}

// kNone: Coerce then refuses every value ("holds no value").
unsigned short VQ_VarParam::ValueType() const { return XUValue::kNone; }

// Searches from kUser down: the first layer present gives the value.
void VQ_VarParam::GetValue(XUValue& out) const {
  for (int layer = kUser; layer >= kTypeDefault; --layer) {
    if (HasLayer(static_cast<Layer>(layer))) {
      ReadLayer(static_cast<Layer>(layer), out);
      return;
    }
  }
  // No layer present: the type default layer gives the kind's empty value.
  ReadLayer(kTypeDefault, out);
}

bool VQ_VarParam::HasValueIn(Layer layer) const { return HasLayer(layer); }

// Checked like an assignment but not logged: a rollback leaves the user's value as it is.
void VQ_VarParam::SetUserValue(const XUValue& value) {
  XUValue converted;
  Coerce(value, converted);
  Validate(converted);
  StoreLayer(kUser, converted);
}

void VQ_VarParam::ClearUserValue() { EraseLayer(kUser); }

// Checked before the old value is saved, so a refused value leaves nothing in the log; saved
// before storing, so the old value is still there to keep.
void VQ_VarParam::StoreAssigned(const VQ_Value& value) {
  XUValue converted;
  Coerce(value.Value(), converted);
  Validate(converted);
  RememberAssigned();
  StoreLayer(kAssigned, converted);
}

// Counts only a change to the value read: an assignment hidden by a user's value, or one equal to
// the current value, counts nothing.
void VQ_VarParam::StoreAssignedCounting(const VQ_Value& value) {
  if (!vq_rt::g_CountingChanges) return StoreAssigned(value);
  XUValue before, after;
  GetValue(before);
  StoreAssigned(value);
  GetValue(after);
  if (!before.Equals(after)) ++vq_rt::g_AssignmentChanges;
}

// Erases the assigned layer, logging it first, unless the level-default state says to keep it.
void VQ_VarParam::ForgetAssigned() {
  if (!HasLayer(kAssigned)) return;
  if (LevelDefaultMark()) [[unlikely]] {
    // The level state keeps the default, so the layer stays.
    if (vq_rt::LevelRunState::Keeps(*this)) return;
    vq_rt::LevelRunState::Drop(*this);
  }
  RememberAssigned();
  // Under a user's value, erasing changes nothing that is read.
  if (vq_rt::g_CountingChanges && !HasLayer(kUser)) ++vq_rt::g_AssignmentChanges;
  EraseLayer(kAssigned);
}

// True for a user's value, or for a default the level state counts as given.
bool VQ_VarParam::HasGivenValue() const {
  return HasUserValue() || (LevelDefaultMark() && vq_rt::LevelRunState::Given(*this));
}

namespace {
// A default that a model's hook gives a member no Construct registered would
// be kept where nothing reads it.
[[gnu::cold, gnu::noinline]] void RefuseDefaultOfUnregistered(const VQ_VarParam& member, const VQ_Value& value) {
  const std::string hook = vq_rt::RunningHook();
  // Outside a hook's run there is nothing to refuse, and the assignment goes on.
  if (hook.empty()) return;
  // A value in the short form carries no statement's ordinal.
  const std::string statement = value.IsShortForm() ? "" : " (statement " + std::to_string(value.Ordinal()) + ")";
  vq_rt::Raise("%sAssignDefaults gives the default %s%s to a %s registered in no model, which nothing reads; %s",
               hook.c_str(), vq_rt::QuotedValue(value.Value()).c_str(), statement.c_str(),
               vq_rt::ClassName(typeid(member)).c_str(), vq_rt::kRegisterAdvice);
}
}  // namespace

// Returns OVERRIDDEN where a user's value or a level default keeps the assignment from showing,
// otherwise OK; a refused value raises.
VQ_AssignStatus VQ_VarParam::Assign(VQ_Value* value) {
  if (value == nullptr) vq_rt::Raise("%s: assignment of no value", DisplayName().c_str());
  // Raises only while a hook runs; otherwise the value is still stored.
  if (RegisteredNowhere()) [[unlikely]]
    RefuseDefaultOfUnregistered(*this, *value);
  // The level state decides and stores for itself; false means the assignment was kept back.
  if (LevelDefaultMark() || vq_rt::g_StampingStatement != nullptr) [[unlikely]] {
    // Kept back by a derived level's or a holder's default: as a user's
    // value keeps it.
    if (!vq_rt::LevelRunState::Assign(*this, *value)) return VQ_ASSIGN_OVERRIDDEN;
  } else {
    StoreAssigned(*value);
  }
  // Records the assigned layer as it now is, which may differ from `value` once Coerce has
  // converted it.
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::Assign)) {
    XUValue current;
    ReadLayer(kAssigned, current);
    vq_rt::RecordCall(vq_rt::EventKind::Assign, this)
        .Name(DisplayName())
        .Text(vq_rt::FormatValue(current))
        .Numbers(value->TagB(), value->TagA(), value->Ordinal());
  }
  // A value in the short form carries a flags word in place of the tags.
  if (vq_rt::Recorder::Enabled(vq_rt::EventKind::AssignFlags) && value->IsShortForm())
    vq_rt::RecordCall(vq_rt::EventKind::AssignFlags, this).Name(DisplayName()).Numbers(value->Flags());
  // The assignment is stored but hidden under the user's value.
  return HasLayer(kUser) ? VQ_ASSIGN_OVERRIDDEN : VQ_ASSIGN_OK;
}

// E.g. "X.P: 5 is refused" followed by Origin's text; `reason` replaces "is refused".
void VQ_VarParam::Refuse(const XUValue& value, const char* reason) const {
  vq_rt::Raise("%s: %s %s%s", DisplayName().c_str(), vq_rt::UserValue(value).c_str(), reason ? reason : "is refused",
               Origin().c_str());
}

// Wraps the real in a value so it is written out as the user would see it.
void VQ_VarParam::Refuse(double value, const char* reason) const {
  XUValue v;
  v.SetReal(value);
  Refuse(v, reason);
}

// Written out directly with %lld.
void VQ_VarParam::Refuse(long long value, const char* reason) const {
  vq_rt::Raise("%s: %lld %s%s", DisplayName().c_str(), value, reason ? reason : "is refused", Origin().c_str());
}

// Where a refused value that is not the user's comes from: a derived
// level's or a holder's default, whose hook is named. The refusal is noted,
// so that a run refused for a default of an earlier run may run again
// without it.
std::string VQ_VarParam::Origin() const {
  // Empty for a user's value, or where no level default is held. Otherwise the refusal is noted
  // before the hook is named.
  if (HasUserValue() || !LevelDefaultMark()) return std::string();
  vq_rt::LevelRunState::NoteRefusal(*this);
  return vq_rt::LevelRunState::Origin(*this);
}

// Null when the parameter has no attributes or none of that name; a case-insensitive lookup.
const XUValue* VQ_VarParam::Attribute(const char* name) const {
  const vq_rt::ParamAttributes* attributes = Attributes();
  return attributes ? attributes->Find(name) : nullptr;
}

// Each call takes a new column for this parameter from the runtime's table.
int VQ_VarParam::NewPatternId() { return vq_rt::NewColumn(this); }

// Converts `in` to ValueType's kind or raises. Only exact conversions pass: an integer to a real,
// a whole real to an integer, 0 or 1 to a logical, one item to a set.
void VQ_VarParam::Coerce(const XUValue& in, XUValue& out) const {
  unsigned short want = ValueType();
  unsigned short have = in.Type();
  auto refuse = [&]() {
    vq_rt::Raise("%s: %s is not %s", DisplayName().c_str(), vq_rt::UserValue(in).c_str(),
                 KindName(want));
  };
  switch (want) {
    case XUValue::kReal:
      if (!IsNumeric(in)) refuse();
      // NaN and infinities are refused even as reals.
      if (!std::isfinite(in.AsReal())) refuse();
      out.SetReal(in.AsReal());
      return;
    case XUValue::kInteger:
      if (have == XUValue::kInteger) {
        out = in;
        return;
      }
      if (have == XUValue::kReal) {
        double d = in.AsReal();
        // 3.0 becomes 3; 3.5 and 3e9 (outside int) are refused.
        if (std::isfinite(d) && d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0) {
          out.SetInteger(static_cast<int>(d));
          return;
        }
      }
      refuse();
      return;
    case XUValue::kString:
      if (have != XUValue::kString) refuse();
      out = in;
      return;
    case XUValue::kLogical:
      // An integer other than 0 or 1 is refused, not read as true.
      if (have == XUValue::kLogical || (have == XUValue::kInteger && (in.AsInteger() == 0 || in.AsInteger() == 1))) {
        out.SetLogical(in.AsLogical());
        return;
      }
      refuse();
      return;
    case XUValue::kIntSet:
      // An untyped set passes only when empty, taking this parameter's kind.
      if (have == XUValue::kIntSet || (have == XUValue::kSet && in.SetSize() == 0)) {
        out = VQ_IntSetValue(VQ_SetValue(in));
        return;
      }
      if (have == XUValue::kInteger) {
        // A single integer becomes a one-element set.
        out = VQ_IntSetValue(VQ_OneElement{}, in.AsInteger());
        return;
      }
      refuse();
      return;
    case XUValue::kStrSet:
      if (have == XUValue::kStrSet || (have == XUValue::kSet && in.SetSize() == 0)) {
        out = VQ_StrSetValue(VQ_SetValue(in));
        return;
      }
      // A single string becomes a one-element set.
      if (have == XUValue::kString) {
        VQ_StrSetValue set;
        set += in.AsString();
        out = set;
        return;
      }
      refuse();
      return;
    default:
      vq_rt::Raise("%s holds no value", DisplayName().c_str());
  }
}

// Checks against this parameter's attributes: numbers against LOWER and UPPER, strings against
// VALID. With no attributes, everything passes.
void VQ_VarParam::Validate(const XUValue& value) const {
  const vq_rt::ParamAttributes* attributes = Attributes();
  if (attributes == nullptr) return;
  std::string name = DisplayName();
  if (IsNumeric(value)) {
    const XUValue* lower = attributes->Find("LOWER");
    // A bound that is not numeric is ignored; LOWER 0 refuses -1 but lets 0 pass.
    if (lower && IsNumeric(*lower) && value.AsReal() < lower->AsReal())
      vq_rt::Raise("%s: %s is below the lower bound %s", name.c_str(), vq_rt::UserValue(value).c_str(),
                   vq_rt::FormatValue(*lower).c_str());
    const XUValue* upper = attributes->Find("UPPER");
    if (upper && IsNumeric(*upper) && value.AsReal() > upper->AsReal())
      vq_rt::Raise("%s: %s is above the upper bound %s", name.c_str(), vq_rt::UserValue(value).c_str(),
                   vq_rt::FormatValue(*upper).c_str());
  }
  const XUValue* valid = attributes->Find("VALID");
  // VALID applies only as a string set; integer sets are not checked against it, nor against the
  // bounds.
  if (valid && valid->Type() == XUValue::kStrSet) {
    auto check = [&](const char* element) {
      // Each string must pass `>=` against VALID, which the message reads as being one of its
      // values.
      if (!(*valid >= element))
        vq_rt::Raise("%s: \"%s\" is not one of the valid values %s", name.c_str(), vq_rt::UserText(element).c_str(),
                     vq_rt::FormatValue(*valid).c_str());
    };
    if (value.Type() == XUValue::kString) check(value.AsString());
    if (value.Type() == XUValue::kStrSet)
      for (int i = 0; i < value.SetSize(); ++i) check(value.StringAt(i));
  }
}

// The base holds no layers: a store raises, and every layer reads as absent and of no kind.
void VQ_VarParam::StoreLayer(Layer, const XUValue&) { vq_rt::Raise("%s holds no value", DisplayName().c_str()); }
void VQ_VarParam::EraseLayer(Layer) {}
bool VQ_VarParam::HasLayer(Layer) const { return false; }
void VQ_VarParam::ReadLayer(Layer, XUValue& out) const { out.ResetType(XUValue::kNone); }
// Scalars are stored in place.
void VQ_VarParam::RestoreLayer(Layer layer, XUValue& saved) noexcept { StoreLayer(layer, saved); }

// ---------------------------------------------------------------------------
// Scalar parameters.

namespace {
// Overloads that pick the setter or getter for T, so the template below serves double, int and
// bool alike.
void Put(double value, XUValue& out) { out.SetReal(value); }
void Put(int value, XUValue& out) { out.SetInteger(value); }
void Put(bool value, XUValue& out) { out.SetLogical(value); }
void Get(const XUValue& in, double& value) { value = in.AsReal(); }
void Get(const XUValue& in, int& value) { value = in.AsInteger(); }
void Get(const XUValue& in, bool& value) { value = in.AsLogical(); }
}  // namespace

template <class T>
VQ_ScalarParameter<T>::VQ_ScalarParameter() = default;
template <class T>
VQ_ScalarParameter<T>::VQ_ScalarParameter(const VQ_ScalarParameter& other) = default;
template <class T>
VQ_ScalarParameter<T>& VQ_ScalarParameter<T>::operator=(const VQ_ScalarParameter& other) = default;
template <class T>
VQ_ScalarParameter<T>::~VQ_ScalarParameter() = default;
// The value sits in the layer's slot and its kind bit marks it present; the header gives three
// kind bits for the three layers.
template <class T>
void VQ_ScalarParameter<T>::StoreLayer(Layer layer, const XUValue& value) {
  Get(value, m_Values[layer]);
  SetKindBit(layer, true);
}
template <class T>
void VQ_ScalarParameter<T>::EraseLayer(Layer layer) {
  // Only the bit is cleared; the old value stays in the slot, unread.
  SetKindBit(layer, false);
}
template <class T>
bool VQ_ScalarParameter<T>::HasLayer(Layer layer) const {
  return KindBit(layer);
}
template <class T>
void VQ_ScalarParameter<T>::ReadLayer(Layer layer, XUValue& out) const {
  // An absent layer reads as T(): 0, 0.0 or false.
  Put(HasLayer(layer) ? m_Values[layer] : T(), out);
}

// Defined here, so only these three kinds can be used.
template class VQ_ScalarParameter<double>;
template class VQ_ScalarParameter<int>;
template class VQ_ScalarParameter<bool>;

// The type signature; SignatureName reads its type name.
const char* VQ_REALPARAMETER::VQ_ContainerId() {
  static const char kId[] = "Parameter REALPARAMETER\tV8.4";
  return kId;
}
// Hooks run only when bConstruct is true. Virtual calls made during this constructor reach this
// class's overrides and none from classes derived from it.
VQ_REALPARAMETER::VQ_REALPARAMETER(bool bConstruct) {
  if (bConstruct) InitializeSystemAttributes();
}
VQ_REALPARAMETER::VQ_REALPARAMETER(const VQ_REALPARAMETER& other) = default;
VQ_REALPARAMETER& VQ_REALPARAMETER::operator=(const VQ_REALPARAMETER& other) = default;
VQ_REALPARAMETER::~VQ_REALPARAMETER() = default;
unsigned short VQ_REALPARAMETER::ValueType() const { return XUValue::kReal; }
// Both 0 here.
int VQ_REALPARAMETER::VQ_PQRow() const { return 0; }
int VQ_REALPARAMETER::VQ_PQCol() const { return 0; }

const char* VQ_INTEGERPARAMETER::VQ_ContainerId() {
  static const char kId[] = "Parameter INTEGERPARAMETER\tV8.4";
  return kId;
}
VQ_INTEGERPARAMETER::VQ_INTEGERPARAMETER(bool bConstruct) {
  if (bConstruct) InitializeSystemAttributes();
}
VQ_INTEGERPARAMETER::VQ_INTEGERPARAMETER(const VQ_INTEGERPARAMETER& other) = default;
VQ_INTEGERPARAMETER& VQ_INTEGERPARAMETER::operator=(const VQ_INTEGERPARAMETER& other) = default;
VQ_INTEGERPARAMETER::~VQ_INTEGERPARAMETER() = default;
unsigned short VQ_INTEGERPARAMETER::ValueType() const { return XUValue::kInteger; }

const char* VQ_FalseLOGICALPARAMETER::VQ_ContainerId() {
  static const char kId[] = "Parameter LOGICALPARAMETER\tV8.4";
  return kId;
}
VQ_FalseLOGICALPARAMETER::VQ_FalseLOGICALPARAMETER(bool bConstruct) {
  if (bConstruct) InitializeSystemAttributes();
}
VQ_FalseLOGICALPARAMETER::VQ_FalseLOGICALPARAMETER(const VQ_FalseLOGICALPARAMETER& other) = default;
VQ_FalseLOGICALPARAMETER& VQ_FalseLOGICALPARAMETER::operator=(const VQ_FalseLOGICALPARAMETER& other) = default;
VQ_FalseLOGICALPARAMETER::~VQ_FalseLOGICALPARAMETER() = default;
unsigned short VQ_FalseLOGICALPARAMETER::ValueType() const { return XUValue::kLogical; }

// ---------------------------------------------------------------------------
// String-valued properties.

VQ_StringValued::VQ_StringValued() = default;
VQ_StringValued::VQ_StringValued(const VQ_StringValued& other) = default;
VQ_StringValued& VQ_StringValued::operator=(const VQ_StringValued& other) = default;
VQ_StringValued::~VQ_StringValued() = default;
unsigned short VQ_StringValued::ValueType() const { return XUValue::kString; }
// Each layer keeps its own string, and a kind bit marks which are present.
void VQ_StringValued::StoreLayer(Layer layer, const XUValue& value) {
  m_Values[layer] = value.AsString();
  SetKindBit(layer, true);
}
// Swapping the text in cannot allocate, as noexcept requires; `saved` is left with the layer's old
// text.
void VQ_StringValued::RestoreLayer(Layer layer, XUValue& saved) noexcept {
  saved.SwapString(m_Values[layer]);
  SetKindBit(layer, true);
}
void VQ_StringValued::EraseLayer(Layer layer) { SetKindBit(layer, false); }
bool VQ_StringValued::HasLayer(Layer layer) const { return KindBit(layer); }
void VQ_StringValued::ReadLayer(Layer layer, XUValue& out) const {
  out.SetString(HasLayer(layer) ? m_Values[layer].c_str() : "");
}
// The same search as GetValue, without building a value; "" when no layer is present.
const char* VQ_StringValued::Current() const {
  for (int layer = kUser; layer >= kTypeDefault; --layer)
    if (KindBit(layer)) return m_Values[layer].c_str();
  return "";
}

const char* VQ_STRINGPARAMETER::VQ_ContainerId() {
  static const char kId[] = "Parameter STRINGPARAMETER\tV8.4";
  return kId;
}
VQ_STRINGPARAMETER::VQ_STRINGPARAMETER(bool bConstruct) {
  if (bConstruct) InitializeSystemAttributes();
}
VQ_STRINGPARAMETER::VQ_STRINGPARAMETER(const VQ_STRINGPARAMETER& other) = default;
VQ_STRINGPARAMETER& VQ_STRINGPARAMETER::operator=(const VQ_STRINGPARAMETER& other) = default;
VQ_STRINGPARAMETER::~VQ_STRINGPARAMETER() = default;

VQ_COMPONENTLISTNAME::VQ_COMPONENTLISTNAME() = default;
VQ_COMPONENTLISTNAME::VQ_COMPONENTLISTNAME(const VQ_COMPONENTLISTNAME& other) = default;
VQ_COMPONENTLISTNAME& VQ_COMPONENTLISTNAME::operator=(const VQ_COMPONENTLISTNAME& other) = default;
VQ_COMPONENTLISTNAME::~VQ_COMPONENTLISTNAME() = default;
void VQ_COMPONENTLISTNAME::BeginPropertiesCall() {}
void VQ_COMPONENTLISTNAME::EndPropertiesCall() {}

// ---------------------------------------------------------------------------
// Sets.

VQ_Set::VQ_Set() = default;
VQ_Set::VQ_Set(const VQ_Set& other) = default;
VQ_Set& VQ_Set::operator=(const VQ_Set& other) = default;
VQ_Set::~VQ_Set() = default;
// Kept as a set value; the kind bit marks the layer present.
void VQ_Set::StoreLayer(Layer layer, const XUValue& value) {
  m_Values[layer] = VQ_SetValue(value);
  SetKindBit(layer, true);
}
// Swapping puts the saved set back without copying it.
void VQ_Set::RestoreLayer(Layer layer, XUValue& saved) noexcept {
  m_Values[layer].Swap(saved);
  SetKindBit(layer, true);
}
void VQ_Set::EraseLayer(Layer layer) { SetKindBit(layer, false); }
bool VQ_Set::HasLayer(Layer layer) const { return KindBit(layer); }
// An absent layer reads as an empty set of this parameter's kind.
void VQ_Set::ReadLayer(Layer layer, XUValue& out) const {
  if (HasLayer(layer)) out = m_Values[layer];
  else out = VQ_SetValue(ValueType() == XUValue::kStrSet ? XUValue::kStrSet : XUValue::kIntSet);
}
// m_Empty is what is returned when no layer holds a set.
const VQ_SetValue& VQ_Set::Current() const {
  for (int layer = kUser; layer >= kTypeDefault; --layer)
    if (KindBit(layer)) return m_Values[layer];
  return m_Empty;
}

// Takes no bConstruct and runs no hooks, unlike the string set.
VQ_INTEGERSET::VQ_INTEGERSET() = default;
VQ_INTEGERSET::VQ_INTEGERSET(const VQ_INTEGERSET& other) = default;
VQ_INTEGERSET& VQ_INTEGERSET::operator=(const VQ_INTEGERSET& other) = default;
VQ_INTEGERSET::~VQ_INTEGERSET() = default;
unsigned short VQ_INTEGERSET::ValueType() const { return XUValue::kIntSet; }

VQ_STRINGSET::VQ_STRINGSET(bool bConstruct) {
  if (bConstruct) InitializeSystemAttributes();
}
VQ_STRINGSET::VQ_STRINGSET(const VQ_STRINGSET& other) = default;
VQ_STRINGSET& VQ_STRINGSET::operator=(const VQ_STRINGSET& other) = default;
VQ_STRINGSET::~VQ_STRINGSET() = default;
unsigned short VQ_STRINGSET::ValueType() const { return XUValue::kStrSet; }

// ---------------------------------------------------------------------------
// Variables.

VQ_REALVARIABLE::VQ_REALVARIABLE(bool bConstruct) {
  // Set on every variable, including those copied or made without hooks.
  SetKindBit(kSolverVariable, true);
  if (bConstruct) InitializeSystemAttributes();
}
VQ_REALVARIABLE::VQ_REALVARIABLE(const VQ_REALVARIABLE& other) = default;
VQ_REALVARIABLE& VQ_REALVARIABLE::operator=(const VQ_REALVARIABLE& other) = default;
VQ_REALVARIABLE::~VQ_REALVARIABLE() = default;
unsigned short VQ_REALVARIABLE::ValueType() const { return XUValue::kReal; }
// A single value serves every layer. Any store overwrites it, and only the user layer has a
// presence bit.
void VQ_REALVARIABLE::StoreLayer(Layer layer, const XUValue& value) {
  m_Value = value.AsReal();
  if (layer == kUser) SetKindBit(kUserSet, true);
}
// Erasing a layer other than the user's does nothing. Clearing the user's bit leaves m_Value
// holding the user's value, which the lower layers then show.
void VQ_REALVARIABLE::EraseLayer(Layer layer) {
  if (layer == kUser) SetKindBit(kUserSet, false);
}
// One value serves every layer: it is what an assignment replaces, so a
// failed transaction has it to put back.
bool VQ_REALVARIABLE::HasLayer(Layer layer) const { return layer == kUser ? KindBit(kUserSet) : true; }
// Every layer reads the same value. A rollback therefore finds kAssigned present, saves m_Value
// and writes it back.
void VQ_REALVARIABLE::ReadLayer(Layer, XUValue& out) const { out.SetReal(m_Value); }

// The base is built with false so the hooks run only once, here, where they reach this class's
// overrides.
VQ_PARTIALDERIVATIVE::VQ_PARTIALDERIVATIVE(bool bConstruct) : VQ_REALVARIABLE(false) {
  if (bConstruct) InitializeSystemAttributes();
}
VQ_PARTIALDERIVATIVE::VQ_PARTIALDERIVATIVE(const VQ_PARTIALDERIVATIVE& other) = default;
VQ_PARTIALDERIVATIVE& VQ_PARTIALDERIVATIVE::operator=(const VQ_PARTIALDERIVATIVE& other) = default;
VQ_PARTIALDERIVATIVE::~VQ_PARTIALDERIVATIVE() = default;

// Grids hold millions of these: no field that most elements leave unused.
static_assert(sizeof(void*) != 8 || sizeof(VQ_REALVARIABLE) == 32, "a variable element outgrew 32 bytes");
