#include "vq_levels.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "vq_container.h"
#include "vq_driver.h"
#include "vq_error.h"
#include "vq_format.h"
#include "vq_level_defaults.h"
#include "vq_settle.h"

namespace vq_rt {

// Read on every assignment, so kept as the recorder keeps its flags.
const LevelStatements* g_StampingStatement = nullptr;
bool g_CountingChanges = false;
std::uint64_t g_AssignmentChanges = 0;
bool g_StampJournal = false;

namespace {

// A chain of defaults that each read what the base lays from the one before
// takes a run a link; past this many they are taken never to settle.
constexpr int kMostRuns = 8;

std::uint64_t g_RunSerial = 0;
thread_local LevelAssignments* t_Levels = nullptr;
thread_local const LevelStatements* t_Statement = nullptr;
// The member whose default a check refused last (see NoteRefusal).
thread_local const VQ_VarParam* t_Refused = nullptr;

// The level whose default a member holds: a derived level of the member's
// object, or a level of a model that holds it. Addresses are kept hidden,
// so that a leaked model stays a leak in a leak checker's eyes.
struct Stamp {
  std::uintptr_t object;
  int depth;
  std::uint64_t run;  // the run of the object's levels that gave it last
  const char* signature;
  const char* hook;
  int ordinal;  // 0 for a value in the short form, which carries none
};
std::unordered_map<std::uintptr_t, Stamp>& Stamps() {
  static auto* stamps = new std::unordered_map<std::uintptr_t, Stamp>();
  return *stamps;
}
std::uintptr_t Key(const void* object) { return HiddenKey(object); }

// " (statement 2)"; "" for a value in the short form.
std::string StatementText(int ordinal) {
  return ordinal != 0 ? " (statement " + std::to_string(ordinal) + ")" : std::string();
}
// "the default that AssignDefaults of AXIS gives it (statement 2)"
std::string DefaultOf(const char* hook, const char* signature, int ordinal) {
  return std::string("the default that ") + hook + " of " + SignatureName(signature) + " gives it" +
         StatementText(ordinal);
}
const Stamp* StampOf(const VQ_VarParam& member) {
  auto stamp = Stamps().find(Key(&member));
  return stamp != Stamps().end() ? &stamp->second : nullptr;
}

// The marks and stamps an open assignment transaction changed, as they
// were before, for a refused run to put back with the values. A stamp
// dropped meanwhile is kept here, not freed, so that putting it back
// allocates nothing.
using StampNode = std::unordered_map<std::uintptr_t, Stamp>::node_type;
struct Journal {
  struct Entry {
    HiddenAddress<VQ_VarParam> member;  // null once it went away
    bool had;
    Stamp stamp;
    StampNode dropped;  // the stamp it had, where dropped since
  };
  std::vector<Entry> entries;
  std::unordered_map<std::uintptr_t, size_t> index;  // by member
};
Journal* g_Journal = nullptr;  // made at the first need: ending a transaction allocates nothing

void Remember(VQ_VarParam& member) {
  if (!VQ_AssignmentTransaction::Open()) return;
  if (g_Journal == nullptr) g_Journal = new Journal();
  Journal& journal = *g_Journal;
  const std::uintptr_t key = Key(&member);
  if (journal.index.contains(key)) return;
  const Stamp* stamp = StampOf(member);
  journal.entries.push_back({&member, stamp != nullptr, stamp != nullptr ? *stamp : Stamp{}, {}});
  try {
    journal.index.emplace(key, journal.entries.size() - 1);
  } catch (...) {
    journal.entries.pop_back();
    throw;
  }
  g_StampJournal = true;
}

// Erases the member's stamp, keeping it where the journal will put it back.
void EraseStamp(std::uintptr_t key) noexcept {
  if (g_StampJournal)
    if (auto entry = g_Journal->index.find(key); entry != g_Journal->index.end()) {
      Journal::Entry& kept = g_Journal->entries[entry->second];
      if (kept.had && kept.dropped.empty()) {
        kept.dropped = Stamps().extract(key);
        return;
      }
    }
  Stamps().erase(key);
}

}  // namespace

const VQ_ModelType* StatingModelAbove(const VQ_Containable& object, const VQ_Containable* outer) {
  for (const VQ_Containable* at = object.Parent(); at != nullptr && at != outer; at = at->Parent())
    if (const auto* model = dynamic_cast<const VQ_ModelType*>(at); model != nullptr && model->StatesAssignments())
      return model;
  return nullptr;
}

LevelRunState& LevelRunState::Of(LevelAssignments& levels) {
  if (levels.m_State == nullptr) levels.m_State = new LevelRunState();
  return *levels.m_State;
}

const LevelStatements* LevelRunState::Statement() {
  return t_Levels != nullptr && t_Statement != nullptr && t_Statement->m_Levels == t_Levels ? t_Statement : nullptr;
}

namespace {

// The property of `object` that `member` lies in, at whatever depth; null
// where it lies elsewhere.
const VQ_Containable* PropertyAbove(const VQ_VarParam& member, const VQ_Container& object) {
  const VQ_Containable* at = &member;
  while (at->Parent() != nullptr && at->Parent() != &object) at = at->Parent();
  return at->Parent() == &object ? at : nullptr;
}
bool LiesIn(const VQ_VarParam& member, const VQ_Container& object) { return PropertyAbove(member, object) != nullptr; }

// Whether `member` lies in the part of `object` that `place`'s base levels
// registered: the property it lies in is a member of the base. What a
// derived level registered itself its base never reads.
bool LiesInBase(const VQ_VarParam& member, const VQ_Container& object, const LevelPlace& place) {
  const VQ_Containable* at = PropertyAbove(member, object);
  if (at == nullptr) return false;
  const char* address = reinterpret_cast<const char*>(at);
  const char* base = static_cast<const char*>(place.base);
  return address >= base && address < base + place.baseSize;
}

// Whether the object of hidden address `giver` holds `object`.
bool Holds(std::uintptr_t giver, const VQ_Containable& object) {
  for (const VQ_Containable* at = object.Parent(); at != nullptr; at = at->Parent())
    if (Key(at) == giver) return true;
  return false;
}

}  // namespace

// A lower level of the object that gave the default, or a model that
// object holds, gives way to it; the level that gave it, a level above it
// and a model that holds the object that gave it outrank it; for every
// other object it is given, as a user's value is.
int LevelRunState::StandingTo(const VQ_VarParam& member, std::uintptr_t giver, int depth) {
  if (t_Levels == nullptr) return kElsewhere;
  const VQ_Container& object = t_Levels->m_Object;
  if (Key(&object) == giver) {
    const LevelStatements* statement = Statement();
    return (statement != nullptr ? statement->m_Place.depth : 0) < depth ? kOutranked : kOutranks;
  }
  if (Holds(giver, object)) return kOutranked;
  return LiesIn(member, object) ? kOutranks : kElsewhere;
}

LevelAssignments::LevelAssignments(const VQ_Container& object)
    : m_Object(object), m_Outer(t_Levels), m_Run(++g_RunSerial) {
  const ModelSettling* settling = ModelSettling::Current();
  m_HolderStates = settling != nullptr && settling->HolderStates(object);
  t_Levels = this;
  t_Refused = nullptr;
}

LevelAssignments::~LevelAssignments() {
  t_Levels = m_Outer;
  delete m_State;
}

void LevelAssignments::StartRun() {
  if (m_State != nullptr) {
    m_State->kept.clear();
    m_State->changed = false;
  }
  m_Run = ++g_RunSerial;
  ++m_Runs;
  t_Refused = nullptr;
}

bool LevelAssignments::RunAgain() {
  if (m_State == nullptr) return false;
  LevelRunState& state = *m_State;
  bool again = state.changed;
  // A statement kept back for a default its level gives no more takes
  // effect in the next run; one kept back by a holder's default is the
  // holder's to tell, once it has run.
  const std::uintptr_t self = Key(&m_Object);
  std::vector<VQ_VarParam*> stale;
  for (const HiddenAddress<VQ_VarParam>& kept : state.kept) {
    auto stamp = Stamps().find(Key(kept));
    if (stamp == Stamps().end()) continue;  // dropped since, or gone
    if (stamp->second.object != self) {
      if (ModelSettling* settling = ModelSettling::Current()) settling->KeptForHolder(*kept);
    } else if (stamp->second.run != m_Run) {
      stale.push_back(kept);
    }
  }
  for (VQ_VarParam* member : stale) LevelRunState::Drop(*member);
  again = again || !stale.empty();
  if (again && m_Runs >= kMostRuns && state.member != nullptr) {
    const std::string name = state.member->DisplayName();
    Raise("%s: %s is %s, %s, where it was %s in the run before: what the levels below lay from it changes it "
          "again, and the defaults of the class levels do not settle in %d runs; give %s a value of the user's "
          "own instead",
          m_Object.DisplayName().c_str(), name.c_str(), state.after.c_str(),
          LevelRunState::DefaultText(*state.member).c_str(), state.before.c_str(), kMostRuns, name.c_str());
  }
  if (!again) return false;
  StartRun();
  return true;
}

bool LevelAssignments::RunAgainWithoutRefusedDefault() {
  if (m_Runs >= kMostRuns) return false;
  if (LevelRunState::WithdrawRefused(Key(&m_Object), LevelRunState::Of(*this).withdrawn) == nullptr) return false;
  StartRun();
  return true;
}

LevelStatements::LevelStatements(const LevelPlace& place, const char* hook)
    : m_Place(place), m_Hook(hook), m_Levels(t_Levels), m_Outer(t_Statement) {
  t_Statement = this;
  g_StampingStatement = ThroughTheLevels() ? this : nullptr;
}

LevelStatements::~LevelStatements() {
  t_Statement = m_Outer;
  g_StampingStatement = m_Outer != nullptr && m_Outer->ThroughTheLevels() ? m_Outer : nullptr;
}

// A derived level's default and a holder's outrank others; while changes
// are counted, every statement takes the way through the levels that
// counts them, so that a plain assignment need not ask.
bool LevelStatements::ThroughTheLevels() const {
  return m_Levels != nullptr && (m_Place.depth > 0 || m_Levels->m_HolderStates || g_CountingChanges);
}

bool LevelRunState::Keeps(VQ_VarParam& member) {
  const Stamp* stamp = StampOf(member);
  if (stamp == nullptr || StandingTo(member, stamp->object, stamp->depth) != kOutranked) return false;
  Of(*t_Levels).kept.push_back(&member);
  return true;
}

bool LevelRunState::Assign(VQ_VarParam& member, const VQ_Value& value) {
  if (member.LevelDefaultMark() && Keeps(member)) return false;
  const LevelStatements* statement = Statement();
  const int ordinal = value.IsShortForm() ? 0 : value.Ordinal();
  const auto plain = [&] {
    // Any other statement's value is no such default.
    if (member.LevelDefaultMark()) Drop(member);
    member.StoreAssignedCounting(value);
    return true;
  };
  if (statement == nullptr || (statement->m_Place.depth == 0 && !t_Levels->m_HolderStates)) return plain();
  const VQ_Container& object = t_Levels->m_Object;
  // A default for a model the run assigned before this one would show a
  // value that model did not lay its grid or arrays from.
  if (!LiesIn(member, object)) {
    if (const VQ_ModelType* before = AssignedBeforeInTheRun(member)) {
      const std::string name = member.DisplayName(), model = object.DisplayName();
      Raise("%s: %s of %s gives %s %s, but %s had its assignments before %s in this run and has laid what it "
            "lays from the value: a default reaches no model driven before its own; give %s a value of the user's "
            "own instead",
            model.c_str(), statement->m_Hook, SignatureName(statement->m_Place.signature).c_str(), name.c_str(),
            ("the default " + QuotedValue(value.Value()) + StatementText(ordinal)).c_str(),
            before->DisplayName().c_str(), model.c_str(), name.c_str());
    }
    return plain();
  }
  const VQ_Container* held = t_Levels->m_HolderStates ? StatingModelAbove(member, &object) : nullptr;
  if (held == nullptr && (statement->m_Place.depth == 0 || !LiesInBase(member, object, statement->m_Place)))
    return plain();
  XUValue before, after;
  member.GetValue(before);
  try {
    member.StoreAssigned(value);
  } catch (const VQ_Error& error) {
    // A value of the wrong kind, or outside the bounds or the valid set.
    Raise("%s: %s", error.what(), DefaultOf(statement->m_Hook, statement->m_Place.signature, ordinal).c_str());
  }
  member.GetValue(after);
  Remember(member);
  Stamps()[Key(&member)] = {Key(&object), statement->m_Place.depth, t_Levels->m_Run, statement->m_Place.signature,
                            statement->m_Hook, ordinal};
  member.SetLevelDefaultMark(true);
  if (before.Equals(after)) return true;
  if (g_CountingChanges) ++g_AssignmentChanges;
  if (held != nullptr) {
    // The model held lays again from it; its own levels do not read it.
    if (ModelSettling* settling = ModelSettling::Current())
      settling->HeldDefaultChanged(member, *held, FormatValue(before), FormatValue(after));
    return true;
  }
  LevelRunState& state = Of(*t_Levels);
  state.changed = true;
  state.member = &member;
  state.before = FormatValue(before);
  state.after = FormatValue(after);
  return true;
}

void LevelRunState::Drop(VQ_VarParam& member) {
  Remember(member);
  EraseStamp(Key(&member));
  member.SetLevelDefaultMark(false);
  for (LevelAssignments* levels = t_Levels; levels != nullptr; levels = levels->m_Outer)
    if (LevelRunState* state = levels->m_State; state != nullptr && state->member == &member) state->member = nullptr;
}

void LevelRunState::Forget(VQ_VarParam& member) noexcept {
  const std::uintptr_t key = Key(&member);
  Stamps().erase(key);
  member.SetLevelDefaultMark(false);
  if (g_StampJournal)
    if (auto entry = g_Journal->index.find(key); entry != g_Journal->index.end()) {
      g_Journal->entries[entry->second].member = nullptr;
      g_Journal->index.erase(entry);
    }
  if (t_Refused == &member) t_Refused = nullptr;
  for (LevelAssignments* levels = t_Levels; levels != nullptr; levels = levels->m_Outer)
    if (LevelRunState* state = levels->m_State; state != nullptr && state->member == &member) state->member = nullptr;
}

// Put back in two rounds, those given in the transaction taken away first:
// the stamps never outnumber those there were before, so the table, whose
// buckets never shrink, takes back the ones kept without growing.
void LevelRunState::EndTransaction(bool committed) noexcept {
  if (!g_StampJournal) return;
  Journal& journal = *g_Journal;
  if (!committed) {
    for (Journal::Entry& entry : journal.entries) {
      VQ_VarParam* member = entry.member;
      if (member == nullptr) continue;
      member->SetLevelDefaultMark(entry.had);
      auto stamp = Stamps().find(Key(member));
      if (!entry.had) {
        if (stamp != Stamps().end()) Stamps().erase(stamp);
      } else if (stamp != Stamps().end()) {
        stamp->second = entry.stamp;
        entry.dropped = StampNode();
      }
    }
    for (Journal::Entry& entry : journal.entries)
      if (entry.member != nullptr && !entry.dropped.empty()) {
        entry.dropped.mapped() = entry.stamp;
        Stamps().insert(std::move(entry.dropped));
      }
  }
  journal.entries.clear();
  journal.index.clear();
  g_StampJournal = false;
}

// A derived level's default is given to the levels below it, and to every
// other object; the level that gave it, and those above, gave it themselves.
// So for a holder's default and the models it holds.
bool LevelRunState::Given(const VQ_VarParam& member) {
  const Stamp* stamp = StampOf(member);
  return stamp != nullptr && StandingTo(member, stamp->object, stamp->depth) != kOutranks;
}

std::string LevelRunState::Origin(const VQ_VarParam& member) {
  const Stamp* stamp = StampOf(member);
  if (stamp == nullptr) return "";
  return ": " + DefaultOf(stamp->hook, stamp->signature, stamp->ordinal) + ", which a value of the user's own overrides";
}

std::string LevelRunState::DefaultText(const VQ_VarParam& member) {
  const Stamp* stamp = StampOf(member);
  return stamp != nullptr ? DefaultOf(stamp->hook, stamp->signature, stamp->ordinal) : std::string("a default");
}

// What a level's index-set statement may state: a set it registered itself.
// One its base levels or a model it holds registered is theirs to compute,
// and a value stated over theirs would lay arrays they do not describe.
void LevelRunState::RefuseStatementOnSetOfOthers(const VQ_Container& owner, const VQ_Set& set, const XUValue& value) {
  const LevelStatements* statement = Statement();
  if (statement == nullptr || &t_Levels->m_Object != &owner) return;
  if (set.Parent() == &owner && statement->m_Place.depth == 0) return;  // the level's own, as most are
  std::string computes;
  const VQ_Containable* model = set.Parent();
  while (model != nullptr && dynamic_cast<const VQ_ModelType*>(model) == nullptr) model = model->Parent();
  if (model != &owner) computes = model != nullptr ? model->DisplayName() + " computes" : "another model computes";
  else if (statement->m_Place.depth > 0 && LiesInBase(set, owner, statement->m_Place))
    computes = "the levels " + SignatureName(statement->m_Place.signature) + " derives from compute";
  else
    return;
  Raise("%s: %s of %s states the index set %s = %s, which %s; a level states only the index sets it registers itself",
        owner.DisplayName().c_str(), statement->m_Hook, SignatureName(statement->m_Place.signature).c_str(),
        set.DisplayName().c_str(), FormatValue(value).c_str(), computes.c_str());
}

void LevelRunState::NoteRefusal(const VQ_VarParam& member) noexcept { t_Refused = &member; }
void LevelRunState::ClearRefusal() noexcept { t_Refused = nullptr; }

VQ_VarParam* LevelRunState::WithdrawRefused(std::uintptr_t giver,
                                            std::vector<std::pair<std::uintptr_t, XUValue>>& withdrawn) {
  auto* member = const_cast<VQ_VarParam*>(t_Refused);
  if (member == nullptr) return nullptr;
  const Stamp* stamp = StampOf(*member);
  if (stamp == nullptr || stamp->object != giver) return nullptr;
  XUValue value;
  member->GetValue(value);
  const std::uintptr_t key = Key(member);
  for (const auto& [refused, was] : withdrawn)
    if (refused == key && was.Equals(value)) return nullptr;
  withdrawn.emplace_back(key, value);
  t_Refused = nullptr;
  Drop(*member);
  return member;
}

bool LevelRunState::GiverOf(const VQ_VarParam& member, std::uintptr_t& giver, std::uint64_t& run) {
  const Stamp* stamp = StampOf(member);
  if (stamp == nullptr) return false;
  giver = stamp->object;
  run = stamp->run;
  return true;
}

std::uint64_t LevelRunState::LatestRun() { return g_RunSerial; }

}  // namespace vq_rt
