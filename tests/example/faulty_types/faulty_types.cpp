// Two types whose counting passes break the rule that every counted
// equation opens with its own SetGroupLimits: one calls it once for the
// whole loop, the other twice per equation. A third emits its equation's
// references in another order than it registered them, two more its
// equation in another group than they counted it in. Two throw what is no
// exception: from the constructor the factory runs, and from a hook.
// Beyond those, one type per fault a host must refuse: exceptions thrown
// from a factory or a hook, an equation counter returned one past the
// last, a variable handed over twice where it was registered once, groups
// below the first, a variable registered nowhere, signatures that break
// the form or name another type, a factory that hands over no reference,
// a factory's name exported as data, an array, an index set and a
// parameter given a default registered nowhere, a group that leaves none
// above it, and multiports whose connections a value may name, one with an
// array over its connection names, one whose names hold what a path reads
// as its own.
#include <climits>
#include <new>
#include <stdexcept>
#include <string>

#include "vq_module_frame.h"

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

// A type with one equation X = 0, counted and emitted in `kGroup` past the
// base (an absolute INT_MIN as it stands); each step of its passes may be
// replaced by a fault of a derived type.
template <class Self, int kGroup = 1>
class OneEquation : public VQ_GeneratedLevel<Self, VQ_GENERICMODEL> {
 public:
  void Construct() {
    VQ_GENERICMODEL::Construct();
    this->Register(X, "X");
  }
  int Group() const { return kGroup == INT_MIN ? INT_MIN : this->m_GroupBase + kGroup; }
  int CountOwnEquations(int& count) {
    this->SetGroupLimits(Group());
    ++count;
    this->AddNonZero(X);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    this->AddEquation("VQ_Eqn1", counter, Group());
    VQ_ModelExtensions& stream = *this;
    stream.AddTerm(X, p, q, counter - 1);
  }
  VQ_REALVARIABLE X;
};

// Constructs itself unless the factory's flag says otherwise, as a
// generated class does.
#define FAULTY_CONSTRUCTOR(NAME) \
  explicit VQ_##NAME(bool bConstruct = true) { \
    if (bConstruct) Construct(); \
  }

// A type whose base holds all of its fault.
#define PLAIN_FAULTY_TYPE(NAME, ...)                                         \
  class VQ_##NAME : public __VA_ARGS__ {                                     \
   public:                                                                   \
    static const char* VQ_ContainerId() { return "Model " #NAME "\tV8.4"; } \
    FAULTY_CONSTRUCTOR(NAME)                                                 \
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

// Throws `Exception` from its constructor (kInFactory) or its counting pass.
template <class Self, class Exception, bool kInFactory>
class Throwing : public OneEquation<Self> {
 public:
  explicit Throwing(bool bConstruct) {
    if (bConstruct && kInFactory) throw Exception("the table of coefficients is empty");
    if (bConstruct) this->Construct();
  }
  int CountOwnEquations(int& count) {
    if (!kInFactory) throw Exception("the table of coefficients is empty");
    return OneEquation<Self>::CountOwnEquations(count);
  }
};

#define THROWING_TYPE(NAME, EXCEPTION, IN_FACTORY)                                          \
  class VQ_##NAME : public Throwing<VQ_##NAME, EXCEPTION, IN_FACTORY> {                     \
   public:                                                                                  \
    static const char* VQ_ContainerId() { return "Model " #NAME "\tV8.4"; }               \
    explicit VQ_##NAME(bool bConstruct = true) : Throwing(bConstruct) {}                   \
  };                                                                                        \
  BRANTEL_EXPORT_TYPE(NAME)

struct BadAlloc : std::bad_alloc {
  explicit BadAlloc(const char*) {}
};

THROWING_TYPE(RUNTIMEERRORCOUNT, std::runtime_error, false)
THROWING_TYPE(LENGTHERRORCOUNT, std::length_error, false)
THROWING_TYPE(INVALIDARGUMENTCOUNT, std::invalid_argument, false)
THROWING_TYPE(RUNTIMEERRORFACTORY, std::runtime_error, true)
THROWING_TYPE(BADALLOCCOUNT, BadAlloc, false)

// Signatures that end in the type's name but break the form, or are none.
#define SIGNED_TYPE(NAME, SIGNATURE)                             \
  class VQ_##NAME : public OneEquation<VQ_##NAME> {              \
   public:                                                       \
    static const char* VQ_ContainerId() { return SIGNATURE; }    \
    FAULTY_CONSTRUCTOR(NAME)                                     \
  };                                                             \
  BRANTEL_EXPORT_TYPE(NAME)

