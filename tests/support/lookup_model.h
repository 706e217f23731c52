#pragma once
// The README guide's LOOKUP as a model library writes it: Y read off a table
// of N points at X through one INTERP call. For the tests of reruns, X may be
// read from the model SOURCE that the reference S links, the call may be
// described once only (as a model must not), or in another hook than
// CountOwnEquations, S may be linked afresh by the counting hook (and back
// once the call is bound), the call may bind elements past the table, and
// the description may be cut short by an exception at its k-th call.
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

// Links `reference` to a SOURCE of its own, which nothing else holds.
inline void LinkFreshSource(VQ_External<VQ_SOURCE>& reference) {
  VQ_SOURCE* source = vq_rt::New<VQ_SOURCE>(true);
  source->AddRef();
  reference.Link(source);
  source->Release();
}

class VQ_LOOKUP : public VQ_GeneratedLevel<VQ_LOOKUP, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model LOOKUP\tV8.4"; }
  // Where the call is described: outside CountOwnEquations once per hook call
  // (of AssignIndexSets, its second pass), over the table's set as it is
  // there, and with that set's size for N.
  enum class Place { Constructor, BindArrays, AssignIndexSets, AssignDefaults, CountOwnEquations };
  struct Options {
    bool throughReference = false;  // X is (*S).X
    bool describedOnce = false;
    Place describeIn = Place::CountOwnEquations;
    bool relinkWhileCounting = false;  // S linked to a SOURCE of its own before the description
    bool linkBackOnceBound = false;    // and back to the one linked before once the call is bound
    // Elements of XA and YA bound past the table's points, from
    // XA(points + 1) on, the sizes counting them or not.
    int elementsPast = 0;
    bool sizedForThem = true;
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
    if (m_Options.throughReference) {
      Register(S, "S");
      Register(T, "T");
    }
    Register(VQ_TABLE_SET1, "VQ_TABLE_SET1");
    Register(XA, "XA");
    Register(YA, "YA");
    DescribeIn(Place::Constructor);
  }
  void FailAtCall(int k) { m_Options.failAtCall = k; }

  void BindArrays() {
    XA.SetDim(VQ_TABLE_SET1);
    YA.SetDim(VQ_TABLE_SET1);
    DescribeIn(Place::BindArrays);
  }
  void AssignIndexSets(int a, int b, int pass) {
    brantel::AssignmentStatements put(*this, a, b);
    put.IndexSet(VQ_TABLE_SET1, VQ_IntSetValue(1, N.v()), 1, pass);
    if (pass == 1) DescribeIn(Place::AssignIndexSets);
  }
  void AssignDefaults(int a, int b) {
    brantel::AssignmentStatements put(*this, a, b);
    put.Assign(N, 4, 2);
    DescribeIn(Place::AssignDefaults);
  }

  VQ_REALVARIABLE& Input() { return m_Options.throughReference ? (*S).X : X; }

  int CountOwnEquations(int& count) {
    VQ_Containable* before = S.LinkedIfAny();
    if (m_Options.relinkWhileCounting) LinkFreshSource(S);
    if (!m_Options.describedOnce || !m_Described) DescribeIn(Place::CountOwnEquations);
    if (m_Options.linkBackOnceBound) S.Link(before);
    TABLE.NZAndEqnContribution(this, m_GroupBase + 1, count);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    TABLE.CreateEquationsAndSetGroup(m_GroupBase + 1, 0, p, q, counter, this, "INTERP_Y", 0);
  }

  VQ_REALVARIABLE X, Y;
  VQ_INTEGERPARAMETER N;
  VQ_External<VQ_SOURCE> S, T;  // T reads nothing: it may keep a SOURCE in the run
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
  // Both descriptions, where the options place them.
  void DescribeIn(Place place) {
    if (place != m_Options.describeIn) return;
    m_Calls = 0;
    Describe();
    Call([&] { TABLE.LastArgument(); });
    Describe();
    m_Described = true;
  }
  void Describe() {
    const bool counting = m_Options.describeIn == Place::CountOwnEquations;
    const int points = counting ? N.v() : VQ_TABLE_SET1.v().SetSize();
    const int elements = points + m_Options.elementsPast;
    Call([&] { TABLE.Argument(Input()); });
    for (auto* table : {&XA, &YA}) {
      Call([&] { TABLE.Argument(); });
      Call([&] { TABLE.SetDimensionSize(m_Options.sizedForThem ? elements : points); });
      for (int k = 1; k <= elements; ++k) Call([&] { TABLE.Element((*table)(k)); });
    }
    if (counting)
      Call([&] { TABLE.Argument(N); });
    else
      Call([&] { TABLE.Argument(points); });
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
