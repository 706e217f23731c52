/*
 * Implements containers and the model runtime's two passes over a model's equations. VQ_Container
 * keeps a list of registered properties and an owned per-container state, and refuses index sets
 * it cannot hold. SetUpEquations begins a pass; in the counting pass each SetGroupLimits opens an
 * equation and the AddNonZero calls after it add that equation's references. In the emission pass
 * AddEquation opens an equation and the Stream* token calls append to the state's stream. Every
 * per-token call has an inline quick path that falls back to a noinline "AtLength" function, which
 * checks everything from the start, raises, and records. The static m_stLastGroup is shared by
 * every model.
 */
#include "vq_container.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "vq_driver.h"
#include "vq_equations.h"
#include "vq_error.h"
#include "vq_format.h"
#include "vq_level_defaults.h"
#include "vq_procedures.h"
#include "vq_recorder.h"

namespace {

// The operators the runtime knows are those every stream is made of.
bool KnownOperator(int code) { return vq_rt::stream_numbers::IsUsual(code); }

// The rare paths of the per-token calls, kept out of them so that they stay
// small: errors, and the recorder of tests and the host.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseUnknownOperator(VQ_ModelType& model, int op) {
  vq_rt::Raise("%s: unknown operator code %d", model.DisplayName().c_str(), op);
}
[[noreturn, gnu::cold, gnu::noinline]] void RaiseUnnamedEquation(VQ_ModelType& model, const char* name) {
  // Only AddEquationAtLength calls this: name is null for a missing name and non-null for an empty
  // one, and only the second case adds ", not an empty one" to the message.
  vq_rt::Raise("%s: an equation needs a name%s", model.DisplayName().c_str(), name ? ", not an empty one" : "");
}
[[noreturn, gnu::cold, gnu::noinline]] void RaiseBeforeGroupLimits(VQ_ModelType& model, VQ_VarParam& reference) {
  // Raised only from AddNonZeroAtLength, where the state's countOpen is still false, meaning no
  // SetGroupLimits has opened a count.
  vq_rt::Raise("%s: a variable (%s) was registered before any SetGroupLimits", model.DisplayName().c_str(),
               reference.DisplayName().c_str());
}
// The models after this one number their groups from its last one up: the
// top of int leaves them none.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseGroupAtTheTop(VQ_ModelType& model) {
  // The counted entry of this equation is not pushed yet, so counted.size() + 1 is the 1-based
  // number of the equation whose SetGroupLimits carried INT_MAX.
  vq_rt::Raise("%s: equation %zu of the counting pass is in group %d, which leaves no group for the models after "
               "it; a model's groups lie below %d",
               model.DisplayName().c_str(), model.State().counted.size() + 1, INT_MAX, INT_MAX);
}
[[gnu::cold, gnu::noinline]] void RecordGroupLimits(VQ_ModelType& model, int group) {
  vq_rt::RecordCall(vq_rt::EventKind::SetGroupLimits, &model).Numbers(group);
}
[[gnu::cold, gnu::noinline]] void RecordNonZero(VQ_ModelType& model, VQ_VarParam& reference) {
  // While a RegisteredVariables capture is active, Take claims every AddNonZero call, kept for the
  // captured equation or not, and nothing reaches the recorder.
  if (vq_rt::RegisteredVariables::Take(model, reference)) return;
  vq_rt::RecordCall(vq_rt::EventKind::AddNonZero, &model).Object(&reference).Name(reference.DisplayName());
}
[[gnu::cold, gnu::noinline]] void RecordEquation(VQ_ModelType& model, const char* name, int counter, int group) {
  vq_rt::RecordCall(vq_rt::EventKind::AddEquation, &model).Name(name).Numbers(counter, group);
}
[[gnu::cold, gnu::noinline]] void RecordReal(VQ_ModelType& model, double value, int equation) {
  vq_rt::RecordCall(vq_rt::EventKind::AddTermReal, &model).Real(value).Numbers(0, equation);
}
[[gnu::cold, gnu::noinline]] void RecordReference(VQ_ModelType& model, VQ_VarParam& reference, int equation) {
  vq_rt::RecordCall(vq_rt::EventKind::AddTermReference, &model)
      .Object(&reference)
      .Name(reference.DisplayName())
      .Numbers(0, equation);
}

}  // namespace