SIGNED_TYPE(NULLSIGNATURE, nullptr)
SIGNED_TYPE(EMPTYSIGNATURE, "")
SIGNED_TYPE(NOVERSION, "Model NOVERSION")
SIGNED_TYPE(NOKIND, "NOKIND\tV8.4")
SIGNED_TYPE(PORTKIND, "Port PORTKIND\tV8.4")
// Its signature's name sorts before the exported one (MISNAMED's after it).
SIGNED_TYPE(WRONGNAME, "Model ANOTHERNAME\tV8.4")
// A sound type whose name holds an underscore.
SIGNED_TYPE(WITH_UNDERSCORE, "Model WITH_UNDERSCORE\tV8.4")

// A factory that hands over its instance without the reference the host
// releases.
PLAIN_FAULTY_TYPE(NOREFERENCE, OneEquation<VQ_NOREFERENCE>)
BRANTEL_DECLARE_MODULE_DATA(NOREFERENCE)
BRANTEL_DEFINE_MODULE_DATA(NOREFERENCE)
extern "C" __attribute__((visibility("default"))) VQ_ModelType* NOREFERENCEFactory() {
  return new (std::nothrow) VQ_NOREFERENCE(true);
}

// An array X(1) = 0 over the set {1}, with one registration left out:
// the array's (kArray) or its index set's (kIndexSet).
enum class Unregistered { kArray, kIndexSet };

template <class Self, Unregistered kLeftOut>
class ArrayOverASet : public VQ_GeneratedLevel<Self, VQ_GENERICMODEL> {
 public:
  void Construct() {
    VQ_GENERICMODEL::Construct();
    if (kLeftOut != Unregistered::kIndexSet) this->Register(VQ_X_SET1, "VQ_X_SET1");
    if (kLeftOut != Unregistered::kArray) this->Register(X, "X");
  }
  void BindArrays() { X.SetDim(VQ_X_SET1); }
  void AssignIndexSets(int a, int b, int pass) {
    brantel::AssignmentStatements put(*this, a, b);
    put.IndexSet(VQ_X_SET1, VQ_IntSetValue(1, 1), 1, pass);
  }
  int CountOwnEquations(int& count) {
    this->SetGroupLimits(this->m_GroupBase + 1);
    ++count;
    this->AddNonZero(X(1));
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    this->AddEquation("VQ_Eqn1", counter, this->m_GroupBase + 1);
    VQ_ModelExtensions& stream = *this;
    stream.AddTerm(X(1), p, q, counter - 1);
  }
  VQ_INTEGERSET VQ_X_SET1;
  VQ_ARRAY_I<VQ_REALVARIABLE, VQ_REALVARIABLE> X;
};

PLAIN_FAULTY_TYPE(HIDDENARRAY, ArrayOverASet<VQ_HIDDENARRAY, Unregistered::kArray>)
PLAIN_FAULTY_TYPE(HIDDENINDEXSET, ArrayOverASet<VQ_HIDDENINDEXSET, Unregistered::kIndexSet>)

// A parameter registered nowhere, given a default.
class VQ_HIDDENDEFAULT : public OneEquation<VQ_HIDDENDEFAULT> {
 public:
  static const char* VQ_ContainerId() { return "Model HIDDENDEFAULT\tV8.4"; }
  FAULTY_CONSTRUCTOR(HIDDENDEFAULT)
  void AssignDefaults(int a, int b) { brantel::AssignmentStatements(*this, a, b).Assign(NODES, 4, 2); }
  VQ_INTEGERPARAMETER NODES;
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

// A multiport of a type of one's own, with the one connection "feed".
class VQ_INLETHOLDER : public VQ_GeneratedLevel<VQ_INLETHOLDER, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model INLETHOLDER\tV8.4"; }
  FAULTY_CONSTRUCTOR(INLETHOLDER)
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(INLETS, "INLETS", nullptr, kDirectionIn);
    INLETS.Connect("feed", 0);
  }
  VQ_VQ_MIGENERICPORT INLETS;
};

