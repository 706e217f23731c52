#pragma once
// What the faulty types share: a type of one equation X = 0 whose every
// step a derived type may break, a type that throws from its factory or its
// counting pass, and the constructor and type macros a generated class has.
#include <climits>

#include "vq_module_frame.h"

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

// A type of the template Template<VQ_NAME, ...>, which holds all of its
// fault, exported.
#define FAULTY_TYPE_OF(NAME, TEMPLATE, ...)                 \
  PLAIN_FAULTY_TYPE(NAME, TEMPLATE<VQ_##NAME, __VA_ARGS__>) \
  BRANTEL_EXPORT_TYPE(NAME)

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
