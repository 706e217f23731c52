#pragma once
// A slab whose temperature and moisture are distributions over its
// thickness: a type that holds models of the library, each over a domain of
// its own.
#include "vq_module_frame.h"

// The two ways to hold a model: TEMPERATURE as a replaceable member (the
// runtime makes its default instance), MOISTURE as a member of its own. Each
// distribution refers to its domain through its own XDOMAIN, which the host
// links as it links the references of the type it makes. The slab adds the
// surface conditions
//   TEMPERATURE.VALUE(0) = TSURFACE,  MOISTURE.VALUE(0) = MSURFACE;
// the distributions add their own equations.
class VQ_SLAB : public VQ_GeneratedLevel<VQ_SLAB, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId();
  explicit VQ_SLAB(bool bConstruct = true);
  ~VQ_SLAB() override;
  VQ_SLAB& operator*() { return *this; }
  void Construct();

  int CountOwnEquations(int& count);
  void EmitOwnEquations(int& counter, int*& p, int*& q);

  VQ_Virtual<VQ_DISTRIBUTION1D> TEMPERATURE;
  VQ_DISTRIBUTION1D MOISTURE;
  VQ_REALPARAMETER TSURFACE;
  VQ_REALPARAMETER MSURFACE;

 private:
  // Calls visit(value, surface) for each surface condition, in the order
  // both passes walk them.
  template <class Visit>
  void ForEachSurfaceCondition(Visit visit);
};