// A multiport of one of the library's port types with the connections "a",
// made as the type is constructed, and "b", made then too or only by its
// assignments.
template <class Self, class Multiport, bool kSecondByAssignments>
class TwoConnections : public VQ_GeneratedLevel<Self, VQ_GENERICMODEL> {
 public:
  void Construct() {
    VQ_GENERICMODEL::Construct();
    this->Register(INLETS, "INLETS", nullptr, kDirectionIn);
    INLETS.Connect("a", 0);
    if (!kSecondByAssignments) INLETS.Connect("b", 0);
  }
  void AssignDefaults(int, int) {
    if (kSecondByAssignments) INLETS.Connect("b", 0);
  }
  Multiport INLETS;
};

// Ports with no properties of their own.
PLAIN_FAULTY_TYPE(CONNECTIONPORTS, TwoConnections<VQ_CONNECTIONPORTS, VQ_VQ_MICONNECTIONPORT, false>)
// Ports with ISLINKED and others.
PLAIN_FAULTY_TYPE(GENERICPORTS, TwoConnections<VQ_GENERICPORTS, VQ_VQ_MIGENERICPORT, true>)

// A multiport whose connection names hold a quote, a backslash and a line
// break (U+2028), and an array FLOW laid over those names; its ports have
// no properties.
class VQ_FLOWPERINLET : public VQ_GeneratedLevel<VQ_FLOWPERINLET, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model FLOWPERINLET\tV8.4"; }
  FAULTY_CONSTRUCTOR(FLOWPERINLET)
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(INLETS, "INLETS", nullptr, kDirectionIn);
    Register(FLOW, "FLOW");
    for (const char* name : {"a\"b", "c\\d", "e\xe2\x80\xa8" "f"}) INLETS.Connect(name, 0);
  }
  void BindArrays() { FLOW.SetDim(INLETS.ConnectionNames()); }
  VQ_VQ_MICONNECTIONPORT INLETS;
  VQ_ARRAY_S<VQ_REALPARAMETER, VQ_REALPARAMETER> FLOW;
};

// An array FLOW laid over the connection names of a multiport a model it
// holds has.
class VQ_FLOWPERHELDINLET : public VQ_GeneratedLevel<VQ_FLOWPERHELDINLET, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model FLOWPERHELDINLET\tV8.4"; }
  FAULTY_CONSTRUCTOR(FLOWPERHELDINLET)
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(HELD, "HELD");
    Register(FLOW, "FLOW");
  }
  void BindArrays() { FLOW.SetDim(HELD.INLETS.ConnectionNames()); }
  VQ_INLETHOLDER HELD;
  VQ_ARRAY_S<VQ_REALPARAMETER, VQ_REALPARAMETER> FLOW;
};

// A multiport whose connection names hold what a path reads as its own
// (a quote, a backslash, parentheses, a dot, a comma, blanks at either
// end), and a variable F per name in one equation, TOTAL - F(...) - ... = 0:
// the report prints a path to each port and each element.
class VQ_ODDNAMES : public VQ_GeneratedLevel<VQ_ODDNAMES, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model ODDNAMES\tV8.4"; }
  FAULTY_CONSTRUCTOR(ODDNAMES)
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(INLETS, "INLETS", nullptr, kDirectionIn);
    Register(F, "F");
    Register(TOTAL, "TOTAL");
    for (const char* name : {"we\"ird", "c\\d", "q\"\\", "par)en(", "p(q", "a.b", "x,y", " lead", "trail\t", "plain"})
      INLETS.Connect(name, 0);
  }
  void BindArrays() { F.SetDim(INLETS.ConnectionNames()); }
  const VQ_SetValue& Names() { return INLETS.ConnectionNames().v(); }
  int CountOwnEquations(int& count) {
    SetGroupLimits(m_GroupBase + 1);
    ++count;
    AddNonZero(TOTAL);
    for (int i = 0; i < Names().SetSize(); ++i) AddNonZero(F(Names().StringAt(i)));
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    VQ_ModelExtensions& stream = *this;
    AddEquation("VQ_Eqn1", counter, m_GroupBase + 1);
    for (int i = 0; i < Names().SetSize(); ++i) stream.AddOp(EOp_Subtract, counter - 1);
    stream.AddTerm(TOTAL, p, q, counter - 1);
    for (int i = 0; i < Names().SetSize(); ++i) stream.AddTerm(F(Names().StringAt(i)), p, q, counter - 1);
  }
  VQ_VQ_MIGENERICPORT INLETS;
  VQ_ARRAY_S<VQ_REALVARIABLE, VQ_REALVARIABLE> F;
  VQ_REALVARIABLE TOTAL;
};

