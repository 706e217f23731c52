#include "vq_walk.h"

#include "vq_grid_plan.h"

#include <climits>

namespace brantel::walk {


VQ_IntSetValue ClosedInterior(const XUValue& interior, int end) {
  VQ_IntSetValue inner{VQ_SetValue(interior)};
  inner += end;
  VQ_IntSetValue closed(0, INT_MIN);  // {0}
  closed += inner;
  return closed;
}

VQ_IntSetValue ClosedInterior(VQ_DOMAIN& domain) { return ClosedInterior((*domain.INTERIOR).v(), domain.ENDNODE.v()); }

// Stencils reach from a row's node to the ends of its section (finite
// differences) or of its element (collocation); a grid of the domain's own
// making always suits, one with other values may not. Each method's rows
// reach exactly one element (its inner points and one more intervals), so a
// grid of whole elements with the method's own inner points leaves no
// section too short for them.
GridFault UnsuitableGrid(VQ_DOMAIN& domain) {
  if (GridFault fault = FindGridFault(domain)) return fault;
  const char* method = KnownMethod((*domain.DISCRETIZATIONMETHOD).v());
  if (method == nullptr) return {};
  if ((*domain.NUMPOLYPOINTS).v() != OwnPolyPoints(method))
    return Fault(*domain.NUMPOLYPOINTS, "%s", PolyPointsFault((*domain.NUMPOLYPOINTS).v(), method).c_str());
  return {};
}

namespace {

// Every array of a distribution spans the nodes of its domains together:
// their product may not pass the nodes of the largest grid of one domain.
// The domain with the most nodes answers for it, through the input
// `sourceOf(axis)` names.
template <class SourceOf>
GridFault CapFault(const long long* endNodes, int axes, SourceOf sourceOf) {
  long long nodes = 1;
  int largest = 0;
  for (int axis = 0; axis < axes; ++axis) {
    nodes *= endNodes[axis] + 1;  // each at most kMaxEndNode + 1: no overflow over three axes
    if (endNodes[axis] > endNodes[largest]) largest = axis;
  }
  if (nodes <= kMaxNodes) return {};
  const long long others = nodes / (endNodes[largest] + 1);
  return Fault(*sourceOf(largest), "takes the distribution to %lld nodes over its domains, more than the %lld a "
               "distribution may have: beside the %lld nodes of the others its domain may have at most %lld node "
               "intervals", nodes, kMaxNodes, others, kMaxNodes / others - 1);
}

}  // namespace

GridFault CheckDomains(Subject& subject, int axes) {
  for (int axis = 0; axis < axes; ++axis)
    if (GridFault fault = UnsuitableGrid(subject.Domain(axis))) return fault;
  long long endNodes[Subject::kAxes];
  for (int axis = 0; axis < axes; ++axis) endNodes[axis] = subject.Domain(axis).ENDNODE.v();
  return CapFault(endNodes, axes, [&](int axis) -> const VQ_VarParam* {
    VQ_DOMAIN& domain = subject.Domain(axis);
    if (domain.ENDNODE.HasGivenValue()) return &domain.ENDNODE;
    VQ_SECTIONDATAMODEL* widest = &(*domain.SECTION)(1);
    for (int s = 2; s <= (*domain.NUMSECTIONS).v(); ++s)
      if ((*domain.SECTION)(s).NODECOUNT.v() > widest->NODECOUNT.v()) widest = &(*domain.SECTION)(s);
    return &NodeCountSource(domain, *widest);
  });
}

GridFault FlatAxisFault(Subject& subject, int axes) {
  for (int axis = 0; axis < axes; ++axis) {
    VQ_DOMAIN& domain = subject.Domain(axis);
    VQ_INTEGERPARAMETER& used = subject.UsedOrderParameter(axis);
    if (domain.ENDNODE.v() != 0 || used.v() <= 0) continue;
    const char letter = "xyz"[axis];
    VQ_INTEGERPARAMETER& highest = subject.HighestOrderParameter(axis);
    // The order in use, where the user gave it or an order it follows from.
    for (VQ_INTEGERPARAMETER* order : {&used, &highest, &domain.HIGHESTORDERDERIVATIVE})
      if (order->HasGivenValue())
        return Fault(*order, "takes derivatives along %c, where %s is flat (the single node 0, without a node "
                     "interval): a flat axis takes order 0 only", letter, domain.DisplayName().c_str());
    // Else the input that left the domain flat.
    VQ_VarParam& flat = domain.ENDNODE.HasGivenValue() ? static_cast<VQ_VarParam&>(domain.ENDNODE)
                                                      : NodeCountSource(domain, (*domain.SECTION)(1));
    return Fault(flat, "leaves %s flat (the single node 0, without a node interval), where the distribution takes "
                 "derivatives of order %d along %c: set %s to 0, or lay node intervals",
                 domain.DisplayName().c_str(), used.v(), letter, highest.Name());
  }
  return {};
}

GridFault PlannedCapFault(std::initializer_list<VQ_External<VQ_DOMAIN>*> domains) {
  long long endNodes[Subject::kAxes];
  GridPlan plans[Subject::kAxes];
  int axes = 0;
  for (VQ_External<VQ_DOMAIN>* reference : domains) {
    auto* domain = dynamic_cast<VQ_DOMAIN*>(reference->LinkedIfAny());
    if (domain == nullptr || !PlanGrid(*domain, plans[axes])) return {};
    endNodes[axes] = plans[axes].endNode;
    ++axes;
  }
  return CapFault(endNodes, axes, [&](int axis) -> const VQ_VarParam* { return plans[axis].source; });
}

}  // namespace brantel::walk