VQ_Container::VQ_Container() = default;
// Only the VQ_Type part is copied; the new container gets a default property list of its own, so
// the original's pointers are never shared.
VQ_Container::VQ_Container(const VQ_Container& other) : VQ_Type(other) {}
VQ_Container& VQ_Container::operator=(const VQ_Container& other) {
  // Assignment leaves this container's properties and state as they were. Copying m_State would
  // leave two owners for one state and delete it twice.
  VQ_Type::operator=(other);
  return *this;
}

VQ_Container::~VQ_Container() {
  // Members have removed themselves by now; whatever is left was registered
  // from outside and outlives this owner.
  std::vector<VQ_Containable*> remaining;
  // The loop walks a local list that now holds every pointer, so nothing Detach does to
  // m_Properties can disturb the iteration.
  remaining.swap(m_Properties);
  for (VQ_Containable* property : remaining) property->Detach();
  // The state was made by MakeState and belongs to this container alone. Deleting null does
  // nothing when no state was ever made.
  delete m_State;
}

void VQ_Container::SetDims() {
  if (vq_rt::Recording(vq_rt::EventKind::SetDims)) vq_rt::RecordCall(vq_rt::EventKind::SetDims, this);
}

long VQ_Container::ExecuteAssignments(int a, int b) {
  if (vq_rt::Recording(vq_rt::EventKind::ExecuteAssignments)) vq_rt::RecordCall(vq_rt::EventKind::ExecuteAssignments, this).Numbers(a, b);
  // The override is read only where a state exists and its base sets overrideAssignments;
  // otherwise the result is 0. a and b are only recorded.
  if (m_State && m_State->base.overrideAssignments) return m_State->base.assignments;
  return 0;
}

namespace {
// A set of more elements than an int counts, refused before it is stored:
// its bounds come from an input, most often an integer of the set's owner
// that the user gave, named where one is a bound.
[[noreturn, gnu::cold, gnu::noinline]] void RefuseOversizedSet(const VQ_Container& owner, const VQ_Set& set,
                                                              const XUValue& value) {
  // Remains empty unless a property supplies a bound, and the empty text then adds nothing to the
  // message.
  std::string input;
  // The scan stops at the first user-valued integer parameter that equals the low or high bound of
  // any run. Example: with N = 5 given by the user and a run whose low bound is 5, the message
  // ends "; it follows from N = 5".
  for (int i = 0; i < owner.PropertyCount() && input.empty(); ++i) {
    const auto* param = dynamic_cast<const VQ_INTEGERPARAMETER*>(owner.PropertyAt(i));
    if (param == nullptr || !param->HasUserValue()) continue;
    for (int r = 0; r < value.RunCount(); ++r)
      if (param->v() == value.RunLow(r) || param->v() == value.RunHigh(r))
        input = "; it follows from " + param->DisplayName() + " = " + std::to_string(param->v());
  }
  // SizeLL is a long long, which is why it is printed with %lld.
  vq_rt::Raise("%s: %s is a set of %lld elements, more than the %d a set may hold%s", set.DisplayName().c_str(),
               vq_rt::FormatValue(value).c_str(), value.SizeLL(), INT_MAX, input.c_str());
}
}  // namespace

void VQ_Container::InitialiseInternalIndexSet(VQ_Set& set, VQ_Value* value, int pass) {
  // A missing value is refused before anything else is read from it.
  if (value == nullptr) vq_rt::Raise("%s: index set given no value", set.DisplayName().c_str());
  // Only integer sets have their size checked, and the size is taken as a long long so it can
  // exceed INT_MAX without overflowing.
  if (value->Value().Type() == XUValue::kIntSet && value->Value().SizeLL() > INT_MAX)
    RefuseOversizedSet(*this, set, value->Value());
  // Both refusals come before StoreAssignedCounting, so a refused set is never stored in `set`.
  vq_rt::LevelRunState::RefuseStatementOnSetOfOthers(*this, set, value->Value());
  set.StoreAssignedCounting(*value);
  // The record carries the stored value, formatted after storing, along with the value's two tags,
  // its ordinal and the pass.
  if (vq_rt::Recording(vq_rt::EventKind::InitialiseInternalIndexSet))
    vq_rt::RecordCall(vq_rt::EventKind::InitialiseInternalIndexSet, this)
        .Object(&set)
        .Name(set.Name())
        .Text(vq_rt::FormatValue(set.v()))
        .Numbers(value->TagB(), value->TagA(), value->Ordinal(), pass);
}

