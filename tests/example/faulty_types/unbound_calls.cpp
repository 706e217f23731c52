// Calls of INTERP counted before their arguments are laid out and bound:
// one never described, one laid out (LastArgument) and never bound; and
// calls described with one element past their table's set.
#include "faulty_types.h"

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

FAULTY_TYPE_OF(UNBOUNDCALL, UnboundCall, false)
FAULTY_TYPE_OF(LAIDOUTCALL, UnboundCall, true)

// INTERP over the table XA of one point, its set S {1}, described with the
// element XA(2) too: in AssignDefaults, sized for two, so the look-up makes
// XA(2) outside S (OUTSIDECALL), or in the counting pass, sized for one
// (ONEMORECALL).
template <class Self, bool kInAssignments>
class CallPastItsSet : public VQ_GeneratedLevel<Self, VQ_GENERICMODEL> {
 public:
  CallPastItsSet() : CALL(false, 0) {}
  void Construct() {
    VQ_GENERICMODEL::Construct();
    this->Register(X, "X");
    this->Register(Y, "Y");
    this->Register(S, "S");
    this->Register(XA, "XA");
  }
  void BindArrays() { XA.SetDim(S); }
  void AssignIndexSets(int a, int b, int pass) {
    brantel::AssignmentStatements put(*this, a, b);
    put.IndexSet(S, VQ_IntSetValue(1, 1), 1, pass);
  }
  void AssignDefaults(int, int) {
    if (kInAssignments) Describe(2);
  }
  int CountOwnEquations(int& count) {
    if (!kInAssignments) Describe(1);
    CALL.NZAndEqnContribution(this, this->m_GroupBase + 1, count);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    CALL.CreateEquationsAndSetGroup(this->m_GroupBase + 1, 0, p, q, counter, this, "CALL_Y", 0);
  }
  VQ_REALVARIABLE X, Y;
  VQ_INTEGERSET S;
  VQ_ARRAY_I<VQ_REALVARIABLE, VQ_REALVARIABLE> XA;
  VQProc_INTERPOLATE CALL;

 private:
  void Describe(int size) {
    for (int description = 0; description < 2; ++description) {
      CALL.Argument(X);
      for (int table = 0; table < 2; ++table) {
        CALL.Argument();
        CALL.SetDimensionSize(size);
        CALL.Element(XA(1));
        CALL.Element(XA(2));
      }
      CALL.Argument(1);
      CALL.Argument(Y);
      if (description == 0) CALL.LastArgument();
    }
  }
};

FAULTY_TYPE_OF(OUTSIDECALL, CallPastItsSet, true)
FAULTY_TYPE_OF(ONEMORECALL, CallPastItsSet, false)
