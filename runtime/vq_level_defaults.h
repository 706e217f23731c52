#pragma once
// What a parameter asks of the runs of class levels (vq_levels.h) as it is
// assigned: whether a derived level's default outranks the statement, and
// the default a derived level gives it.
#include <cstdint>
#include <string>
#include <vector>

#include "vq_levels.h"
#include "vq_params.h"

namespace vq_rt {

// The statement that runs now where it is a derived level's (depth above
// 0) in a run of levels, else null: a parameter that holds no derived
// level's default needs no more than this to be assigned as ever.
extern const LevelStatements* g_DerivedStatement;

struct LevelRunState {
  // Members whose statement a derived level's default kept back in this run.
  std::vector<VQ_VarParam*> kept;
  bool changed = false;
  // The latest change, for the refusal of defaults that do not settle.
  const VQ_VarParam* member = nullptr;
  std::string before, after;

  // A default assignment of `member` while a derived level's statement
  // runs or `member` holds a derived level's default: false where the
  // statement is kept back, else it is stored (a derived level's default
  // for a member of its base marked as such).
  static bool Assign(VQ_VarParam& member, const VQ_Value& value);
  // Whether the statement that runs now is kept back by the default
  // `member` holds; a kept statement is noted for the end of the run.
  static bool Keeps(VQ_VarParam& member);
  // The member's value is no derived level's default any more, or the
  // member goes away.
  static void Drop(VQ_VarParam& member) noexcept;
  // See VQ_VarParam::HasGivenValue, for a member that holds a derived
  // level's default.
  static bool Given(const VQ_VarParam& member);
  // ": the default that AssignDefaults of TYPE gives it (statement N)",
  // for the refusal of a member's value that is a derived level's default.
  static std::string Origin(const VQ_VarParam& member);

 private:
  // The state of a run of levels, made at its first change or kept statement.
  static LevelRunState& Of(LevelAssignments& levels);
  // The statement that runs now, where it belongs to the run of levels of
  // the object assigning now.
  static const LevelStatements* Statement();
  // The depth of the level stating now, where the object assigning now is
  // the one whose hidden address is `object` (0 outside its hooks); -1
  // where another object assigns.
  static int DepthIn(std::uintptr_t object);
};

}  // namespace vq_rt
