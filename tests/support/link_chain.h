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
// head) or from the last (the tail); each is named as it is linked. With a
// pair of `unrelated` links, both held by the caller, the first links the
// second and lets go of it again between each two: a name taken back that
// the chain's names do not go through.
inline void LinkChain(const std::vector<VQ_LINK*>& links, bool fromHead,
                      const std::vector<VQ_LINK*>& unrelated = {}) {
  const int count = static_cast<int>(links.size());
  for (int step = 1; step < count; ++step) {
    const int k = fromHead ? step : count - step;
    links[k - 1]->NEXT.Link(links[k]);
    if (unrelated.empty()) continue;
    unrelated[0]->NEXT.Link(unrelated[1]);
    unrelated[0]->NEXT.Link(nullptr);
  }
}
