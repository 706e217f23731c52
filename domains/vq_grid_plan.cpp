/*
 * Predicts a domain's grid before it is laid: the total node intervals, and the input that decides
 * the most of them. Values are read only where they were given, so nothing is made. PlanGrid walks
 * the sections in order, each starting where the last one ended, and takes each count from the
 * section's own NODECOUNT or from its length over its spacing. It returns false wherever a value
 * cannot be known or breaks a rule the laid grid is held to.
 */
#include "vq_grid_plan.h"

#include <cmath>

#include "vq_grid_faults.h"
#include "vq_methods.h"

namespace brantel {

namespace {

// A property's given value (the user's own, or a derived level's default),
// read without making anything: a member never made, or an element never
// made, holds none.
VQ_VarParam* Given(VQ_VarParam* param) { return param != nullptr && param->HasGivenValue() ? param : nullptr; }
VQ_REALPARAMETER* GivenReal(VQ_VirtualBase& member) {
  auto* param = dynamic_cast<VQ_REALPARAMETER*>(member.LinkedIfAny());
  return param != nullptr && param->HasGivenValue() ? param : nullptr;
}
double Effective(VQ_REALPARAMETER* given, double assigned) { return given != nullptr ? given->v() : assigned; }

// Section s of the domain where it has been made; null otherwise.
VQ_SECTIONDATAMODEL* MadeSection(VQ_DOMAIN& domain, int s) {
  auto* sections = dynamic_cast<VQ_Matrix*>(domain.SECTION.LinkedIfAny());
  const XUValue* indices = sections != nullptr ? sections->IndexValues(0) : nullptr;
  int slot = 0;
  // Section s counts as made only if its index is in the set and its slot lies within the elements
  // that exist.
  if (indices == nullptr || !indices->SetContains(s, slot) || slot >= sections->ElementSlots()) return nullptr;
  return dynamic_cast<VQ_SECTIONDATAMODEL*>(sections->ElementAtSlot(slot));
}

// A method's default for a grid input: its given value, else what the
// method's link of the chain assigns. Without a link the type's default
// stands, unless another method's assignment still does (the domain drops
// it once it assigns): then the plan cannot tell.
bool MethodDefault(VQ_INTEGERPARAMETER& param, const int* linkValue, int& value) {
  if (param.HasGivenValue() || linkValue == nullptr) {
    // No given value and no link, yet an assigned value is still held: it may be another method's
    // assignment, so the default cannot be known.
    if (!param.HasGivenValue() && param.HasValueIn(VQ_VarParam::kAssigned)) return false;
    value = param.v();
    return true;
  }
  value = *linkValue;
  return true;
}

}  // namespace

bool PlanGrid(VQ_DOMAIN& domain, GridPlan& plan) {
  const int sections = (*domain.NUMSECTIONS).v();
  if (sections < 1 || sections > kMaxSections) return false;
  const char* methodName = (*domain.DISCRETIZATIONMETHOD).v();
  const char* method = KnownMethod(methodName);
  if (method == nullptr) return false;
  const MinNodeCountRow* minimumRow = MinNodeCountFor(methodName);
  const PolyPointRow* pointsRow = PolyPointsFor(methodName);
  int minimum = 0, points = 0;
  if (!MethodDefault(domain.MINNODECOUNT, minimumRow ? &minimumRow->value : nullptr, minimum) ||
      !MethodDefault(domain.NUMPOLYPOINTS, pointsRow ? &pointsRow->points : nullptr, points) ||
      points != OwnPolyPoints(method))
    return false;
  const int interval = points + 1;

  VQ_REALPARAMETER* domainLength = GivenReal(domain.LENGTH);
  const double length = Effective(domainLength, 1.0);
  if (!Positive(length)) return false;
  VQ_REALPARAMETER* domainSpacing = GivenReal(domain.SPACINGPREFERENCE);
  // The default spacing is an eighth of the length per section: length 1 over 4 sections gives
  // 0.03125.
  const double spacing = Effective(domainSpacing, (length * 0.125) / sections);

  VQ_SECTIONDATAMODEL* section = MadeSection(domain, 1);
  const double first = Effective(section ? GivenReal(section->LOCATION) : nullptr, 0.0);
  // These keep SectionLocation's products and sums finite for every section.
  if (!std::isfinite(length + first) || !std::isfinite(length * (sections - 1))) return false;
  double location = first;
  long long nodes = 0;
  int widest = -1;
  for (int s = 1; s <= sections; ++s) {
    const bool last = s == sections;
    VQ_SECTIONDATAMODEL* next = last ? nullptr : MadeSection(domain, s + 1);
    // A section ends where the next begins: at the next section's given location, or else at an
    // even share of the length. The last section ends at first + length.
    const double end = last ? length + first
                            : Effective(next ? GivenReal(next->LOCATION) : nullptr,
                                        SectionLocation(length, s + 1, sections, first));
    // Ends must strictly increase; a given location at or before the current one stops the plan.
    if (!(std::isfinite(end) && end > location)) return false;
    VQ_REALPARAMETER* ownLength = section ? dynamic_cast<VQ_REALPARAMETER*>(Given(&section->LENGTH)) : nullptr;
    const double sectionLength = Effective(ownLength, end - location);
    if (!Positive(sectionLength)) return false;
    VQ_REALPARAMETER* ownSpacing = section ? GivenReal(section->SPACINGPREFERENCE) : nullptr;
    VQ_VarParam* ownCount = section ? Given(&section->NODECOUNT) : nullptr;
    const double sectionSpacing = Effective(ownSpacing, spacing);
    const int k = NearestNodeCount(sectionLength / sectionSpacing);
    int count;
    if (ownCount != nullptr) {
      count = section->NODECOUNT.v();
    } else {
      // The estimate is bounded first so that the sum inside WholeElements stays within int.
      if (!Positive(sectionSpacing) || k > kMaxEndNode) return false;
      // k = 7 with 2 points gives (7 + 2) / 3 = 3 elements, or 9 intervals.
      count = k < minimum ? minimum : WholeElements(k, points);
    }
    if (!NodeCountFits(count, interval, sections)) return false;
    nodes += count;
    if (nodes > kMaxEndNode) return false;
    // The source follows the section with the most intervals, the first among equals.
    if (count > widest) {
      widest = count;
      plan.source = &NodeCountSource(domain, ownCount, ownSpacing, k, minimum, domainSpacing);
    }
    location = end;
    section = next;
  }
  if (domain.ENDNODE.HasGivenValue()) {
    if (domain.ENDNODE.v() != nodes) return false;
    // A given end node must match the sum; when it does, it becomes the source.
    plan.source = &domain.ENDNODE;
  }
  plan.endNode = nodes;
  return true;
}

}  // namespace brantel