VQ_COMPONENTLISTNAME* VQ_Container::ComponentList() { return nullptr; }
VQ_VarParamProp* VQ_Container::IsConnected() { return nullptr; }
const char* VQ_Container::VQ_DefaultDESCRIPTION() const {
  // A tab separates the name from the version. ContainerDerivesFrom compares whole signatures
  // against this text.
  static const char kId[] = "Container\tV8.4";
  return kId;
}
bool VQ_Container::StatesAssignments() const { return false; }
bool VQ_Container::ContainerDerivesFrom(const char* signature) {
  // A null signature never matches. Otherwise the comparison ignores case and uses what
  // VQ_DefaultDESCRIPTION gives for this object.
  return signature != nullptr && XUValue::CompareCI(signature, VQ_DefaultDESCRIPTION()) == 0;
}

int VQ_Container::PropertyCount() const { return static_cast<int>(m_Properties.size()); }
VQ_Containable* VQ_Container::PropertyAt(int index) const {
  // An index outside [0, count) gives null rather than reading past the list.
  if (index < 0 || index >= PropertyCount()) return nullptr;
  return m_Properties[static_cast<size_t>(index)];
}
VQ_Containable* VQ_Container::FindProperty(const char* name) const {
  if (name == nullptr) return nullptr;
  // Names are matched without regard to case. Where two properties share a name, the one appended
  // first is found.
  for (VQ_Containable* property : m_Properties)
    if (XUValue::CompareCI(property->Name(), name) == 0) return property;
  return nullptr;
}

vq_rt::ContainerState& VQ_Container::MakeState() {
  // The container owns the new state, and its destructor deletes it.
  m_State = new vq_rt::ContainerState();
  return *m_State;
}

void VQ_Container::AppendProperty(VQ_Containable* property) { m_Properties.push_back(property); }
void VQ_Container::RemoveProperty(VQ_Containable* property) {
  // Erase-remove takes out every occurrence of the pointer. A pointer that was never appended
  // leaves the list unchanged.
  m_Properties.erase(std::remove(m_Properties.begin(), m_Properties.end(), property), m_Properties.end());
}

// ---------------------------------------------------------------------------

int VQ_ModelType::m_stLastGroup = 0;

namespace {
// A serial number of passes only; relaxed order suffices because no other data is published
// through it.
std::atomic<std::uint64_t> g_passes{0};
}  // namespace

std::uint64_t vq_rt::PassSerial() { return g_passes.load(std::memory_order_relaxed); }
void vq_rt::StartPass() { g_passes.fetch_add(1, std::memory_order_relaxed); }

VQ_ModelType::VQ_ModelType() = default;
VQ_ModelType::VQ_ModelType(const VQ_ModelType& other) : VQ_Container(other) {}
VQ_ModelType& VQ_ModelType::operator=(const VQ_ModelType& other) {
  VQ_Container::operator=(other);
  return *this;
}
VQ_ModelType::~VQ_ModelType() = default;

int VQ_ModelType::SetUpEquations() {
  // Bumping the serial is the first step, so anything tied to the previous pass no longer matches
  // it.
  vq_rt::StartPass();
  vq_rt::ContainerState& state = State();
  state.ClearCounted();
  // Keeps the shared highest group as it stood when this model's count began, before its own
  // SetGroupLimits calls raise it.
  state.lastGroupBeforeCount = m_stLastGroup;
  // A set overrideSetUp flag makes the call return the stored setUp; otherwise the result is 0.
  int result = state.base.overrideSetUp ? state.base.setUp : 0;
  if (vq_rt::Recording(vq_rt::EventKind::SetUpEquations)) vq_rt::RecordCall(vq_rt::EventKind::SetUpEquations, this).Numbers(result);
  return result;
}

int VQ_ModelType::JacPattern(int*& p, int*& q, VQ_EquationType** types) {
  vq_rt::ContainerState& state = State();
  // p, q and types are neither read nor written here. The result is the override where it is set,
  // and otherwise the state's firstEquation.
  int result = state.base.overrideJacPattern ? state.base.jacPattern : state.firstEquation;
  if (vq_rt::Recording(vq_rt::EventKind::JacPattern)) vq_rt::RecordCall(vq_rt::EventKind::JacPattern, this).Numbers(result);
  return result;
}

int VQ_ModelType::Residuals(double*, int, int) { return 0; }
int VQ_ModelType::Jacobian(double*, int, int) { return 0; }

