// A parameter per node 0..NODES, NODES an input of the type's own: a set
// too large for the runtime comes from the user's value. P(0), made by the
// frame's non-throwing new, is the first small object of a run.
#include "vq_module_frame.h"

class VQ_PARAMETERTABLE : public VQ_GeneratedLevel<VQ_PARAMETERTABLE, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model PARAMETERTABLE\tV8.4"; }
  explicit VQ_PARAMETERTABLE(bool bConstruct = true) : NODES(true) {
    if (bConstruct) Construct();
  }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(NODES, "NODES");
    Register(VQ_P_SET1, "VQ_P_SET1");
    Register(P, "P");
  }
  void BindArrays() { P.SetDim(VQ_P_SET1); }
  void AssignIndexSets(int a, int b, int pass) {
    brantel::AssignmentStatements put(*this, a, b);
    put.IndexSet(VQ_P_SET1, VQ_IntSetValue(0, NODES.v()), 1, pass);
  }
  void AssignDefaults(int a, int b) {
    brantel::AssignmentStatements put(*this, a, b);
    put.Assign(NODES, 2, 2);
    put.Assign(P(0), 1.0, 3);
  }
  VQ_INTEGERPARAMETER NODES;
  VQ_INTEGERSET VQ_P_SET1;
  VQ_ARRAY_I<VQ_REALPARAMETER, VQ_REALPARAMETER> P;
};

BRANTEL_EXPORT_TYPE(PARAMETERTABLE)