BRANTEL_EXPORT_TYPE(GROUPBELOWINTMAX)
BRANTEL_EXPORT_TYPE(GROUPINTMAX)
BRANTEL_EXPORT_TYPE(HIDDENARRAY)
BRANTEL_EXPORT_TYPE(HIDDENDEFAULT)
BRANTEL_EXPORT_TYPE(HIDDENINDEXSET)
BRANTEL_EXPORT_TYPE(INLETHOLDER)
BRANTEL_EXPORT_TYPE(CONNECTIONPORTS)
BRANTEL_EXPORT_TYPE(GENERICPORTS)
BRANTEL_EXPORT_TYPE(FLOWPERINLET)
BRANTEL_EXPORT_TYPE(FLOWPERHELDINLET)
BRANTEL_EXPORT_TYPE(ODDNAMES)

// Data exported under a factory's name.
extern "C" __attribute__((visibility("default"))) int DATAFactory[16];
int DATAFactory[16] = {};

BRANTEL_EXPORT_TYPE(CHAIN)
BRANTEL_EXPORT_TYPE(COUNTERPASTEMITTED)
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

// Mistakes that the host must name where they lie: the type, and the
// equation, member or hook the author must fix.

// Its one equation has a name and no term.
class VQ_NOTERMS : public OneEquation<VQ_NOTERMS> {
 public:
  static const char* VQ_ContainerId() { return "Model NOTERMS\tV8.4"; }
  FAULTY_CONSTRUCTOR(NOTERMS)
  int CountOwnEquations(int& count) {
    SetGroupLimits(m_GroupBase + 1);
    ++count;
    return 0;
  }
  void EmitOwnEquations(int& counter, int*&, int*&) { AddEquation("VQ_Eqn1", counter, m_GroupBase + 1); }
};

// Equation 1 is X, as counted; equation 2, counted as X - Y, is emitted as
// Y alone.
class VQ_FEWERREFERENCES : public OneEquation<VQ_FEWERREFERENCES> {
 public:
  static const char* VQ_ContainerId() { return "Model FEWERREFERENCES\tV8.4"; }
  FAULTY_CONSTRUCTOR(FEWERREFERENCES)
  void Construct() {
    OneEquation::Construct();
    Register(Y, "Y");
  }
  int CountOwnEquations(int& count) {
    OneEquation::CountOwnEquations(count);
    SetGroupLimits(m_GroupBase + 1);
    ++count;
    AddNonZero(X);
    AddNonZero(Y);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    OneEquation::EmitOwnEquations(counter, p, q);
    AddEquation("VQ_Eqn2", counter, m_GroupBase + 1);
    VQ_ModelExtensions& stream = *this;
    stream.AddTerm(Y, p, q, counter - 1);
  }
  VQ_REALVARIABLE Y;
};

// A distribution whose Construct registers its own member only: the
// distribution's XDOMAIN, VALUE and the rest are registered nowhere.
class VQ_NOBASECONSTRUCT : public VQ_GeneratedLevel<VQ_NOBASECONSTRUCT, VQ_DISTRIBUTION1D> {
 public:
  static const char* VQ_ContainerId() { return "Model NOBASECONSTRUCT\tV8.4"; }
  FAULTY_CONSTRUCTOR(NOBASECONSTRUCT)
  void Construct() { Register(K, "K"); }
  VQ_REALPARAMETER K;
};

// An array and its index set, registered, and no BindArrays that binds them.
class VQ_NOBINDARRAYS : public OneEquation<VQ_NOBINDARRAYS> {
 public:
  static const char* VQ_ContainerId() { return "Model NOBINDARRAYS\tV8.4"; }
  FAULTY_CONSTRUCTOR(NOBINDARRAYS)
  void Construct() {
    OneEquation::Construct();
    Register(VQ_U_SET1, "VQ_U_SET1");
    Register(U, "U");
  }
  void AssignIndexSets(int a, int b, int pass) {
    brantel::AssignmentStatements put(*this, a, b);
    put.IndexSet(VQ_U_SET1, VQ_IntSetValue(0, 1), 1, pass);
  }
  int CountOwnEquations(int& count) {
    SetGroupLimits(m_GroupBase + 1);
    ++count;
    AddNonZero(U(0));
    return 0;
  }
  VQ_INTEGERSET VQ_U_SET1;
  VQ_ARRAY_I<VQ_REALVARIABLE, VQ_REALVARIABLE> U;
};

