#pragma once
// What a parameter asks of the runs of class levels (vq_levels.h) as it is
// assigned: whether a derived level's or a holder's default outranks the
// statement, and the default such a level gives it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vq_levels.h"
#include "vq_memory.h"
#include "vq_params.h"

class VQ_ModelType;

namespace vq_rt {

// The statement that runs now where its default may outrank others: a
// derived level's (depth above 0), or a holder's whose models state
// defaults of their own, in a run of levels; or any while changes are
// counted (g_CountingChanges); else null. A parameter that holds no such
// default needs no more than this to be assigned as ever.
extern const LevelStatements* g_StampingStatement;

// While a model whose values others read has its assignments, as a whole
// model settles (vq_settle.h): a count of the assignments that changed a
// value, which with the elements made (AssignmentChanges) tells whether it
// laid something they read.
extern bool g_CountingChanges KYV_OWN;
extern std::uint64_t g_AssignmentChanges KYV_OWN;
KYV_OWN std::uint64_t AssignmentChanges();
// While an open transaction has put back marks and stamps to keep: a
// parameter that goes away then takes itself off that list.
extern bool g_StampJournal KYV_OWN;

// The hidden address a model or member is known by to the runs of levels.
inline std::uintptr_t HiddenKey(const void* object) { return HiddenAddress<const void>::Hide(object); }
// The nearest model `object` lies in, below `outer` (null: at any depth),
// whose levels state defaults of their own: the one a default for it makes
// lay again, and whose own defaults a holder's outrank. Null where none.
KYV_OWN const VQ_ModelType* StatingModelAbove(const VQ_Containable& object, const VQ_Containable* outer = nullptr);

struct KYV_OWN LevelRunState {
  // Members whose statement a derived level's default kept back in this run.
  std::vector<HiddenAddress<VQ_VarParam>> kept;
  bool changed = false;
  // The latest change, for the refusal of defaults that do not settle.
  const VQ_VarParam* member = nullptr;
  std::string before, after;
  // Defaults of an earlier run refused in this call, each with its value.
  std::vector<std::pair<std::uintptr_t, XUValue>> withdrawn;

  // A default assignment of `member` while a stamping statement runs or
  // `member` holds a derived level's or a holder's default: false where
  // the statement is kept back, else it is stored (such a default marked).
  static bool Assign(VQ_VarParam& member, const VQ_Value& value);
  // Whether the statement that runs now is kept back by the default
  // `member` holds; a kept statement is noted for the end of the run.
  static bool Keeps(VQ_VarParam& member);
  // The member's value is no such default any more (noted for a refused
  // run to put back).
  static void Drop(VQ_VarParam& member);
  // The member goes away.
  static void Forget(VQ_VarParam& member) noexcept;
  // See VQ_VarParam::HasGivenValue, for a member that holds such a default.
  static bool Given(const VQ_VarParam& member);
  // ": the default that AssignDefaults of TYPE gives it (statement N), ...",
  // for the refusal of a member's value that is such a default.
  static std::string Origin(const VQ_VarParam& member);
  // An index-set statement of `owner`'s levels stating `value` for `set`:
  // VQ_Error where the set is not the stating level's own.
  static void RefuseStatementOnSetOfOthers(const VQ_Container& owner, const VQ_Set& set, const XUValue& value);
  // The value of `member`, which holds such a default, is refused: noted
  // for the run that may give another.
  static void NoteRefusal(const VQ_VarParam& member) noexcept;
  // Forgets the refusal noted, before a call that may note one.
  static void ClearRefusal() noexcept;
  // The member refused last where it holds a default given by `giver` (by
  // hidden address) and that default was not refused with its value
  // already (`withdrawn`): withdrawn now, and noted there; else null.
  static VQ_VarParam* WithdrawRefused(std::uintptr_t giver,
                                      std::vector<std::pair<std::uintptr_t, XUValue>>& withdrawn);
  // The assignment transaction ends: undone, the defaults' marks are put
  // back as the values are.
  static void EndTransaction(bool committed) noexcept;

  // Of a member that holds such a default: the object that gave it (by
  // hidden address) and the serial of that object's run of levels that gave
  // it last; false for any other.
  static bool GiverOf(const VQ_VarParam& member, std::uintptr_t& giver, std::uint64_t& run);
  // The serial of the latest run of levels begun.
  static std::uint64_t LatestRun();
  // "the default that AssignDefaults of TYPE gives it (statement N)".
  static std::string DefaultText(const VQ_VarParam& member);

 private:
  friend class LevelAssignments;
  // How the statement that runs now stands to a default that the level at
  // `depth` of the object `giver` (a hidden address) gave `member`.
  static constexpr int kOutranked = -1, kElsewhere = 0, kOutranks = 1;
  static int StandingTo(const VQ_VarParam& member, std::uintptr_t giver, int depth);
  // The state of a run of levels, made at its first need.
  static LevelRunState& Of(LevelAssignments& levels);
  // The statement that runs now, where it belongs to the run of levels of
  // the object assigning now.
  static const LevelStatements* Statement();
};

}  // namespace vq_rt