namespace {
[[gnu::noinline]] void SetGroupLimitsAtLength(VQ_ModelType& model, int group) {
  // m_stLastGroup is raised further down only after this test, so it never becomes INT_MAX here
  // and INT_MAX always takes this path.
  if (group == INT_MAX) [[unlikely]]
    RaiseGroupAtTheTop(model);
  vq_rt::ContainerState& state = model.State();
  // Keeping each equation stores its group and the reference count at its start, which is where
  // its references begin. Otherwise the equation is only counted.
  if (vq_rt::KeepCountedEquations::Active()) {
    state.countedReferences.StartKeptEquation(group);
    state.counted.push_back(group, state.countedReferences.size());
  } else {
    state.countedReferences.StartEquation(group);
    state.counted.Count();
  }
  state.countOpen = true;
  // m_stLastGroup is shared by every model, so later models number their groups above the highest
  // group any model has used.
  if (group > VQ_ModelType::m_stLastGroup) VQ_ModelType::m_stLastGroup = group;
  if (vq_rt::Recording(vq_rt::EventKind::SetGroupLimits)) [[unlikely]]
    RecordGroupLimits(model, group);
}
}  // namespace

void VQ_ModelType::SetGroupLimits(int group) {
  // Quick where the group is not a new one and no record is kept.
  vq_rt::ContainerState* state = StateIfAny();
  // The quick path needs an existing state, a group no higher than the shared maximum (which
  // therefore needs no update) and no kept equations. Any other case goes to the full path.
  if (state == nullptr || group > m_stLastGroup || vq_rt::KeepCountedEquations::Active()) [[unlikely]]
    return SetGroupLimitsAtLength(*this, group);
  state->counted.Count();
  state->countedReferences.StartEquation(group);
  state->countOpen = true;
  if (vq_rt::Recording(vq_rt::EventKind::SetGroupLimits)) [[unlikely]]
    return RecordGroupLimits(*this, group);
}

namespace {
[[gnu::noinline]] void AddNonZeroAtLength(VQ_ModelType& model, VQ_VarParam& reference) {
  vq_rt::ContainerState& state = model.State();
  // countOpen is set only by SetGroupLimits, so a reference that arrives before the first
  // SetGroupLimits is refused here.
  if (!state.countOpen) [[unlikely]]
    RaiseBeforeGroupLimits(model, reference);
  state.countedReferences.Add(&reference);
  if (vq_rt::Recording(vq_rt::EventKind::AddNonZero)) [[unlikely]]
    RecordNonZero(model, reference);
}
}  // namespace

void VQ_ModelType::AddNonZero(VQ_VarParam& reference) {
  // The usual reference calls nothing: it enters the digest by its address,
  // with no column, while the count is open and the recorder off. Anything
  // else takes the whole path, from the start.
  vq_rt::ContainerState* state = StateIfAny();
  // With no state, or no open count, the full path repeats the work through State() and raises.
  if (state == nullptr || !state->countOpen) [[unlikely]]
    return AddNonZeroAtLength(*this, reference);
  state->countedReferences.Add(&reference);
  if (vq_rt::Recording(vq_rt::EventKind::AddNonZero)) [[unlikely]]
    return RecordNonZero(*this, reference);
}

int VQ_ModelType::SetLocalEqnCount(int count) {
  vq_rt::ContainerState& state = State();
  state.localEqnCount = count;
  // The flag tells a count of zero apart from one that was never set.
  state.localEqnCountSet = true;
  if (vq_rt::Recording(vq_rt::EventKind::SetLocalEqnCount)) vq_rt::RecordCall(vq_rt::EventKind::SetLocalEqnCount, this).Numbers(count);
  return count;
}

namespace {
[[gnu::noinline]] void AddEquationAtLength(VQ_ModelType& model, const char* name, int& counter, int group) {
  if (name == nullptr || *name == '\0') [[unlikely]]
    RaiseUnnamedEquation(model, name);
  vq_rt::ContainerState& state = model.State();
  // The name is interned before the equation starts, and the counter's current value becomes the
  // equation's index.
  state.StartEquation(state.InternName(name), group, counter);
  if (vq_rt::Recording(vq_rt::EventKind::AddEquation)) [[unlikely]]
    RecordEquation(model, name, counter, group);
  // The counter is raised after the record, so an equation started with counter 4 is recorded as 4
  // and leaves the counter at 5.
  ++counter;
}
}  // namespace

void VQ_ModelType::AddEquation(const char* name, int& counter, int group) {
  // Quick where the name was met lately and the equation continues the
  // run of the one before.
  vq_rt::ContainerState* state = StateIfAny();
  uint32_t nameId = 0;
  // The quick path needs the name to be found among recent names and the equation to extend the
  // current run of emitted equations. Either failing, or a null name or state, sends the call down
  // the full path.
  if (state == nullptr || name == nullptr || !state->RecentNameId(name, nameId) ||
      !state->emitted.AppendToRun(nameId, group, counter, state->stream.Size())) [[unlikely]]
    return AddEquationAtLength(*this, name, counter, group);
  state->stream.StartEquation(group);
  // Matches the full path: openEquation gets the value before the increment, and the record gets
  // counter - 1.
  state->openEquation = counter++;
  if (vq_rt::Recording(vq_rt::EventKind::AddEquation)) [[unlikely]]
    return RecordEquation(*this, name, counter - 1, group);
}

