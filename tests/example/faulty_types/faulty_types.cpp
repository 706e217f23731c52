// Two types whose counting passes break the rule that every counted
// equation opens with its own SetGroupLimits: one calls it once for the
// whole loop, the other twice per equation. A third emits its equation's
// references in another order than it registered them, two more its
// equation in another group than they counted it in. Two throw what is no
// exception: from the constructor the factory runs, and from a hook.
// Beyond those, one type per fault of the passes a host must refuse: an
// equation counter returned one past the last, a variable handed over
// twice where it was registered once, groups below the first, a variable
// registered nowhere, and a group that leaves none above it. Two grids
// count more nodes or sections than their arrays hold. The factories
// and signatures a host must refuse are in faulty_factories.cpp, the
// multiports in faulty_multiports.cpp, the mistakes the host names where
// they lie in faulty_named.cpp.
#include <climits>

#include "faulty_types.h"

namespace {
// How many times a faulty type calls SetGroupLimits for its two equations.
enum class Records { OnceForTheLoop, TwicePerEquation };

template <class Self, Records kRecords>
class FaultyCount : public VQ_GeneratedLevel<Self, VQ_GENERICMODEL> {
 public:
  void Construct() {
    VQ_GENERICMODEL::Construct();
    this->Register(X, "X");
    this->Register(Y, "Y");
  }
  int CountOwnEquations(int& count) {
    if (kRecords == Records::OnceForTheLoop) this->SetGroupLimits(this->m_GroupBase + 1);
    for (VQ_REALVARIABLE* variable : {&X, &Y}) {
      if (kRecords == Records::TwicePerEquation) {
        this->SetGroupLimits(this->m_GroupBase + 1);
        this->SetGroupLimits(this->m_GroupBase + 1);
      }
      ++count;
      this->AddNonZero(*variable);
    }
    return 0;
  }
  VQ_REALVARIABLE X;
  VQ_REALVARIABLE Y;
};
}  // namespace

