// Types that make what they use: three link their reference R, which the
// host links first, to an instance of their own making in a hook of one
// pass each, letting go of the instance linked before; four read R.X of
// such an instance, linked while counting or emitting; one relinks R to
// the instance its S refers to, on its first count only; one links its
// domain in its assignments; one publishes its member structure by name in
// its assignments and withdraws it in its destructor.
#include <stdexcept>

#include "faulty_types.h"

// One equation, X = 7.
class VQ_MADE : public VQ_GeneratedLevel<VQ_MADE, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model MADE\tV8.4"; }
  explicit VQ_MADE(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(X, "X");
  }
  int CountOwnEquations(int& count) {
    SetGroupLimits(m_GroupBase + 1);
    ++count;
    AddNonZero(X);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    AddEquation("VQ_Eqn1", counter, m_GroupBase + 1);
    VQ_ModelExtensions& stream = *this;
    stream.AddOp(EOp_Subtract, counter - 1);
    stream.AddTerm(X, p, q, counter - 1);
    stream.AddTerm(7, counter - 1);
  }
  VQ_REALVARIABLE X;
};
BRANTEL_EXPORT_TYPE(MADE)

enum class Pass { Assignments, Counting, Emission };

// Relinks R in kPass; its own equation is Y.
template <class Self, Pass kPass>
class Relinking : public VQ_GeneratedLevel<Self, VQ_GENERICMODEL> {
 public:
  void Construct() {
    VQ_GENERICMODEL::Construct();
    this->Register(Y, "Y");
    this->Register(R, "R");
  }
  void Relink(Pass pass) {
    if (pass != kPass) return;
    VQ_ModelType* fresh = MADEFactory();
    R.Link(fresh);
    fresh->Release();
  }
  void AssignDefaults(int, int) { Relink(Pass::Assignments); }
  int CountOwnEquations(int& count) {
    Relink(Pass::Counting);
    this->SetGroupLimits(this->m_GroupBase + 1);
    ++count;
    this->AddNonZero(Y);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    Relink(Pass::Emission);
    this->AddEquation("VQ_Eqn1", counter, this->m_GroupBase + 1);
    VQ_ModelExtensions& stream = *this;
    stream.AddTerm(Y, p, q, counter - 1);
  }
  VQ_REALVARIABLE Y;
  VQ_External<VQ_MADE> R;
};

FAULTY_TYPE_OF(RELINKINASSIGNMENTS, Relinking, Pass::Assignments)
FAULTY_TYPE_OF(RELINKINCOUNT, Relinking, Pass::Counting)
FAULTY_TYPE_OF(RELINKINEMISSION, Relinking, Pass::Emission)

// Reads R.X, which the host links, in its own equation Y - R.X, or binds it
// in a call of INTERP, R.X - R.X: the counting hook links R to an instance
// of its own making first, and back to the one linked before once it has
// counted or bound R.X; or the emission hook links R to an instance of its
// own making before it emits R.X.
enum class Fresh { CountedThenBack, EmittedOnly, BoundThenBack, Bound };

template <class Self, Fresh kFresh>
class ReadingFresh : public VQ_GeneratedLevel<Self, VQ_GENERICMODEL> {
 public:
  ReadingFresh() : CALL(false, 0) {}
  void Construct() {
    VQ_GENERICMODEL::Construct();
    this->Register(Y, "Y");
    this->Register(R, "R");
  }
  void LinkFresh() {
    VQ_ModelType* fresh = MADEFactory();
    R.Link(fresh);
    fresh->Release();
  }
  int CountOwnEquations(int& count) {
    VQ_Containable* before = R.LinkedIfAny();
    if (kFresh != Fresh::EmittedOnly) LinkFresh();
    if (kFresh == Fresh::BoundThenBack || kFresh == Fresh::Bound) {
      Describe();
      CALL.LastArgument();
      Describe();
      if (kFresh == Fresh::BoundThenBack) R.Link(before);
      CALL.NZAndEqnContribution(this, this->m_GroupBase + 1, count);
      return 0;
    }
    this->SetGroupLimits(this->m_GroupBase + 1);
    ++count;
    this->AddNonZero(Y);
    this->AddNonZero((*R).X);
    if (kFresh == Fresh::CountedThenBack) R.Link(before);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    if (kFresh == Fresh::EmittedOnly) LinkFresh();
    this->AddEquation("VQ_Eqn1", counter, this->m_GroupBase + 1);
    VQ_ModelExtensions& stream = *this;
    stream.AddOp(EOp_Subtract, counter - 1);
    stream.AddTerm(Y, p, q, counter - 1);
    stream.AddTerm((*R).X, p, q, counter - 1);
  }
  VQ_REALVARIABLE Y;
  VQ_External<VQ_MADE> R;
  VQProc_INTERPOLATE CALL;

