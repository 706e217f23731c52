#pragma once
// A chain of instances, each held by the reference of the one before: a
// model of its own per link, X = NEXT.X where NEXT holds an instance, X = 1
// where it does not.
#include <vector>

#include "support/difference_equation.h"
#include "vq_instances.h"
#include "vq_memory.h"

class VQ_LINK : public VQ_GeneratedLevel<VQ_LINK, VQ_ModelTypeEx2> {
 public:
  static const char* VQ_ContainerId() { return "Model LINK\tV8.4"; }
  explicit VQ_LINK(bool construct = true) {
    if (!construct) return;
    Register(X, "X");
    Register(NEXT, "NEXT");
  }
  DifferenceEquation Equation() {
    VQ_LINK* next = static_cast<VQ_LINK*>(NEXT.LinkedIfAny());
    return {X, next != nullptr ? &next->X : nullptr, 1};
  }
  int CountOwnEquations(int& count) { return Equation().Count(*this, m_GroupBase + 1, count); }
  void EmitOwnEquations(int& counter, int*& p, int*& q) { Equation().Emit(*this, *this, m_GroupBase + 1, counter, p, q); }
  VQ_REALVARIABLE X;
  VQ_External<VQ_LINK> NEXT;
};

// `count` links, the first held by the caller, the others by nothing yet.
inline std::vector<VQ_LINK*> NewLinks(int count) {
  std::vector<VQ_LINK*> links;
  for (int k = 0; k < count; ++k) links.push_back(vq_rt::New<VQ_LINK>(true));
  links[0]->AddRef();
  return links;
}

// Links each link's NEXT to the link after it, from the first link on (the
// head) or from the last (the tail); each is named as it is linked.
inline void LinkChain(const std::vector<VQ_LINK*>& links, bool fromHead) {
  const int count = static_cast<int>(links.size());
  if (fromHead) {
    for (int k = 1; k < count; ++k) links[k - 1]->NEXT.Link(links[k]);
  } else {
    for (int k = count - 1; k > 0; --k) links[k - 1]->NEXT.Link(links[k]);
  }
}
