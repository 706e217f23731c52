#include "vq_driver.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "vq_drive_order.h"
#include "vq_error.h"
#include "vq_format.h"
#include "vq_inspect.h"
#include "vq_links.h"
#include "vq_matrix.h"
#include "vq_recorder.h"

namespace vq_rt {

namespace {
// The model whose hook runs, and the hook: what it reads that no Construct
// registered has no name of its own to be told by.
struct HookPlace {
  const VQ_ModelType* model = nullptr;
  const char* name = nullptr;
};
thread_local HookPlace t_Running;
// The driver whose counting pass runs, and whether a link changed in it.
thread_local const Driver* t_Counting = nullptr;
// The models whose assignments the running assignment pass has taken.
thread_local const std::unordered_set<const VQ_Containable*>* t_Assigned = nullptr;
thread_local bool t_LinkedWhileCounting = false;
// The driver whose emission pass runs.
thread_local const Driver* t_Emitting = nullptr;

// A model's hook, called as the runtime calls it: a foreign throw names the model.
template <class Call>
decltype(auto) Hook(const VQ_ModelType& model, const char* name, Call call) {
  struct Running {
    HookPlace outer = t_Running;
    ~Running() { t_Running = outer; }
  } running;
  t_Running = {&model, name};
  return RefuseForeignThrows([&] { return model.DisplayName(); }, name, call);
}

void LetGo(const std::vector<VQ_Containable*>& held) noexcept {
  for (VQ_Containable* object : held) object->Release();
}
}  // namespace

bool Driver::LiesInOneOf(const VQ_Containable& object, const std::unordered_set<const void*>& tops) {
  // Up to the root, which may itself be held by another.
  for (const VQ_Containable* at = &object; at != nullptr; at = at->Parent())
    if (tops.contains(at)) return true;
  return false;
}

bool Driver::Drives(const VQ_Containable& object) const { return LiesInOneOf(object, m_TopLevel); }

bool DrivenByTheRun(const VQ_Containable& object) { return t_Counting == nullptr || t_Counting->Drives(object); }

std::string MissedBeforeItsLink(const VQ_Containable& object) {
  const Driver* driver = t_Counting != nullptr ? t_Counting : t_Emitting;
  if (driver == nullptr || !driver->m_DimensionsSet || Driver::LiesInOneOf(object, driver->m_Dimensioned)) return "";
  if (!driver->Drives(object)) return kNotDriven;
  return std::string(", which lies in an instance that had no SetDims") +
         (Driver::LiesInOneOf(object, driver->m_Assigned) ? "" : " or assignments") +
         " in this run (a reference linked to it after the models' SetDims comes too late)";
}

const VQ_ModelType* ModelInHook() { return t_Running.model; }

const VQ_ModelType* AssignedBeforeInTheRun(const VQ_Containable& object) {
  if (t_Assigned == nullptr) return nullptr;
  const VQ_Containable* at = &object;
  while (at != nullptr && dynamic_cast<const VQ_ModelType*>(at) == nullptr) at = at->Parent();
  return at != nullptr && t_Assigned->contains(at) ? static_cast<const VQ_ModelType*>(at) : nullptr;
}

void NoteLinkChange() noexcept {
  if (t_Counting != nullptr) t_LinkedWhileCounting = true;
}

std::string RunningHook() {
  return t_Running.model != nullptr ? t_Running.model->DisplayName() + ": " + t_Running.name + ": " : "";
}

Driver::Driver(VQ_ModelType& root, DriveOptions options) : m_Root(root), m_Options(options) {}
Driver::~Driver() { LetGo(m_Held); }

// A hook may let go of a model the pass has listed (linking its reference
// to an instance of its own making) while the pass, the passes after it
// and the report still read that model: each is held until the next list.
void Driver::Collect(bool structure) {
  DriveOrder order(m_Root, structure);
  std::vector<VQ_ModelType*> models = order.TakeModels();
  std::unordered_set<const void*> tops = order.TakeTopLevel();
  std::vector<HeldModels> instances = order.TakeInstances();
  std::vector<VQ_Containable*> held;
  held.reserve(models.size());
  try {
    for (VQ_ModelType* model : models) {
      VQ_Containable& owner = OwnerOf(*model);
      if (owner.RefCount() == 0) continue;  // on the stack, or a member of such
      owner.AddRef();
      held.push_back(&owner);
    }
  } catch (...) {
    LetGo(held);
    throw;
  }
  m_Models = std::move(models);
  m_TopLevel = std::move(tops);
  m_Instances = std::move(instances);
  m_Held.swap(held);
  LetGo(held);
}

void Driver::SetDims() {
  Collect();
  m_Dimensioned = m_TopLevel;
  m_Assigned.clear();
  m_DimensionsSet = true;
  for (VQ_ModelType* model : m_Models) {
    StartPass();
    Hook(*model, "SetDims", [&] { model->SetDims(); });
  }
}

// One transaction over every model: a refusal by any of them puts back what
// the models before it assigned, index sets included, and keeps the
// equations of the run before. The models of each top-level instance
// settle together (vq_settle.h). Once they are all taken, those equations go,
// and then the elements a set no longer holds (of a larger grid run before),
// with their room: no reader, until the next passes, meets a variable gone.
// The transaction, committed, tells which of them the assignments made.
void Driver::ExecuteAssignments() {
  Collect(true);
  m_Assigned = m_TopLevel;
  VQ_AssignmentTransaction transaction;
  {
    std::unordered_set<const VQ_Containable*> assigned;
    struct Assigning {
      const std::unordered_set<const VQ_Containable*>* outer = t_Assigned;
      ~Assigning() { t_Assigned = outer; }
    } assigning;
    t_Assigned = &assigned;
    for (const HeldModels& instance : m_Instances)
      ModelSettling(instance).Settle([&](VQ_ModelType& model) {
        Hook(model, "ExecuteAssignments", [&] { return model.ExecuteAssignments(m_Options.assignA, m_Options.assignB); });
        assigned.insert(&model);
      });
  }
  transaction.Commit();
  for (VQ_ModelType* model : m_Models)
    if (ContainerState* state = model->StateIfAny()) state->DropEquations();
  m_Equations = 0;
  m_NonZeros = 0;
  DropElementsOutsideIndexSets(m_Root);
}

void Driver::SetUpEquations() {
  Collect();
  struct Counting {
    const Driver* outer = t_Counting;
    bool outerLinked = t_LinkedWhileCounting;
    explicit Counting(const Driver* driver) {
      t_Counting = driver;
      t_LinkedWhileCounting = false;
    }
    ~Counting() {
      t_Counting = outer;
      t_LinkedWhileCounting = outerLinked || t_LinkedWhileCounting;
    }
  } counting(this);
  m_ReachesUndriven = false;
  VQ_ModelType::m_stLastGroup = 0;
  m_Equations = 0;
  m_NonZeros = 0;
  VQ_StrictLookups strict;
  for (VQ_ModelType* model : m_Models) {
    int result = Hook(*model, "SetUpEquations", [&] { return model->SetUpEquations(); });
    ContainerState& state = model->State();
    if (result < 0 && !state.countRefusal.empty()) Raise("%s", state.countRefusal.c_str());
    if (result < 0) Raise("%s: the counting pass failed (status %d)", model->DisplayName().c_str(), result);
    m_Equations += state.localEqnCountSet ? state.localEqnCount : 0;
    m_NonZeros += state.countedReferences.size();
  }
  // Not per reference: only where a hook linked a reference during the pass,
  // and the models now reach an instance the run did not list, are the
  // emitted references looked at.
  if (!t_LinkedWhileCounting) return;
  std::unordered_set<const void*> reached = DriveOrder(m_Root).TakeTopLevel();
  m_ReachesUndriven =
      std::any_of(reached.begin(), reached.end(), [&](const void* top) { return !m_TopLevel.contains(top); });
}

void Driver::JacPattern() {
  struct Emitting {
    const Driver* outer = t_Emitting;
    explicit Emitting(const Driver* driver) { t_Emitting = driver; }
    ~Emitting() { t_Emitting = outer; }
  } emitting(this);
  int first = 0;
  VQ_StrictLookups strict;
  for (VQ_ModelType* model : m_Models) {
    ContainerState& state = model->State();
    int counted = state.localEqnCountSet ? state.localEqnCount : 0;
    state.firstEquation = first;
    PatternWindow window(*model, state.countedReferences.size());
    // The count is known: the records grow once, not by doubling and copying.
    if (counted > 0) state.emitted.reserve(static_cast<size_t>(counted));
    int counter = Hook(*model, "JacPattern", [&] { return model->JacPattern(window.p(), window.q(), nullptr); });
    int emitted = static_cast<int>(model->State().emitted.size());
    if (emitted != counted)
      Raise("%s: the emission pass gave %s where the counting pass counted %d", model->DisplayName().c_str(),
            Counted(emitted, "equation").c_str(), counted);
    if (counter - first != counted)
      Raise("%s: JacPattern returned the equation counter %d where its %s, numbered from %d, end%s at %d",
            model->DisplayName().c_str(), counter, Counted(counted, "equation").c_str(), first,
            counted == 1 ? "s" : "", first + counted);
    // Fewer references than registered in all: the first equation that
    // differs names them; the totals, where the streams agree.
    CheckPairing(*model);
    if (window.Used() != state.countedReferences.size())
      Raise("%s: the emission pass referred to %s where the counting pass registered %zu",
            model->DisplayName().c_str(), Counted(static_cast<long long>(window.Used()), "variable").c_str(),
            state.countedReferences.size());
    CheckGroups(*model);
    if (m_ReachesUndriven) [[unlikely]]
      RefuseUndrivenReferences(*model);
    first = counter;
  }
}

void Driver::RefuseUndrivenReferences(VQ_ModelType& model) const {
  const ContainerState& state = model.State();
  for (size_t k = 0; k < state.emitted.size(); ++k) {
    const EmittedEquation equation = state.emitted[k];
    StreamToken token;
    for (Stream::Reader read(state.stream, equation.firstToken, equation.firstToken + state.StreamLength(equation));
         read.Next(token);)
      if (token.kind() == StreamToken::Kind::Reference && token.reference() != nullptr &&
          !Drives(*token.reference()))
        Raise("%s: equation %s (number %zu of the emission pass) reads %s%s", model.DisplayName().c_str(),
              state.EquationName(equation), k + 1, token.reference()->DisplayName().c_str(), kNotDriven);
  }
}

namespace {
// A pass keeps nothing of each equation it counts, so the model counts once
// more, keeping them; unrecorded, and the group numbers as they were. With
// `registered`, the variables it registers for its equation-th equation go
// there.
void CountAgainKeepingEquations(VQ_ModelType& model, std::vector<RegisteredVariable>* registered = nullptr,
                                size_t equation = 0) {
  struct Restore {
    int lastGroup = VQ_ModelType::m_stLastGroup;
    bool recording = Recorder::Enabled();
    ~Restore() {
      VQ_ModelType::m_stLastGroup = lastGroup;
      Recorder::Enable(recording);
    }
  } restore;
  Recorder::Enable(false);
  // Its levels take the group bases they took the first time.
  VQ_ModelType::m_stLastGroup = model.State().lastGroupBeforeCount;
  KeepCountedEquations keep;
  VQ_StrictLookups strict;
  std::optional<RegisteredVariables> gathered;
  if (registered != nullptr) gathered.emplace(model, equation, *registered);
  if (Hook(model, "SetUpEquations", [&] { return model.SetUpEquations(); }) < 0 || !model.State().counted.HasRecords())
    Raise("%s: the emission pass referred to other variables than the counting pass registered",
          model.DisplayName().c_str());
}

// A variable as a message names it; null stands for one that is gone.
std::string NameOf(const VQ_VarParam* variable) {
  return variable != nullptr ? variable->DisplayName() : std::string("a variable that is gone");
}
// Reference `place` (from 0) of an equation is the variable named `name`.
std::string ReferenceIs(size_t place, const std::string& name) {
  return "reference " + std::to_string(place + 1) + " of the equation is " + name;
}
constexpr const char* kAnotherInstance = " of another instance than the counting pass registered";
// What lets a count again tell where the passes part.
constexpr const char* kSameEachCall =
    "; a counting hook registers the same variables each time it is called, and no hook links a reference "
    "anew between the passes";

// Counted again, the model gave other equations than it did the first time.
[[noreturn]] void RaiseCountedOtherAgain(const VQ_ModelType& model) {
  Raise("%s: the emission pass referred to other variables than the counting pass registered, and the counting "
        "hook registered other variables when it was called again, so the equation where the passes part is not "
        "known%s",
        model.DisplayName().c_str(), kSameEachCall);
}

// Within the emission pass: VQ_Error naming the first reference of the
// model's equations to a variable of an instance a reference was linked to
// after the run listed the models; nothing where none is.
void RaiseLinkedWhileEmitting(VQ_ModelType& model, const ContainerState& state) {
  if (t_Emitting == nullptr) return;
  for (size_t k = 0; k < state.emitted.size(); ++k) {
    const EmittedEquation equation = state.emitted[k];
    size_t place = 0;
    StreamToken token;
    for (Stream::Reader read(state.stream, equation.firstToken, equation.firstToken + state.StreamLength(equation));
         read.Next(token);) {
      if (token.kind() != StreamToken::Kind::Reference) continue;
      if (token.reference() != nullptr && !t_Emitting->Drives(*token.reference()))
        Raise("%s: equation %s (number %zu of the emission pass) refers to other variables, or to them in another "
              "order, than the counting pass registered for it: %s%s",
              model.DisplayName().c_str(), state.EquationName(equation), k + 1,
              ReferenceIs(place, NameOf(token.reference())).c_str(), kAnotherInstance);
      ++place;
    }
  }
}

// The digest of the emission pass where each equation ends, against what
// the counting pass kept of its own there: the first that differs. With
// `overrun`, the pass is still open, at a reference beyond all the counting
// pass registered: where every equation before the open one agrees, it is
// the open one that refers to more than its own.
[[noreturn]] void RaiseUnpaired(VQ_ModelType& model, const ContainerState& state,
                                const VQ_VarParam* overrun = nullptr) {
  using namespace reference_digest;
  // Of a pass without records only its sizes and digest are left to judge
  // a count again by: one that differs from it names no equation of it.
  const bool recounted = !state.counted.HasRecords();
  const size_t countedEquations = state.counted.size();
  const size_t countedReferences = state.countedReferences.size();
  if (recounted) CountAgainKeepingEquations(model);
  const size_t equations = state.emitted.size();
  if (recounted && (state.counted.size() != countedEquations || state.countedReferences.size() != countedReferences))
    RaiseCountedOtherAgain(model);
  if (overrun == nullptr && equations != state.counted.size())
    Raise("%s: the emission pass gave %zu equations where the counting pass counted %zu",
          model.DisplayName().c_str(), equations, state.counted.size());
  if (equations == 0)
    Raise("%s: the emission pass referred to other variables than the counting pass registered",
          model.DisplayName().c_str());
  const size_t complete = overrun != nullptr ? equations - 1 : equations;
  uint64_t digest = kEmpty;
  size_t k = 0;
  size_t references = 0;
  for (; k < equations; ++k) {
    const EmittedEquation equation = state.emitted[k];
    digest = WithEquation(digest, equation.group);
    references = 0;
    StreamToken token;
    for (Stream::Reader read(state.stream, equation.firstToken, equation.firstToken + state.StreamLength(equation));
         read.Next(token);)
      if (token.kind() == StreamToken::Kind::Reference) {
        // A variable gone since reads as null, which no variable is.
        digest = WithReference(digest, token.reference());
        ++references;
      }
    if (k == complete || k >= state.counted.size() || Kept(digest) != state.countedReferences.KeptEnd(k)) break;
  }
  if (k == equations) {
    // Counted again, the model registers what it emitted: a hook linked a
    // reference anew between the passes, or the count again is not the one
    // the pass was checked against.
    RaiseLinkedWhileEmitting(model, state);
    if (recounted && state.stream.Digest() == state.countedReferences.Digest())
      RaiseCountedOtherAgain(model);
    k = equations - 1;  // all but the digest's remaining bits agree: the last one
  }
  const EmittedEquation equation = state.emitted[k];
  if (k >= state.counted.size())
    Raise("%s: equation %s (number %zu of the emission pass) is beyond the %zu equations the counting pass counted",
          model.DisplayName().c_str(), state.EquationName(equation), k + 1, state.counted.size());
  const CountedEquation counted = state.counted[k];
  if (equation.group != counted.group)
    Raise("%s: equation %s (number %zu of the emission pass) is in group %d where the counting pass registered it "
          "in group %d",
          model.DisplayName().c_str(), state.EquationName(equation), k + 1, equation.group, counted.group);
  const size_t registered = state.ReferenceCount(counted);
  if (k == complete)
    Raise("%s: equation %s (number %zu of the emission pass) refers to more variables than the %zu the counting pass "
          "registered for it (at %s)",
          model.DisplayName().c_str(), state.EquationName(equation), k + 1, registered,
          overrun->DisplayName().c_str());
  if (references != registered)
    Raise("%s: equation %s (number %zu of the emission pass) refers to %zu variables where the counting pass "
          "registered %zu for it",
          model.DisplayName().c_str(), state.EquationName(equation), k + 1, references, registered);
  // The first reference that differs, against the variables the counting
  // pass registers for the equation once more.
  std::vector<RegisteredVariable> registeredVariables;
  CountAgainKeepingEquations(model, &registeredVariables, k);
  std::string differs;
  size_t place = 0;
  StreamToken token;
  for (Stream::Reader read(state.stream, equation.firstToken, equation.firstToken + state.StreamLength(equation));
       differs.empty() && read.Next(token);) {
    if (token.kind() != StreamToken::Kind::Reference) continue;
    if (place < registeredVariables.size() && token.reference() != registeredVariables[place].variable) {
      const std::string emitted = NameOf(token.reference());
      const std::string& registeredName = registeredVariables[place].name;
      differs = ": " + ReferenceIs(place, emitted) +
                (emitted == registeredName ? kAnotherInstance : " where the counting pass registered " + registeredName);
    }
    ++place;
  }
  // Counted again, the equation has what it emitted, where the count the
  // pass was checked against did not.
  if (differs.empty() && registeredVariables.size() == place)
    differs = ", and the counting hook registered other variables for it when it was called again" +
              std::string(kSameEachCall);
  Raise("%s: equation %s (number %zu of the emission pass) refers to other variables, or to them in another "
        "order, than the counting pass registered for it%s",
        model.DisplayName().c_str(), state.EquationName(equation), k + 1, differs.c_str());
}
}  // namespace

void CheckPairing(VQ_ModelType& model) {
  const ContainerState& state = model.State();
  if (state.stream.Digest() != state.countedReferences.Digest() ||
      state.emitted.size() != state.counted.size()) [[unlikely]]
    RaiseUnpaired(model, state);
}

void RaiseOverrun(VQ_ModelType& model, const VQ_VarParam& reference) {
  RaiseUnpaired(model, model.State(), &reference);
}

// A model's groups follow those of the models before it: one below its
// first would be another model's.
void CheckGroups(VQ_ModelType& model) {
  const ContainerState& state = model.State();
  // The counting pass refuses the top of int, which would leave no group here.
  const int lowest = state.lastGroupBeforeCount < INT_MAX ? state.lastGroupBeforeCount + 1 : INT_MAX;
  const size_t k = state.emitted.Runs().FirstBelow(lowest);
  if (k < state.emitted.size()) [[unlikely]]
    Raise("%s: equation %s (number %zu of the emission pass) is in group %d, below the model's first group %d; a "
          "model's groups are m_GroupBase + g, g from 1",
          model.DisplayName().c_str(), state.EquationName(state.emitted[k]), k + 1, state.emitted[k].group, lowest);
}

void Driver::Run() {
  SetDims();
  ExecuteAssignments();
  SetUpEquations();
  JacPattern();
}

}  // namespace vq_rt
