#include "vq_levels.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "vq_container.h"
#include "vq_driver.h"
#include "vq_error.h"
#include "vq_format.h"
#include "vq_level_defaults.h"

namespace vq_rt {

// Read on every assignment, so kept as the recorder keeps its flags.
const LevelStatements* g_DerivedStatement = nullptr;

namespace {

// A chain of defaults that each read what the base lays from the one before
// takes a run a link; past this many they are taken never to settle.
constexpr int kMostRuns = 8;

std::uint64_t g_RunSerial = 0;
thread_local LevelAssignments* t_Levels = nullptr;
thread_local const LevelStatements* t_Statement = nullptr;

// The derived level whose default a member holds. Addresses are kept
// hidden, so that a leaked model stays a leak in a leak checker's eyes.
struct Stamp {
  std::uintptr_t object;
  int depth;
  std::uint64_t run;  // the run of the levels that gave it last
  const char* signature;
  const char* hook;
  int ordinal;  // 0 for a value in the short form, which carries none
};
std::unordered_map<std::uintptr_t, Stamp>& Stamps() {
  static auto* stamps = new std::unordered_map<std::uintptr_t, Stamp>();
  return *stamps;
}
std::uintptr_t Key(const void* object) { return HiddenAddress<const void>::Hide(object); }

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

}  // namespace

LevelRunState& LevelRunState::Of(LevelAssignments& levels) {
  if (levels.m_State == nullptr) levels.m_State = new LevelRunState();
  return *levels.m_State;
}

const LevelStatements* LevelRunState::Statement() {
  return t_Levels != nullptr && t_Statement != nullptr && t_Statement->m_Levels == t_Levels ? t_Statement : nullptr;
}

int LevelRunState::DepthIn(std::uintptr_t object) {
  if (t_Levels == nullptr || Key(&t_Levels->m_Object) != object) return -1;
  const LevelStatements* statement = Statement();
  return statement != nullptr ? statement->m_Place.depth : 0;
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

}  // namespace

LevelAssignments::LevelAssignments(const VQ_Container& object)
    : m_Object(object), m_Outer(t_Levels), m_Run(++g_RunSerial) {
  t_Levels = this;
}

LevelAssignments::~LevelAssignments() {
  t_Levels = m_Outer;
  delete m_State;
}

bool LevelAssignments::RunAgain() {
  if (m_State == nullptr) return false;
  LevelRunState& state = *m_State;
  bool again = state.changed;
  // A statement kept back for a default its level gives no more takes
  // effect in the next run.
  std::vector<VQ_VarParam*> stale;
  for (VQ_VarParam* member : state.kept)
    if (const Stamp* stamp = StampOf(*member); stamp != nullptr && stamp->run != m_Run) stale.push_back(member);
  for (VQ_VarParam* member : stale) LevelRunState::Drop(*member);
  again = again || !stale.empty();
  if (again && m_Runs >= kMostRuns && state.member != nullptr) {
    const std::string name = state.member->DisplayName();
    const Stamp& stamp = *StampOf(*state.member);
    Raise("%s: %s is %s, %s, where it was %s in the run before: what the levels below lay from it changes it "
          "again, and the defaults of the class levels do not settle in %d runs; give %s a value of the user's "
          "own instead",
          m_Object.DisplayName().c_str(), name.c_str(), state.after.c_str(),
          DefaultOf(stamp.hook, stamp.signature, stamp.ordinal).c_str(), state.before.c_str(), kMostRuns,
          name.c_str());
  }
  if (!again) return false;
  state.kept.clear();
  state.changed = false;
  m_Run = ++g_RunSerial;
  ++m_Runs;
  return true;
}

LevelStatements::LevelStatements(const LevelPlace& place, const char* hook)
    : m_Place(place), m_Hook(hook), m_Levels(t_Levels), m_Outer(t_Statement) {
  t_Statement = this;
  g_DerivedStatement = place.depth > 0 && m_Levels != nullptr ? this : nullptr;
}

LevelStatements::~LevelStatements() {
  t_Statement = m_Outer;
  g_DerivedStatement =
      m_Outer != nullptr && m_Outer->m_Place.depth > 0 && m_Outer->m_Levels != nullptr ? m_Outer : nullptr;
}

bool LevelRunState::Keeps(VQ_VarParam& member) {
  const Stamp* stamp = StampOf(member);
  const int depth = stamp != nullptr ? DepthIn(stamp->object) : -1;
  if (depth < 0 || depth >= stamp->depth) return false;
  Of(*t_Levels).kept.push_back(&member);
  return true;
}

bool LevelRunState::Assign(VQ_VarParam& member, const VQ_Value& value) {
  if (member.LevelDefaultMark() && Keeps(member)) return false;
  const LevelStatements* statement = Statement();
  const int ordinal = value.IsShortForm() ? 0 : value.Ordinal();
  // A derived level's default for a model the run assigned before this one
  // would show a value that model did not lay its grid or arrays from.
  if (statement != nullptr && statement->m_Place.depth > 0 && !LiesIn(member, t_Levels->m_Object))
    if (const VQ_ModelType* before = AssignedBeforeInTheRun(member)) {
      const std::string name = member.DisplayName(), model = t_Levels->m_Object.DisplayName();
      Raise("%s: %s of %s gives %s %s, but %s had its assignments before %s in this run and has laid what it "
            "lays from the value: a default reaches no model driven before its own; give %s a value of the user's "
            "own instead",
            model.c_str(), statement->m_Hook, SignatureName(statement->m_Place.signature).c_str(), name.c_str(),
            ("the default " + QuotedValue(value.Value()) + StatementText(ordinal)).c_str(),
            before->DisplayName().c_str(), model.c_str(), name.c_str());
    }
  if (statement == nullptr || statement->m_Place.depth == 0 ||
      !LiesInBase(member, t_Levels->m_Object, statement->m_Place)) {
    // Any other statement's value is no derived level's default.
    if (member.LevelDefaultMark()) Drop(member);
    member.StoreAssigned(value);
    return true;
  }
  XUValue before, after;
  member.GetValue(before);
  try {
    member.StoreAssigned(value);
  } catch (const VQ_Error& error) {
    // A value of the wrong kind, or outside the bounds or the valid set.
    Raise("%s: %s", error.what(), DefaultOf(statement->m_Hook, statement->m_Place.signature, ordinal).c_str());
  }
  member.GetValue(after);
  Stamps()[Key(&member)] = {Key(&t_Levels->m_Object), statement->m_Place.depth, t_Levels->m_Run,
                            statement->m_Place.signature, statement->m_Hook, ordinal};
  member.SetLevelDefaultMark(true);
  if (!before.Equals(after)) {
    LevelRunState& state = Of(*t_Levels);
    state.changed = true;
    state.member = &member;
    state.before = FormatValue(before);
    state.after = FormatValue(after);
  }
  return true;
}

void LevelRunState::Drop(VQ_VarParam& member) noexcept {
  Stamps().erase(Key(&member));
  member.SetLevelDefaultMark(false);
  for (LevelAssignments* levels = t_Levels; levels != nullptr; levels = levels->m_Outer)
    if (LevelRunState* state = levels->m_State) {
      std::erase(state->kept, &member);
      if (state->member == &member) state->member = nullptr;
    }
}

// A derived level's default is given to the levels below it, and to every
// other object; the level that gave it, and those above, gave it themselves.
bool LevelRunState::Given(const VQ_VarParam& member) {
  const Stamp* stamp = StampOf(member);
  return stamp != nullptr && DepthIn(stamp->object) < stamp->depth;
}

std::string LevelRunState::Origin(const VQ_VarParam& member) {
  const Stamp* stamp = StampOf(member);
  if (stamp == nullptr) return "";
  return ": " + DefaultOf(stamp->hook, stamp->signature, stamp->ordinal) + ", which a value of the user's own overrides";
}

}  // namespace vq_rt
