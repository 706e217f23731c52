#pragma once
// The README guide's LOOKUP as a model library writes it: Y read off a table
// of N points at X through one INTERP call. For the tests of reruns, X may be
// read from the model SOURCE that the reference S links, the call may be
// described once only (as a model must not), and the description may be
// cut short by an exception at its k-th call.
#include <new>

#include "vq_assignments.h"
#include "vq_instances.h"
#include "vq_interp.h"
#include "vq_memory.h"

// Where LOOKUP reads X through S.
class VQ_SOURCE : public VQ_GeneratedLevel<VQ_SOURCE, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model SOURCE\tV8.4"; }
  explicit VQ_SOURCE(bool construct = true) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    Register(X, "X");
  }
  VQ_REALVARIABLE X;
};

class VQ_LOOKUP : public VQ_GeneratedLevel<VQ_LOOKUP, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model LOOKUP\tV8.4"; }
  struct Options {
    bool throughReference = false;  // X is (*S).X
    bool describedOnce = false;
    // The description throws std::bad_alloc at its k-th call (1 upwards) of
    // the next counting pass, as an allocation the owner makes between two
    // calls may; 0: never.
    int failAtCall = 0;
  };
  explicit VQ_LOOKUP(bool construct = true) : VQ_LOOKUP(Options{}, construct) {}
  explicit VQ_LOOKUP(Options options, bool construct = true) : TABLE(false, 0), m_Options(options) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    Register(X, "X");
    Register(Y, "Y");
    Register(N, "N");
    if (m_Options.throughReference) Register(S, "S");
    Register(VQ_TABLE_SET1, "VQ_TABLE_SET1");
    Register(XA, "XA");
    Register(YA, "YA");
  }
  void FailAtCall(int k) { m_Options.failAtCall = k; }

  void BindArrays() {
    XA.SetDim(VQ_TABLE_SET1);
    YA.SetDim(VQ_TABLE_SET1);
  }
  void AssignIndexSets(int a, int b, int pass) {
    brantel::AssignmentStatements put(*this, a, b);
    put.IndexSet(VQ_TABLE_SET1, VQ_IntSetValue(1, N.v()), 1, pass);
  }
  void AssignDefaults(int a, int b) {
    brantel::AssignmentStatements put(*this, a, b);
    put.Assign(N, 4, 2);
  }

  VQ_REALVARIABLE& Input() { return m_Options.throughReference ? (*S).X : X; }

  int CountOwnEquations(int& count) {
    if (!m_Options.describedOnce || !m_Described) {
      m_Calls = 0;
      Describe();
      Call([&] { TABLE.LastArgument(); });
      Describe();
      m_Described = true;
    }
    TABLE.NZAndEqnContribution(this, m_GroupBase + 1, count);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    TABLE.CreateEquationsAndSetGroup(m_GroupBase + 1, 0, p, q, counter, this, "INTERP_Y", 0);
  }

  VQ_REALVARIABLE X, Y;
  VQ_INTEGERPARAMETER N;
  VQ_External<VQ_SOURCE> S;
  VQ_INTEGERSET VQ_TABLE_SET1;
  VQ_ARRAY_I<VQ_REALVARIABLE, VQ_REALVARIABLE> XA, YA;
  VQProc_INTERPOLATE TABLE;

 private:
  // One description call, unless it is the one to fail.
  template <class Do>
  void Call(Do call) {
    if (++m_Calls == m_Options.failAtCall) {
      m_Options.failAtCall = 0;
      throw std::bad_alloc();
    }
    call();
  }
  void Describe() {
    Call([&] { TABLE.Argument(Input()); });
    for (auto* table : {&XA, &YA}) {
      Call([&] { TABLE.Argument(); });
      Call([&] { TABLE.SetDimensionSize(N.v()); });
      for (int k = 1; k <= N.v(); ++k) Call([&] { TABLE.Element((*table)(k)); });
    }
    Call([&] { TABLE.Argument(N); });
    Call([&] { TABLE.Argument(Y); });
  }

  Options m_Options;
  bool m_Described = false;
  int m_Calls = 0;
};

inline VQ_ModelType* LOOKUPFactory() {
  VQ_LOOKUP* lookup = vq_rt::New<VQ_LOOKUP>(true);
  if (lookup != nullptr) lookup->AddRef();
  return lookup;
}
