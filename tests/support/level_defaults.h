#pragma once
// Types of one's own whose levels give their base's inputs, or the inputs
// of the models they hold, defaults: a derived level stating what a
// function states, and holders of a domain and a distribution over it.
#include "support/difference_equation.h"
#include "vq_assignments.h"
#include "vq_module_frame.h"

using Put = brantel::AssignmentStatements;

// A type of one's own on Base whose level gives the defaults Give states.
template <const char* Signature, class Base, void (*Give)(Base&, const Put&)>
class VQ_DEFAULTS : public VQ_GeneratedLevel<VQ_DEFAULTS<Signature, Base, Give>, Base> {
 public:
  static const char* VQ_ContainerId() { return Signature; }
  explicit VQ_DEFAULTS(bool construct = true) {
    if (construct) Base::Construct();
  }
  void AssignDefaults(int a, int b) { Give(*this, Put(*this, a, b)); }
};
#define BRANTEL_DEFAULTS(NAME, BASE, ...)                    \
  constexpr char k##NAME[] = "Model " #NAME "\tV8.4";        \
  inline void Give##NAME(BASE& d, const Put& put) { __VA_ARGS__; } \
  using VQ_##NAME = VQ_DEFAULTS<k##NAME, BASE, Give##NAME>;

// An axis AX and a distribution D over it, AX registered first or after D;
// the holder's own level gives them the defaults Give states.
template <const char* Signature, bool kAxisFirst, void (*Give)(VQ_LENGTHDOMAIN&, VQ_DISTRIBUTION1D&, const Put&)>
class VQ_HOLDING : public VQ_GeneratedLevel<VQ_HOLDING<Signature, kAxisFirst, Give>, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return Signature; }
  explicit VQ_HOLDING(bool construct = true) {
    if (construct) Construct();
  }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    if (kAxisFirst) this->Register(AX, "AX");
    this->Register(D, "D");
    if (!kAxisFirst) this->Register(AX, "AX");
    D.XDOMAIN.Link(&AX);
  }
  void AssignDefaults(int a, int b) { Give(AX, D, Put(*this, a, b)); }
  VQ_LENGTHDOMAIN AX;
  VQ_DISTRIBUTION1D D;
};
inline void GiveNothing(VQ_LENGTHDOMAIN&, VQ_DISTRIBUTION1D&, const Put&) {}
// An axis 12 long, spaced 3, and second derivatives over it.
inline void GiveAxisAndOrder(VQ_LENGTHDOMAIN& ax, VQ_DISTRIBUTION1D& d, const Put& put) {
  put.Assign(*ax.LENGTH, 12.0, 1);
  put.Assign(*ax.SPACINGPREFERENCE, 3.0, 2);
  put.Assign(d.HIGHESTORDERXDERIVATIVEUSED, 2, 3);
}

// A holder of H, whose own level gives H's members the defaults Give states.
template <const char* Signature, class Held, void (*Give)(Held&, const Put&)>
class VQ_OUTER : public VQ_GeneratedLevel<VQ_OUTER<Signature, Held, Give>, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return Signature; }
  explicit VQ_OUTER(bool construct = true) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    this->Register(H, "H");
  }
  void AssignDefaults(int a, int b) { Give(H, Put(*this, a, b)); }
  Held H;
};

// A domain AX and an equation Q(k) = k for each k of QS, which the holder
// lays over the domain's nodes, {0..AX.ENDNODE}, or over {0..4} alone; the
// holder's own level gives AX the defaults Give states.
template <const char* Signature, bool kOverTheNodes, void (*Give)(VQ_DOMAIN&, const Put&)>
class VQ_SPANNING : public VQ_GeneratedLevel<VQ_SPANNING<Signature, kOverTheNodes, Give>, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return Signature; }
  explicit VQ_SPANNING(bool construct = true) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    this->Register(AX, "AX");
    this->Register(QS, "QS");
    this->Register(Q, "Q");
  }
  void BindArrays() { Q.SetDim(QS); }
  int Last() { return kOverTheNodes ? AX.ENDNODE.v() : 4; }
  void AssignIndexSets(int a, int b, int pass) { Put(*this, a, b).IndexSet(QS, VQ_IntSetValue(0, Last()), 1, pass); }
  void AssignDefaults(int a, int b) { Give(AX, Put(*this, a, b)); }
  DifferenceEquation Equation(int k) { return {Q(k), nullptr, k}; }
  int CountOwnEquations(int& count) {
    for (int k = 0; k <= Last(); ++k) Equation(k).Count(*this, this->m_GroupBase + 1, count);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    for (int k = 0; k <= Last(); ++k) Equation(k).Emit(*this, *this, this->m_GroupBase + 1, counter, p, q);
  }
  VQ_DOMAIN AX;
  VQ_INTEGERSET QS;
  VQ_ARRAY_I<VQ_REALVARIABLE, VQ_REALVARIABLE> Q;
};
inline void GiveNoAxis(VQ_DOMAIN&, const Put&) {}
inline void GiveLongAxis(VQ_DOMAIN& ax, const Put& put) {
  put.Assign(*ax.LENGTH, 12.0, 1);
  put.Assign(*ax.SPACINGPREFERENCE, 3.0, 2);
}

template <class T>
VQ_ModelType* Make() {
  return VQ_MakeTopLevel<T>();
}
