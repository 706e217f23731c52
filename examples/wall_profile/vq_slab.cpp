/*
 * Adds to a generic model two surface conditions, each tying node 0 of a distribution's VALUE to a
 * surface parameter. The counting pass and the emission pass both walk them through
 * ForEachSurfaceCondition, so the nth counted equation and its non-zeros line up with the nth
 * emitted one.
 */
#include "vq_slab.h"

namespace {
constexpr int kSurfaceGroup = 1;
}  // namespace

const char* VQ_SLAB::VQ_ContainerId() {
  static const char kSignature[] = "Model SLAB\tV8.4";
  return kSignature;
}

VQ_SLAB::VQ_SLAB(bool bConstruct) {
  if (bConstruct) Construct();
}

VQ_SLAB::~VQ_SLAB() = default;

void VQ_SLAB::Construct() {
  VQ_GENERICMODEL::Construct();
  Register(TEMPERATURE, "TEMPERATURE", "Temperature through the slab");
  Register(MOISTURE, "MOISTURE", "Moisture content through the slab");
  Register(TSURFACE, "TSURFACE", "Temperature at the surface");
  Register(MSURFACE, "MSURFACE", "Moisture content at the surface");
}

template <class Visit>
void VQ_SLAB::ForEachSurfaceCondition(Visit visit) {
  // TEMPERATURE is a VQ_Virtual, so it is dereferenced to reach the distribution before its VALUE
  // is taken; MOISTURE is held directly.
  visit((*(*TEMPERATURE).VALUE)(0), TSURFACE);
  visit((*MOISTURE.VALUE)(0), MSURFACE);
}

int VQ_SLAB::CountOwnEquations(int& count) {
  ForEachSurfaceCondition([&](VQ_VarParam& value, VQ_VarParam& surface) {
    SetGroupLimits(m_GroupBase + kSurfaceGroup);
    ++count;
    AddNonZero(value);
    AddNonZero(surface);
  });
  return 0;
}

// - VALUE(0) SURFACE
void VQ_SLAB::EmitOwnEquations(int& counter, int*& p, int*& q) {
  VQ_ModelExtensions& stream = *this;
  ForEachSurfaceCondition([&](VQ_VarParam& value, VQ_VarParam& surface) {
    AddEquation("VQ_Eqn1", counter, m_GroupBase + kSurfaceGroup);
    const int equation = counter - 1;
    // The operator goes first, then the operands value and surface, the same order in which
    // CountOwnEquations added them as non-zeros.
    stream.AddOp(EOp_Subtract, equation);
    stream.AddTerm(value, p, q, equation);
    stream.AddTerm(surface, p, q, equation);
  });
}

BRANTEL_EXPORT_TYPE(SLAB)