int VQ_ModelType::RefuseCount(const VQ_VarParamProp& property, long long value, const char* reason) {
  // Example: property N, value 7 and a null reason give "N: 7 is refused". The message is stored,
  // and the caller gets -1.
  State().countRefusal =
      vq_rt::OneLine(property.DisplayName() + ": " + std::to_string(value) + " " + (reason ? reason : "is refused"));
  return -1;
}

int VQ_ModelType::RefuseCount(const VQ_VarParamProp& property, const XUValue& value, const char* reason) {
  State().countRefusal = vq_rt::OneLine(property.DisplayName() + ": " + vq_rt::UserValue(value) +
                                        " " + (reason ? reason : "is refused"));
  return -1;
}

void VQ_ModelType::ConfirmEmittedCount(int counted, int emitted) {
  // The emission pass must produce exactly as many equations as the counting pass counted for this
  // model.
  if (counted != emitted)
    vq_rt::Raise("%s: the emission pass gave %s where the counting pass counted %d", DisplayName().c_str(),
                 vq_rt::Counted(emitted, "equation").c_str(), counted);
}

// One counted entry per SetGroupLimits, so this is the number of group-limit calls of the pass.
int VQ_ModelType::GroupLimitRecords() { return static_cast<int>(State().counted.size()); }

void VQ_ModelType::ConfirmGroupLimitRecords(const char* level, int counted, int records) {
  if (counted != records)
    vq_rt::Raise("%s: class level %s counted %s with %s; every equation needs one of its own, before its "
                 "AddNonZero calls",
                 DisplayName().c_str(), vq_rt::SignatureName(level).c_str(), vq_rt::Counted(counted, "equation").c_str(),
                 vq_rt::Counted(records, "SetGroupLimits call").c_str());
}

void VQ_ModelType::AddEquation(VQ_EquationType* object, int& counter, int group) {
  // A null object is refused before the runtime takes it, so there is nothing to free.
  if (object == nullptr) vq_rt::Raise("%s: an equation object is missing", DisplayName().c_str());
  vq_rt::ContainerState& state = State();
  // The object is the runtime's from the call on, kept or not.
  try {
    state.equationObjects.push_back(object);
  } catch (...) {
    // Ownership passes at the call: where push_back throws, the object is deleted here instead of
    // being leaked.
    delete object;
    throw;
  }
  // Unlike the named overload, the object's name is interned as it stands, with no check that it
  // is empty.
  state.StartEquation(state.InternNameText(object->Name()), group, counter);
  if (vq_rt::Recording(vq_rt::EventKind::AddEquation))
    RecordEquation(*this, object->Name(), counter, group);
  ++counter;
}

void VQ_ModelType::AddProcCall(VQ_ProcedureType* procedure, int group) {
  // A null procedure is stored as given; only its record substitutes the text "null" for the name.
  State().procCalls.push_back(vq_rt::ProcCall{procedure, group});
  if (vq_rt::Recording(vq_rt::EventKind::AddProcCall))
    vq_rt::RecordCall(vq_rt::EventKind::AddProcCall, this)
        .Object(procedure)
        .Name(procedure != nullptr ? procedure->Name() : "null")
        .Numbers(group);
}

namespace {

[[noreturn, gnu::cold, gnu::noinline]] void RaiseNotOpen(VQ_ModelType& model, const vq_rt::ContainerState& state,
                                                        int equation) {
  // The message names the open equation only when one has been emitted, taking it from the last
  // entry.
  if (state.emitted.empty())
    vq_rt::Raise("%s: stream term for equation %d before any AddEquation", model.DisplayName().c_str(), equation);
  vq_rt::Raise("%s: stream term for equation %d while equation %d is open", model.DisplayName().c_str(), equation,
               state.emitted.back().index);
}

// The equation a term belongs to must be the one open.
void OpenEquation(VQ_ModelType& model, vq_rt::ContainerState& state, int equation) {
  if (state.openEquation != equation) [[unlikely]]
    RaiseNotOpen(model, state, equation);
}

[[gnu::cold, gnu::noinline]] void RecordToken(VQ_ModelType& model, vq_rt::EventKind kind, long long value,
                                              int equation) {
  vq_rt::RecordCall(kind, &model).Numbers(value, equation);
}

[[noreturn, gnu::cold, gnu::noinline]] void RaiseReference(VQ_ModelType& model, const vq_rt::ContainerState& state,
                                                          VQ_VarParam& reference) {
  // The pattern window is checked first; otherwise the cursor has reached patternEnd, which is
  // reported as an overrun.
  if (!state.patternWindow)
    vq_rt::Raise("%s: a reference term (%s) with no pattern buffer", model.DisplayName().c_str(),
                 reference.DisplayName().c_str());
  vq_rt::RaiseOverrun(model, reference);
}

}  // namespace