class VQ_ONEGROUPPERLOOP : public FaultyCount<VQ_ONEGROUPPERLOOP, Records::OnceForTheLoop> {
 public:
  static const char* VQ_ContainerId() { return "Model ONEGROUPPERLOOP\tV8.4"; }
  explicit VQ_ONEGROUPPERLOOP(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
};

class VQ_TWOGROUPSPEREQUATION : public FaultyCount<VQ_TWOGROUPSPEREQUATION, Records::TwicePerEquation> {
 public:
  static const char* VQ_ContainerId() { return "Model TWOGROUPSPEREQUATION\tV8.4"; }
  explicit VQ_TWOGROUPSPEREQUATION(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
};

class VQ_SWAPPEDREFERENCES : public VQ_GeneratedLevel<VQ_SWAPPEDREFERENCES, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model SWAPPEDREFERENCES\tV8.4"; }
  explicit VQ_SWAPPEDREFERENCES(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(X, "X");
    Register(Y, "Y");
  }
  int CountOwnEquations(int& count) {
    SetGroupLimits(m_GroupBase + 1);
    ++count;
    AddNonZero(X);
    AddNonZero(Y);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    AddEquation("VQ_Eqn1", counter, m_GroupBase + 1);
    const int equation = counter - 1;
    VQ_ModelExtensions& stream = *this;
    stream.AddOp(EOp_Subtract, equation);
    stream.AddTerm(Y, p, q, equation);
    stream.AddTerm(X, p, q, equation);
  }
  VQ_REALVARIABLE X;
  VQ_REALVARIABLE Y;
};

// One equation, counted in the type's first group and emitted in `kEmitted`
// past the base (the group before the first: group 0 for a root).
template <class Self, int kEmitted>
class OtherGroup : public VQ_GeneratedLevel<Self, VQ_GENERICMODEL> {
 public:
  void Construct() {
    VQ_GENERICMODEL::Construct();
    this->Register(X, "X");
  }
  int CountOwnEquations(int& count) {
    this->SetGroupLimits(this->m_GroupBase + 1);
    ++count;
    this->AddNonZero(X);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    this->AddEquation("VQ_Eqn1", counter, this->m_GroupBase + kEmitted);
    VQ_ModelExtensions& stream = *this;
    stream.AddTerm(X, p, q, counter - 1);
  }
  VQ_REALVARIABLE X;
};

class VQ_SECONDGROUP : public OtherGroup<VQ_SECONDGROUP, 2> {
 public:
  static const char* VQ_ContainerId() { return "Model SECONDGROUP\tV8.4"; }
  explicit VQ_SECONDGROUP(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
};

class VQ_GROUPZERO : public OtherGroup<VQ_GROUPZERO, 0> {
 public:
  static const char* VQ_ContainerId() { return "Model GROUPZERO\tV8.4"; }
  explicit VQ_GROUPZERO(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
};

class VQ_THROWINGCONSTRUCTOR : public VQ_GeneratedLevel<VQ_THROWINGCONSTRUCTOR, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model THROWINGCONSTRUCTOR\tV8.4"; }
  explicit VQ_THROWINGCONSTRUCTOR(bool bConstruct = true) {
    if (bConstruct) throw 42;
  }
};

class VQ_THROWINGCOUNT : public VQ_GeneratedLevel<VQ_THROWINGCOUNT, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model THROWINGCOUNT\tV8.4"; }
  explicit VQ_THROWINGCOUNT(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  int CountOwnEquations(int&) { throw 42; }
};

class VQ_MISNAMED : public VQ_GeneratedLevel<VQ_MISNAMED, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model OTHERNAME\tV8.4"; }
  explicit VQ_MISNAMED(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
};

// A chain whose every link refers to the next, after a distribution whose
// domain the host has linked by then.
class VQ_CHAIN : public VQ_GeneratedLevel<VQ_CHAIN, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model CHAIN\tV8.4"; }
  explicit VQ_CHAIN(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(PROFILE, "PROFILE");
    Register(NEXT, "NEXT");
  }
  VQ_DISTRIBUTION1D PROFILE;
  VQ_External<VQ_CHAIN> NEXT;
};

// Grids that count more nodes or sections than their arrays hold. A domain
// whose level states VALUE's set, nodes 0 to 3 of the 8 its base counts,
// which the runtime refuses; and a type the report takes for a domain by the
// names of its properties, which counts 2 sections and nodes 0 to 4 and lays
// section 1 and nodes 0 to 2.
class VQ_FEWERNODES : public VQ_GeneratedLevel<VQ_FEWERNODES, VQ_DOMAIN> {
 public:
  static const char* VQ_ContainerId() { return "Model FEWERNODES\tV8.4"; }
  FAULTY_CONSTRUCTOR(FEWERNODES)
  void AssignIndexSets(int a, int b, int pass) {
    brantel::AssignmentStatements put(*this, a, b);
    put.IndexSet(VQ_VALUE_SET1, VQ_IntSetValue(0, 3), 1, pass);
  }
};

class VQ_GRIDLIKE : public VQ_GeneratedLevel<VQ_GRIDLIKE, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model GRIDLIKE\tV8.4"; }
  FAULTY_CONSTRUCTOR(GRIDLIKE)
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(DISCRETIZATIONMETHOD, "DISCRETIZATIONMETHOD");
    Register(NUMSECTIONS, "NUMSECTIONS");
    Register(VQ_SECTION_SET1, "VQ_SECTION_SET1");
    Register(SECTION, "SECTION");
    Register(ENDNODE, "ENDNODE");
    Register(INTERIOR, "INTERIOR");
    Register(VQ_VALUE_SET1, "VQ_VALUE_SET1");
    Register(VALUE, "VALUE");
  }
  void BindArrays() {
    SECTION.SetDim(VQ_SECTION_SET1);
    VALUE.SetDim(VQ_VALUE_SET1);
  }
  void AssignIndexSets(int a, int b, int pass) {
    brantel::AssignmentStatements put(*this, a, b);
    put.IndexSet(VQ_SECTION_SET1, VQ_IntSetValue(1, 1), 1, pass);
    put.IndexSet(VQ_VALUE_SET1, VQ_IntSetValue(0, 2), 2, pass);
  }
  void AssignDefaults(int a, int b) {
    brantel::AssignmentStatements put(*this, a, b);
    put.Assign(DISCRETIZATIONMETHOD, "BFD1", 3);
    put.Assign(NUMSECTIONS, 2, 4);
    put.Assign(ENDNODE, 4, 5);
    put.Assign(INTERIOR, VQ_IntSetValue(1, 3), 6);
    put.Assign(SECTION(1).LENGTH, 1.0, 7);
    for (int k = 0; k <= 2; ++k) put.Assign(VALUE(k), 0.5 * k, 8);
  }
  VQ_STRINGPARAMETER DISCRETIZATIONMETHOD;
  VQ_INTEGERPARAMETER NUMSECTIONS;
  VQ_INTEGERSET VQ_SECTION_SET1;
  VQ_ARRAY_I<VQ_SECTIONDATAMODEL, VQ_SECTIONDATAMODEL> SECTION;
  VQ_INTEGERPARAMETER ENDNODE;
  VQ_INTEGERSET INTERIOR;
  VQ_INTEGERSET VQ_VALUE_SET1;
  VQ_ARRAY_I<VQ_REALPARAMETER, VQ_REALPARAMETER> VALUE;
};

PLAIN_FAULTY_TYPE(GROUPZEROBOTHPASSES, OneEquation<VQ_GROUPZEROBOTHPASSES, 0>)
PLAIN_FAULTY_TYPE(NEGATIVEGROUP, OneEquation<VQ_NEGATIVEGROUP, -1>)
PLAIN_FAULTY_TYPE(GROUPINTMIN, OneEquation<VQ_GROUPINTMIN, INT_MIN>)

