// Mistakes that the host must name where they lie: the type, and the
// equation, member or hook the author must fix.
#include <stdexcept>
#include <string>

#include "faulty_types.h"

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

BRANTEL_EXPORT_TYPE(HIDDENARRAY)
BRANTEL_EXPORT_TYPE(HIDDENDEFAULT)
BRANTEL_EXPORT_TYPE(HIDDENINDEXSET)
BRANTEL_EXPORT_TYPE(FEWERREFERENCES)
BRANTEL_EXPORT_TYPE(NOBASECONSTRUCT)
BRANTEL_EXPORT_TYPE(NOBINDARRAYS)
BRANTEL_EXPORT_TYPE(NOTERMS)
BRANTEL_EXPORT_TYPE(THROWINGSIGNATURE)