void VQ_ModelType::StreamReset() {
  // Clears the emitted equations for a new emission.
  State().ClearEmitted();
  if (vq_rt::Recording(vq_rt::EventKind::ResetExpressions)) vq_rt::RecordCall(vq_rt::EventKind::ResetExpressions, this);
}

// Each token call has a quick path that calls nothing: the model's state
// made, its equation open, room in the stream, the recorder off. Anything
// else takes the call's whole path, from the start.
namespace {
[[gnu::noinline]] void AddOperatorAtLength(VQ_ModelType& model, EOp op, int equation) {
  // Unknown codes are refused before the open equation is checked or anything is added to the
  // stream.
  if (!KnownOperator(op)) [[unlikely]]
    RaiseUnknownOperator(model, op);
  vq_rt::ContainerState& state = model.State();
  OpenEquation(model, state, equation);
  state.stream.AddOperator(op);
  if (vq_rt::Recording(vq_rt::EventKind::AddOp)) [[unlikely]]
    RecordToken(model, vq_rt::EventKind::AddOp, op, equation);
}
[[gnu::noinline]] void AddIntegerAtLength(VQ_ModelType& model, int value, int equation) {
  vq_rt::ContainerState& state = model.State();
  OpenEquation(model, state, equation);
  state.stream.AddInteger(value);
  if (vq_rt::Recording(vq_rt::EventKind::AddTermInteger)) [[unlikely]]
    RecordToken(model, vq_rt::EventKind::AddTermInteger, value, equation);
}
[[gnu::noinline]] void AddRealAtLength(VQ_ModelType& model, double value, int equation) {
  vq_rt::ContainerState& state = model.State();
  OpenEquation(model, state, equation);
  state.stream.AddReal(value);
  if (vq_rt::Recording(vq_rt::EventKind::AddTermReal)) [[unlikely]]
    RecordReal(model, value, equation);
}
[[gnu::noinline]] void AddReferenceAtLength(VQ_ModelType& model, VQ_VarParam& reference, int*& p, int*& q,
                                            int equation) {
  vq_rt::ContainerState& state = model.State();
  // Without a window patternEnd is null, so one test covers both faults.
  if (p >= state.patternEnd || !state.patternWindow) [[unlikely]]
    RaiseReference(model, state, reference);
  OpenEquation(model, state, equation);
  // ColumnOf is used here, where the quick path's KnownColumn found no column.
  state.stream.AddReference(state.ColumnOf(reference), &reference);
  // The cursors only count the references; nothing is kept behind them.
  ++p;
  ++q;
  if (vq_rt::Recording(vq_rt::EventKind::AddTermReference)) [[unlikely]]
    RecordReference(model, reference, equation);
}
// The state of a model whose equation `equation` is open and whose stream
// has room for a token; null for any other.
vq_rt::ContainerState* ReadyFor(VQ_ModelType& model, int equation) {
  // A null result, caused by a missing state, a different open equation or no room for a token,
  // sends the caller to the full path.
  vq_rt::ContainerState* state = model.StateIfAny();
  if (state == nullptr || state->openEquation != equation || !state->stream.HasRoomForToken()) [[unlikely]]
    return nullptr;
  return state;
}
}  // namespace

void VQ_ModelType::StreamOp(EOp op, int equation) {
  vq_rt::ContainerState* state = ReadyFor(*this, equation);
  // AddUsualOperatorInRoom may decline an operator, and the full path then starts over with the
  // operator check.
  if (state == nullptr || !state->stream.AddUsualOperatorInRoom(op)) [[unlikely]]
    return AddOperatorAtLength(*this, op, equation);
  if (vq_rt::Recording(vq_rt::EventKind::AddOp)) [[unlikely]]
    return RecordToken(*this, vq_rt::EventKind::AddOp, op, equation);
}