// Its JacPattern returns a counter one past its one equation.
class VQ_COUNTERPASTEMITTED : public OneEquation<VQ_COUNTERPASTEMITTED> {
 public:
  static const char* VQ_ContainerId() { return "Model COUNTERPASTEMITTED\tV8.4"; }
  FAULTY_CONSTRUCTOR(COUNTERPASTEMITTED)
  int JacPattern(int*& p, int*& q, VQ_EquationType** types) override {
    return OneEquation::JacPattern(p, q, types) + 1;
  }
};

// Equation 1 is X*X with X registered once, equation 2 Y: the references
// run over the registered ones only in equation 2.
class VQ_SQUAREREGISTEREDONCE : public VQ_GeneratedLevel<VQ_SQUAREREGISTEREDONCE, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model SQUAREREGISTEREDONCE\tV8.4"; }
  FAULTY_CONSTRUCTOR(SQUAREREGISTEREDONCE)
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(X, "X");
    Register(Y, "Y");
  }
  int CountOwnEquations(int& count) {
    for (VQ_REALVARIABLE* variable : {&X, &Y}) {
      SetGroupLimits(m_GroupBase + 1);
      ++count;
      AddNonZero(*variable);
    }
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    VQ_ModelExtensions& stream = *this;
    AddEquation("VQ_Eqn1", counter, m_GroupBase + 1);
    stream.AddOp(EOp_Multiply, counter - 1);
    stream.AddTerm(X, p, q, counter - 1);
    stream.AddTerm(X, p, q, counter - 1);
    AddEquation("VQ_Eqn2", counter, m_GroupBase + 1);
    stream.AddTerm(Y, p, q, counter - 1);
  }
  VQ_REALVARIABLE X;
  VQ_REALVARIABLE Y;
};

// Its equation refers to a member it never registered, Z, between two it
// did: - X * Z Y.
class VQ_UNREGISTERED : public OneEquation<VQ_UNREGISTERED> {
 public:
  static const char* VQ_ContainerId() { return "Model UNREGISTERED\tV8.4"; }
  FAULTY_CONSTRUCTOR(UNREGISTERED)
  void Construct() {
    OneEquation<VQ_UNREGISTERED>::Construct();
    Register(Y, "Y");
  }
  int CountOwnEquations(int& count) {
    SetGroupLimits(m_GroupBase + 1);
    ++count;
    for (VQ_REALVARIABLE* variable : {&X, &Z, &Y}) AddNonZero(*variable);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    AddEquation("VQ_Eqn1", counter, m_GroupBase + 1);
    VQ_ModelExtensions& stream = *this;
    stream.AddOp(EOp_Subtract, counter - 1);
    stream.AddTerm(X, p, q, counter - 1);
    stream.AddOp(EOp_Multiply, counter - 1);
    stream.AddTerm(Z, p, q, counter - 1);
    stream.AddTerm(Y, p, q, counter - 1);
  }
  VQ_REALVARIABLE Z;
  VQ_REALVARIABLE Y;
};


// Its equation in `kGroup` (the root's base being 0), with a model after it
// whose groups would follow.
template <class Self, int kGroup>
class HighGroup : public OneEquation<Self, kGroup> {
 public:
  void Construct() {
    OneEquation<Self, kGroup>::Construct();
    this->Register(AFTER, "AFTER");
  }
  VQ_GENERICMODEL AFTER;
};

PLAIN_FAULTY_TYPE(GROUPINTMAX, HighGroup<VQ_GROUPINTMAX, INT_MAX>)

// No fault: the highest group there may be.
PLAIN_FAULTY_TYPE(GROUPBELOWINTMAX, HighGroup<VQ_GROUPBELOWINTMAX, INT_MAX - 1>)

BRANTEL_EXPORT_TYPE(GROUPBELOWINTMAX)
BRANTEL_EXPORT_TYPE(GROUPINTMAX)

BRANTEL_EXPORT_TYPE(CHAIN)
BRANTEL_EXPORT_TYPE(COUNTERPASTEMITTED)
BRANTEL_EXPORT_TYPE(FEWERNODES)
BRANTEL_EXPORT_TYPE(GRIDLIKE)
BRANTEL_EXPORT_TYPE(GROUPINTMIN)
BRANTEL_EXPORT_TYPE(GROUPZEROBOTHPASSES)
BRANTEL_EXPORT_TYPE(NEGATIVEGROUP)
BRANTEL_EXPORT_TYPE(SQUAREREGISTEREDONCE)
BRANTEL_EXPORT_TYPE(UNREGISTERED)
BRANTEL_EXPORT_TYPE(GROUPZERO)
BRANTEL_EXPORT_TYPE(MISNAMED)
BRANTEL_EXPORT_TYPE(ONEGROUPPERLOOP)
BRANTEL_EXPORT_TYPE(SECONDGROUP)
BRANTEL_EXPORT_TYPE(SWAPPEDREFERENCES)
BRANTEL_EXPORT_TYPE(THROWINGCONSTRUCTOR)
BRANTEL_EXPORT_TYPE(THROWINGCOUNT)
BRANTEL_EXPORT_TYPE(TWOGROUPSPEREQUATION)
