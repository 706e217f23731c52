// Calls of INTERP counted before their arguments are laid out and bound:
// one never described, one laid out (LastArgument) and never bound.
#include "vq_module_frame.h"

template <class Self, bool kLaidOut>
class UnboundCall : public VQ_GeneratedLevel<Self, VQ_GENERICMODEL> {
 public:
  UnboundCall() : CALL(false, 0) {}
  void Construct() {
    VQ_GENERICMODEL::Construct();
    this->Register(X, "X");
    this->Register(Y, "Y");
  }
  int CountOwnEquations(int& count) {
    if constexpr (kLaidOut) {
      CALL.Argument(X);
      CALL.Argument();
      CALL.SetDimensionSize(1);
      CALL.Element(X);
      CALL.Argument();
      CALL.SetDimensionSize(1);
      CALL.Element(X);
      CALL.Argument(2);
      CALL.Argument(Y);
      CALL.LastArgument();
    }
    CALL.NZAndEqnContribution(this, this->m_GroupBase + 1, count);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    CALL.CreateEquationsAndSetGroup(this->m_GroupBase + 1, 0, p, q, counter, this, "CALL_Y", 0);
  }
  VQ_REALVARIABLE X, Y;
  VQProc_INTERPOLATE CALL;
};

#define UNBOUND_CALL_TYPE(NAME, LAID_OUT)                                   \
  class VQ_##NAME : public UnboundCall<VQ_##NAME, LAID_OUT> {               \
   public:                                                                  \
    static const char* VQ_ContainerId() { return "Model " #NAME "\tV8.4"; } \
    explicit VQ_##NAME(bool bConstruct = true) {                            \
      if (bConstruct) this->Construct();                                    \
    }                                                                       \
  };                                                                        \
  BRANTEL_EXPORT_TYPE(NAME)

UNBOUND_CALL_TYPE(UNBOUNDCALL, false)
UNBOUND_CALL_TYPE(LAIDOUTCALL, true)