void VQ_ModelType::StreamInteger(int value, int equation) {
  vq_rt::ContainerState* state = ReadyFor(*this, equation);
  if (state == nullptr) [[unlikely]]
    return AddIntegerAtLength(*this, value, equation);
  state->stream.AddIntegerInRoom(value);
  if (vq_rt::Recording(vq_rt::EventKind::AddTermInteger)) [[unlikely]]
    return RecordToken(*this, vq_rt::EventKind::AddTermInteger, value, equation);
}

void VQ_ModelType::StreamReal(double value, int equation) {
  vq_rt::ContainerState* state = ReadyFor(*this, equation);
  // Where AddRecentRealInRoom declines the value, the full path's AddReal takes it.
  if (state == nullptr || !state->stream.AddRecentRealInRoom(value)) [[unlikely]]
    return AddRealAtLength(*this, value, equation);
  if (vq_rt::Recording(vq_rt::EventKind::AddTermReal)) [[unlikely]]
    return RecordReal(*this, value, equation);
}

void VQ_ModelType::StreamReference(VQ_VarParam& reference, int*& p, int*& q, int equation) {
  vq_rt::ContainerState* state = ReadyFor(*this, equation);
  // Without a window patternEnd is null: the cursor test refuses that too.
  if (state == nullptr || p >= state->patternEnd) [[unlikely]]
    return AddReferenceAtLength(*this, reference, p, q, equation);
  const int column = state->KnownColumn(reference);
  // A reference with no known column takes the full path, which looks its column up and checks
  // everything again.
  if (column < 0) [[unlikely]]
    return AddReferenceAtLength(*this, reference, p, q, equation);
  state->stream.AddReferenceInRoom(column, &reference);
  // The cursors advance only after the token is in, as they do in the full path.
  ++p;
  ++q;
  if (vq_rt::Recording(vq_rt::EventKind::AddTermReference)) [[unlikely]]
    return RecordReference(*this, reference, equation);
}

void VQ_ModelType::StreamProcedure(VQ_ProcedureType* procedure, int sequence, int equation, const char* name) {
  vq_rt::ContainerState& state = State();
  if (procedure == nullptr) vq_rt::Raise("%s: a procedure expression without its procedure", DisplayName().c_str());
  if (sequence < 1)
    vq_rt::Raise("%s: procedure %s given output number %d", DisplayName().c_str(), procedure->Name(), sequence);
  OpenEquation(*this, state, equation);
  // emitted.back() exists, because OpenEquation just confirmed that this equation is the open one.
  const vq_rt::EmittedEquation open = state.emitted.back();
  // Marks the equation, adds no token.
  if (state.stream.Size() != open.firstToken || open.hasProcedure)
    vq_rt::Raise("%s: procedure %s expression in equation %d after other terms", DisplayName().c_str(),
                 procedure->Name(), equation);
  state.emitted.MarkProcedure(procedure, sequence);
  if (vq_rt::Recording(vq_rt::EventKind::AddProcExpression))
    vq_rt::RecordCall(vq_rt::EventKind::AddProcExpression, this)
        .Object(procedure)
        .Name(name != nullptr ? name : "null")
        .Numbers(sequence, equation);
}

// ---------------------------------------------------------------------------

template <class Base>
VQ_WithExtensions<Base>::VQ_WithExtensions() = default;
template <class Base>
VQ_WithExtensions<Base>::VQ_WithExtensions(const VQ_WithExtensions& other) : Base(other) {}
template <class Base>
VQ_WithExtensions<Base>& VQ_WithExtensions<Base>::operator=(const VQ_WithExtensions& other) {
  Base::operator=(other);
  return *this;
}
template <class Base>
VQ_WithExtensions<Base>::~VQ_WithExtensions() = default;
template <class Base>
void VQ_WithExtensions<Base>::ResetExpressions() {
  // this-> is needed because Base is a dependent base; each virtual entry point forwards to the
  // model's non-virtual stream call.
  this->StreamReset();
}
template <class Base>
void VQ_WithExtensions<Base>::AddOp(EOp op, int equation) {
  this->StreamOp(op, equation);
}
template <class Base>
void VQ_WithExtensions<Base>::AddTerm(int value, int equation) {
  this->StreamInteger(value, equation);
}
template <class Base>
void VQ_WithExtensions<Base>::AddTerm(double value, int equation) {
  this->StreamReal(value, equation);
}
template <class Base>
void VQ_WithExtensions<Base>::AddTerm(VQ_VarParam& reference, int*& p, int*& q, int equation) {
  this->StreamReference(reference, p, q, equation);
}

