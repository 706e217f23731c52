#pragma once
// An array over one integer set whose elements are the tests' own T, made
// on the runtime's heap as a model library's are.
#include "vq_matrix.h"
#include "vq_memory.h"

template <class T>
class ArrayOf : public VQ_BASE_I {
 public:
  VQ_Type* NewElement() override { return vq_rt::New<T>(true); }
  T& operator()(int index) { return static_cast<T&>(*Find(index)); }
  // As when the element leaves the array's set. Find sets the slot that is
  // read after it: the two are separate statements, as a call's arguments
  // may be evaluated in either order.
  void LetGoOf(int index) {
    VQ_Type* element = Find(index);
    RemoveElement(element, m_CurrentOffset);
  }
};