 private:
  void Describe() {
    CALL.Argument((*R).X);
    for (int table = 0; table < 2; ++table) {
      CALL.Argument();
      CALL.SetDimensionSize(1);
      CALL.Element(Y);
    }
    CALL.Argument(1);
    CALL.Argument(Y);
  }
};

FAULTY_TYPE_OF(COUNTEDFRESH, ReadingFresh, Fresh::CountedThenBack)
FAULTY_TYPE_OF(EMITTEDFRESH, ReadingFresh, Fresh::EmittedOnly)
FAULTY_TYPE_OF(FRESHINCALLTHENBACK, ReadingFresh, Fresh::BoundThenBack)
FAULTY_TYPE_OF(FRESHINCALL, ReadingFresh, Fresh::Bound)

// Y - R.X three times: after the first, its first count relinks R to the
// instance S refers to, which every later count finds linked.
class VQ_RELINKONCE : public VQ_GeneratedLevel<VQ_RELINKONCE, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model RELINKONCE\tV8.4"; }
  explicit VQ_RELINKONCE(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(Y, "Y");
    Register(R, "R");
    Register(S, "S");
  }
  int CountOwnEquations(int& count) {
    for (int e = 0; e < 3; ++e) {
      SetGroupLimits(m_GroupBase + 1);
      ++count;
      AddNonZero(Y);
      AddNonZero((*R).X);
      if (!m_Relinked) R.Link(S.LinkedIfAny());
      m_Relinked = true;
    }
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    VQ_ModelExtensions& stream = *this;
    for (const char* name : {"VQ_Eqn1", "VQ_Eqn2", "VQ_Eqn3"}) {
      AddEquation(name, counter, m_GroupBase + 1);
      stream.AddOp(EOp_Subtract, counter - 1);
      stream.AddTerm(Y, p, q, counter - 1);
      stream.AddTerm((*R).X, p, q, counter - 1);
    }
  }
  VQ_REALVARIABLE Y;
  VQ_External<VQ_MADE> R, S;

 private:
  bool m_Relinked = false;
};
BRANTEL_EXPORT_TYPE(RELINKONCE)

// Y - XDOMAIN.VALUE(0), XDOMAIN linked by its assignments to a domain of
// their own making, which the run gave no SetDims.
class VQ_LATEDOMAIN : public VQ_GeneratedLevel<VQ_LATEDOMAIN, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model LATEDOMAIN\tV8.4"; }
  explicit VQ_LATEDOMAIN(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(Y, "Y");
    Register(XDOMAIN, "XDOMAIN");
  }
  void AssignDefaults(int, int) {
    VQ_ModelType* fresh = DOMAINFactory();
    XDOMAIN.Link(fresh);
    fresh->Release();
  }
  int CountOwnEquations(int& count) {
    SetGroupLimits(m_GroupBase + 1);
    ++count;
    AddNonZero(Y);
    AddNonZero((*(*XDOMAIN).VALUE)(0));
    return 0;
  }
  VQ_REALVARIABLE Y;
  VQ_External<VQ_DOMAIN> XDOMAIN;
};
BRANTEL_EXPORT_TYPE(LATEDOMAIN)

// Publishes S as SHARED, which its reference GREF names.
class VQ_PUBLISHER : public VQ_GeneratedLevel<VQ_PUBLISHER, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model PUBLISHER\tV8.4"; }
  explicit VQ_PUBLISHER(bool bConstruct = true) {
    if (bConstruct) Construct();
  }
  ~VQ_PUBLISHER() override { VQ_GlobalStructureRefBase::RemoveGlobalStructure("SHARED"); }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(S, "S");
    Register(GREF, "GREF");
  }
  void AssignDefaults(int, int) { VQ_GlobalStructureRefBase::AddGlobalStructure("SHARED", &S); }
  int CountOwnEquations(int&) {
    if (&*GREF != &S) throw std::logic_error("GREF does not name S");
    return 0;
  }
  VQ_GENERICSTRUCTURE S;
  VQ_GLOBALSTRUCTUREREFNAME<VQ_GENERICSTRUCTURE> GREF;
};
BRANTEL_EXPORT_TYPE(PUBLISHER)
