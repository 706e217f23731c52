#pragma once
// The class levels of one object assign in turn, each base level before the
// levels derived from it, so a base lays what it computes (a grid, the
// index sets of its arrays) before a derived level's defaults are known. A
// derived level's default for a member of its base levels therefore
// outranks theirs, and the levels run again, as often as it takes, until
// the values they give settle. So does a holder's default for a member of a
// model it holds, over every default that model's own levels give it (see
// vq_settle.h). A user's own value wins over every default.
#include <cstddef>
#include <cstdint>

#include "vq_api.h"

class VQ_Container;
class VQ_VarParam;
class VQ_Value;

namespace vq_rt {

struct LevelRunState;

// One call of an object's assignments, around every run of its levels.
class KYV_API LevelAssignments {
 public:
  explicit LevelAssignments(const VQ_Container& object);
  ~LevelAssignments();
  LevelAssignments(const LevelAssignments&) = delete;
  LevelAssignments& operator=(const LevelAssignments&) = delete;

  // After a run of every level: whether they must run again, because a
  // derived level's default changed a value of its base levels' members,
  // or a base statement was kept back for a default no level gives any
  // more. VQ_Error where the defaults do not settle.
  bool RunAgain();
  // Where a run of the levels was refused for a value that is a derived
  // level's default of an earlier run: whether they run again with the
  // base computing that value itself, as the level may give another now. A
  // default refused again with the value it was refused with is not.
  bool RunAgainWithoutRefusedDefault();

 private:
  friend struct LevelRunState;
  friend class LevelStatements;
  void StartRun();
  const VQ_Container& m_Object;
  LevelAssignments* m_Outer;
  std::uint64_t m_Run;  // the serial of the current run of the levels
  int m_Runs = 1;
  bool m_HolderStates;  // the object holds models with statements of their own
  LevelRunState* m_State = nullptr;  // made at the first change, kept statement or refusal
};

// One class level, while a hook of it states defaults and index sets: its
// depth (0 for the lowest generated level), its type signature and hook,
// and where its base lies in the object, which holds the members its base
// levels registered.
struct LevelPlace {
  int depth;
  const char* signature;
  const void* base;
  size_t baseSize;
};
class KYV_API LevelStatements {
 public:
  LevelStatements(const LevelPlace& place, const char* hook);
  ~LevelStatements();
  LevelStatements(const LevelStatements&) = delete;
  LevelStatements& operator=(const LevelStatements&) = delete;

 private:
  friend struct LevelRunState;
  // Whether its statements take the way through the levels (see
  // g_StampingStatement).
  bool ThroughTheLevels() const;
  LevelPlace m_Place;
  const char* m_Hook;
  LevelAssignments* m_Levels;  // the run it belongs to; null outside one
  const LevelStatements* m_Outer;
};

}  // namespace vq_rt
