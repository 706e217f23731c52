#pragma once
// Drives a model tree as a simulation would: dimensions, assignments, the
// counting pass and the emission pass, over every instance of the tree.
#include <unordered_set>
#include <vector>

#include "vq_equations.h"

namespace vq_rt {

struct HeldModels;

struct DriveOptions {
  int assignA = 1;  // the two arguments ExecuteAssignments receives
  int assignB = 0;
};

class KYV_API Driver {
 public:
  explicit Driver(VQ_ModelType& root, DriveOptions options = DriveOptions());
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  void SetDims();
  // The assignments of every model; a refusal leaves every model as it was.
  void ExecuteAssignments();
  // Counting pass of every model; VQ_Error when one fails.
  void SetUpEquations();
  // Emission pass of every model; VQ_Error when a model emits other
  // equations than it counted, refers in one to other variables, or to a
  // variable of an instance the run does not drive (one a reference was
  // linked to while the models were counted).
  void JacPattern();
  // All four phases.
  void Run();

  // Models in the order they are driven (vq_drive_order.h): each top-level
  // instance after those it refers to, the root last; within one, a holder
  // before the models it holds, and a model after those it refers to.
  // Listed anew by each pass but the emission pass, each model is kept
  // alive (by what owns it) until the next list or the driver's end,
  // whatever a hook links meanwhile; one that nothing counts (on the stack,
  // or a member of such) lives by its own scope.
  const std::vector<VQ_ModelType*>& Models() const { return m_Models; }
  int EquationCount() const { return m_Equations; }
  size_t NonZeroCount() const { return m_NonZeros; }
  // Whether `object` lies in a top-level instance of Models().
  bool Drives(const VQ_Containable& object) const;

 private:
  // Lists the models; with `structure`, m_Instances has what their
  // assignments settle by, else the order alone.
  void Collect(bool structure = false);
  // After its emission pass: VQ_Error naming the first equation of `model`
  // that reads a variable the run does not drive.
  void RefuseUndrivenReferences(VQ_ModelType& model) const;
  friend KYV_API bool DrivenByTheRun(const VQ_Containable& object);
  friend KYV_API std::string MissedBeforeItsLink(const VQ_Containable& object);
  // Whether `object` lies in one of `tops`.
  static bool LiesInOneOf(const VQ_Containable& object, const std::unordered_set<const void*>& tops);

  VQ_ModelType& m_Root;
  DriveOptions m_Options;
  std::vector<VQ_ModelType*> m_Models;
  std::vector<HeldModels> m_Instances;  // m_Models, by top-level instance
  std::unordered_set<const void*> m_TopLevel;  // the top-level instances of m_Models
  // Those the last SetDims and assignments passes listed; until SetDims, none.
  std::unordered_set<const void*> m_Dimensioned, m_Assigned;
  bool m_DimensionsSet = false;
  // The counting pass's hooks linked a reference of the models to a
  // top-level instance that is not among them.
  bool m_ReachesUndriven = false;
  std::vector<VQ_Containable*> m_Held;  // one count on each, for m_Models
  int m_Equations = 0;
  size_t m_NonZeros = 0;
};

// Within a driver's counting pass: whether the run drives what `object`
// lies in, the top-level instance above it being the root or one the root
// reaches. One that a relinked reference let go of is driven no more, and
// one a reference was linked to in the pass is not driven yet. True outside
// such a pass, where no run is known.
KYV_API bool DrivenByTheRun(const VQ_Containable& object);
// Why a variable that lies in an instance the run does not drive is refused,
// after its name.
inline constexpr const char* kNotDriven =
    ", which lies in an instance the run does not drive: it had no SetDims, assignments or count in this run (a "
    "reference linked to it while the models are counted comes too late)";
// Within a driver's assignment pass: the model `object` lies in (the
// nearest) where it has had its assignments in it already, so that what it
// lays from a value given it now is laid; else null.
KYV_API const VQ_ModelType* AssignedBeforeInTheRun(const VQ_Containable& object);
// The model whose hook the driver runs now; null where none runs.
KYV_API const VQ_ModelType* ModelInHook();

// After a model's two passes: VQ_Error naming the first equation whose
// group or references the emission pass gave otherwise than the counting
// pass registered them (other variables, another order or another number).
KYV_API void CheckPairing(VQ_ModelType& model);
// Within a model's emission pass, at a reference beyond all its counting
// pass registered: VQ_Error naming the first equation that differs.
[[noreturn]] KYV_API void RaiseOverrun(VQ_ModelType& model, const VQ_VarParam& reference);
// After a model's emission pass: VQ_Error naming the first equation in a
// group below the model's first.
KYV_API void CheckGroups(VQ_ModelType& model);

}  // namespace vq_rt