template <class Base>
void VQ_WithExtensions<Base>::AddProcExpression(VQ_ProcedureType* procedure, int sequence, int equation,
                                                const char* name) {
  this->StreamProcedure(procedure, sequence, equation, name);
}

// Member definitions of the template live only in this file, so these two bases are the only ones
// whose instantiations exist.
template class VQ_WithExtensions<VQ_ModelType>;
template class VQ_WithExtensions<VQ_PortType>;

VQ_PortType::VQ_PortType() = default;
VQ_PortType::VQ_PortType(const VQ_PortType& other) : VQ_ModelType(other) {}
VQ_PortType& VQ_PortType::operator=(const VQ_PortType& other) {
  VQ_ModelType::operator=(other);
  return *this;
}
VQ_PortType::~VQ_PortType() = default;

bool VQ_PortType::IsAMultiport() const { return false; }
// A plain port counts as exactly one port, whatever the flag.
int VQ_PortType::PortCount(bool) const { return 1; }

VQ_Type* VQ_PortType::GetPort(int& index, bool) {
  // The lowest index is already below zero; lowering it would overflow.
  if (index == INT_MIN || --index < 0) return this;
  return nullptr;
}

void VQ_PortType::DumpStructure() {
  if (vq_rt::Recording(vq_rt::EventKind::DumpStructure))
    vq_rt::RecordCall(vq_rt::EventKind::DumpStructure, this).Name(DisplayName()).Numbers(PortCount(false));
}

VQ_ModelTypeEx::VQ_ModelTypeEx() = default;
VQ_ModelTypeEx::VQ_ModelTypeEx(const VQ_ModelTypeEx& other) = default;
VQ_ModelTypeEx& VQ_ModelTypeEx::operator=(const VQ_ModelTypeEx& other) = default;
VQ_ModelTypeEx::~VQ_ModelTypeEx() = default;

VQ_ModelTypeEx2::VQ_ModelTypeEx2() = default;
VQ_ModelTypeEx2::VQ_ModelTypeEx2(const VQ_ModelTypeEx2& other) = default;
VQ_ModelTypeEx2& VQ_ModelTypeEx2::operator=(const VQ_ModelTypeEx2& other) = default;
VQ_ModelTypeEx2::~VQ_ModelTypeEx2() = default;

VQ_PortTypeEx::VQ_PortTypeEx() = default;
VQ_PortTypeEx::VQ_PortTypeEx(const VQ_PortTypeEx& other) = default;
VQ_PortTypeEx& VQ_PortTypeEx::operator=(const VQ_PortTypeEx& other) = default;
VQ_PortTypeEx::~VQ_PortTypeEx() = default;

VQ_StructureTypeEx::VQ_StructureTypeEx() = default;
VQ_StructureTypeEx::VQ_StructureTypeEx(const VQ_StructureTypeEx& other) = default;
VQ_StructureTypeEx& VQ_StructureTypeEx::operator=(const VQ_StructureTypeEx& other) = default;
VQ_StructureTypeEx::~VQ_StructureTypeEx() = default;

// At most one capture is active at a time; Take reads it on every recorded AddNonZero.
vq_rt::RegisteredVariables* vq_rt::RegisteredVariables::s_Active = nullptr;

// The calls reach RecordNonZero while AddNonZero alone is recorded.
vq_rt::RegisteredVariables::RegisteredVariables(const VQ_ModelType& model, size_t equation,
                                                std::vector<RegisteredVariable>& out)
    : m_Model(model), m_Equation(equation), m_Out(out), m_Recording(Recorder::Selected()) {
  // Saves the recorder's selection, then enables recording of AddNonZero alone, so every
  // AddNonZero takes its recording branch and reaches Take.
  s_Active = this;
  Recorder::Enable(true);
  Recorder::KeepOnly({EventKind::AddNonZero});
}

vq_rt::RegisteredVariables::~RegisteredVariables() {
  // Puts back the selection saved at construction, so recording after the capture is as it was
  // before.
  s_Active = nullptr;
  Recorder::Select(m_Recording);
}

bool vq_rt::RegisteredVariables::Take(VQ_ModelType& model, const VQ_VarParam& reference) {
  if (s_Active == nullptr) return false;
  // Each SetGroupLimits counts one equation more.
  if (&model == &s_Active->m_Model && model.State().counted.size() == s_Active->m_Equation + 1)
    s_Active->m_Out.push_back({&reference, reference.DisplayName()});
  return true;
}