// Its signature function throws once the factory has made the instance.
class VQ_THROWINGSIGNATURE : public OneEquation<VQ_THROWINGSIGNATURE> {
 public:
  static const char* VQ_ContainerId() {
    if (made) throw std::runtime_error("no signature for this build");
    return "Model THROWINGSIGNATURE\tV8.4";
  }
  explicit VQ_THROWINGSIGNATURE(bool bConstruct = true) {
    if (bConstruct) Construct();
    made = true;
  }
  static inline bool made = false;
};

// Throw the runtime's own exception type, with a text longer than a short
// string holds, a message of 100,000 characters, and no text at all, from
// their counting passes.
class VQ_OWNVQERRORCOUNT : public OneEquation<VQ_OWNVQERRORCOUNT> {
 public:
  static const char* VQ_ContainerId() { return "Model OWNVQERRORCOUNT\tV8.4"; }
  FAULTY_CONSTRUCTOR(OWNVQERRORCOUNT)
  int CountOwnEquations(int&) {
    std::string text = "no table of";
    text += " conductivities for this material";
    throw VQ_Error(text);
  }
};
BRANTEL_EXPORT_TYPE(OWNVQERRORCOUNT)
struct LongMessage : std::runtime_error {
  explicit LongMessage(const char*) : std::runtime_error(std::string(100000, 'x')) {}
};
THROWING_TYPE(LONGMESSAGECOUNT, LongMessage, false)
// And an exception of its own whose what() gives null.
struct NullWhat : std::exception {
  explicit NullWhat(const char*) {}
  const char* what() const noexcept override { return nullptr; }
};
THROWING_TYPE(NULLWHATCOUNT, NullWhat, false)
// And one whose what() gives "".
struct EmptyWhat : std::runtime_error {
  explicit EmptyWhat(const char*) : std::runtime_error("") {}
};
THROWING_TYPE(EMPTYWHATCOUNT, EmptyWhat, false)

// Property names that no path reaches, and an equation named "".
template <class Self>
class OddName : public OneEquation<Self> {
 public:
  explicit OddName(bool bConstruct) {
    if (bConstruct) this->Construct();
  }
  void Construct() {
    OneEquation<Self>::Construct();
    if (Self::kProperty != nullptr) this->Register(Z, Self::kProperty);
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    this->AddEquation(Self::kEquation, counter, this->m_GroupBase + 1);
    VQ_ModelExtensions& stream = *this;
    stream.AddTerm(this->X, p, q, counter - 1);
  }
  VQ_REALPARAMETER Z;
};

#define ODD_NAME_TYPE(NAME, PROPERTY, EQUATION)                               \
  class VQ_##NAME : public OddName<VQ_##NAME> {                               \
   public:                                                                    \
    static const char* VQ_ContainerId() { return "Model " #NAME "\tV8.4"; }  \
    static constexpr const char* kProperty = PROPERTY;                        \
    static constexpr const char* kEquation = EQUATION;                        \
    explicit VQ_##NAME(bool bConstruct = true) : OddName(bConstruct) {}       \
  };                                                                          \
  BRANTEL_EXPORT_TYPE(NAME)

ODD_NAME_TYPE(DOTTEDNAME, "A.B", "VQ_Eqn1")
ODD_NAME_TYPE(INDEXEDNAME, "X(1)", "VQ_Eqn1")
ODD_NAME_TYPE(EMPTYEQUATIONNAME, nullptr, "")

BRANTEL_EXPORT_TYPE(FEWERREFERENCES)
BRANTEL_EXPORT_TYPE(NOBASECONSTRUCT)
BRANTEL_EXPORT_TYPE(NOBINDARRAYS)
BRANTEL_EXPORT_TYPE(NOTERMS)
BRANTEL_EXPORT_TYPE(THROWINGSIGNATURE)
