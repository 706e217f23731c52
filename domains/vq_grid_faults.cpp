/*
 * Checks a laid domain grid against the rules it must keep and returns the first broken one as a
 * GridFault: the property to refuse, its value and a formatted reason. CountFault works from the
 * counts alone. FindGridFault walks the sections in order, passing SectionFault the node intervals
 * of the sections before each one, then checks the end node and the interior. FindCoordinateFault
 * compares each node coordinate with where ElementLayout puts it and checks that coordinates
 * increase. Reals are compared with Same, scaled by the magnitudes that produced them, and are
 * written with Shown.
 */
#include "vq_grid_faults.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "vq_format.h"
#include "vq_methods.h"

namespace brantel {

namespace {

// Rounding leaves a coordinate a few units in the last place of its inputs
// away; anything further is a different grid. The tolerance is judged
// against the magnitudes that went into a value (`scale`), not the result
// alone: a section from -0.1 ends at 0 give or take 1e-17.
constexpr double kRounding = 1e-12;

bool Same(double a, double b, double scale) {
  // The bound grows with the largest of scale, |a| and |b|. With a = 1e-17, b = 0 and scale 0.1
  // the bound is 1e-13, so the pair passes, where a test on |a| and |b| alone would fail.
  return std::fabs(a - b) <= kRounding * std::fmax(scale, std::fmax(std::fabs(a), std::fabs(b)));
}

// An integer set as the report writes it ({1..7}, {1, 3, 5}), which --set
// reads back. Made here: a string must be freed by the module that made it.
std::string ShownSet(const XUValue& set) {
  std::string text = "{";
  for (int run = 0; run < set.RunCount(); ++run) {
    const int lo = set.RunLow(run), hi = set.RunHigh(run);
    text += (run ? ", " : "") + std::to_string(lo);
    // A run of two writes both ends apart (1..2 gives "1, 2"), a longer run joins its ends with
    // "..", and a single value stands alone; an empty set gives "{}".
    if (hi > lo) text += (hi - 1 == lo ? ", " : "..") + std::to_string(hi);
  }
  return text + "}";
}

// The interior the method's rows need: every node strictly inside the
// section, or for a collocation layout with a second derivative only the
// inner points of its elements.
VQ_IntSetValue SectionInteriorRule(VQ_DOMAIN& domain, VQ_SECTIONDATAMODEL& section, int s) {
  const int base = section.BASE.v();
  // Only a second derivative, inner points and a non-uniform layout together take the rule from
  // the domain's element union; every other case is the plain range below.
  if (domain.HIGHESTORDERDERIVATIVE.v() >= 2 && (*domain.NUMPOLYPOINTS).v() != 0 &&
      !UniformLayout((*domain.DISCRETIZATIONMETHOD).v())) {
    VQ_IntegerSetIter it(VQ_IntSetValue(VQ_OneElement{}, s));
    it.Next();
    return VQ_IntSetValue(domain.UnionFn42975016(it));
  }
  // Base 10 with 4 node intervals gives {11..13}, because nodes 10 and 14 are the section's ends.
  return VQ_IntSetValue(base + 1, base + section.NODECOUNT.v() - 1);
}

// The input that set where the nodes of a section lie: its length and
// location, else what gave it its node count.
VQ_VarParam& CoordinateSource(VQ_DOMAIN& domain, VQ_SECTIONDATAMODEL& section) {
  // The first given input in this order is named, so a section's own length wins over the domain's
  // length and the section's location.
  if (section.LENGTH.HasGivenValue()) return section.LENGTH;
  if ((*domain.LENGTH).HasGivenValue()) return *domain.LENGTH;
  if ((*section.LOCATION).HasGivenValue()) return *section.LOCATION;
  return NodeCountSource(domain, section);
}

// A user value on an element of a one-dimensional array of the domain
// whose index lies outside lo..hi, named as a value outside the laid index
// sets is; the index values in use are sorted, so only the ends are looked
// at.
GridFault OutsideFault(VQ_DOMAIN& domain, VQ_Matrix& array, long long lo, long long hi, const char* name) {
  const XUValue* indices = array.IndexValues(0);
  if (indices == nullptr) return {};
  // An element without a user value yields an empty fault, so the scan moves on to the next slot.
  auto check = [&](int slot) -> GridFault {
    VQ_Type* element = array.ElementAtSlot(slot);
    const VQ_VarParam* param = element ? vq_rt::FirstUserValue(*element) : nullptr;
    if (param == nullptr) return {};
    const int index = indices->IntegerAt(slot);
    const std::string elements = ShownSet(VQ_IntSetValue(static_cast<int>(lo), static_cast<int>(hi)));
    return Fault(*param, "%s",
                 vq_rt::OutsideElementReason(name, elements, domain.ElementsMadeBy(array, {&index, 1})).c_str());
  };
  // Bounded by both the index set and the element slots, so neither is read past its end.
  const int size = std::min(indices->SetSize(), array.ElementSlots());
  // Scans from the front while indices lie below lo, then from the back while they lie above hi;
  // the first out-of-range element with a user value is reported.
  for (int slot = 0; slot < size && indices->IntegerAt(slot) < lo; ++slot)
    if (GridFault fault = check(slot)) return fault;
  for (int slot = size - 1; slot >= 0 && indices->IntegerAt(slot) > hi; --slot)
    if (GridFault fault = check(slot)) return fault;
  return {};
}

// The node's coordinate where the user gave one, without making the node.
const VQ_REALPARAMETER* UserCoordinate(VQ_Matrix& values, long long node) {
  const XUValue* indices = values.IndexValues(0);
  if (indices == nullptr) return nullptr;
  const int size = std::min(indices->SetSize(), values.ElementSlots());
  int slot = -1;
  // Node 0 can only be at slot 0. Any other node is sought from the back, stopping once indices
  // fall below it, which reaches the end node quickly.
  if (size > 0 && indices->IntegerAt(0) == node) slot = 0;
  for (int s = size - 1; slot < 0 && s >= 0 && indices->IntegerAt(s) >= node; --s)
    if (indices->IntegerAt(s) == node) slot = s;
  // Only a real parameter with a given value counts; a slot of another type yields null.
  auto* value = slot < 0 ? nullptr : dynamic_cast<VQ_REALPARAMETER*>(values.ElementAtSlot(slot));
  return value != nullptr && value->HasGivenValue() ? value : nullptr;
}

}  // namespace

std::string Shown(double x) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, x).ptr;
  std::string shown(text, end);
  // to_chars writes 3.0 as "3", so ".0" is appended. "1e+20" keeps its exponent, and inf or nan
  // get nothing.
  if (std::isfinite(x) && shown.find_first_of(".e") == std::string::npos) shown += ".0";
  return shown;
}

std::string NodeCountRule(int count, int interval, int sections) {
  std::string rule = std::string(sections == 1 ? "a whole number" : "a whole number (at least 1)") +
                     " of elements of " + vq_rt::Counted(interval, "interval");
  // The hint is only added where more than one section rules out a count of zero.
  if (count == 0 && sections > 1) rule += ": only the section of a domain of one section may have none";
  return rule;
}

std::string PolyPointsFault(int points, const char* method) {
  return std::string(points == 1 ? "inner point per element does not" : "inner points per element do not") +
         " suit " + method + ", whose stencils take " + std::to_string(OwnPolyPoints(method));
}

int NearestNodeCount(double estimate) {
  const double limit = static_cast<double>(kMaxEndNode + 1);
  // limit is one past the largest grid, 10000001. The negated tests also catch NaN, which maps to
  // 0. -2e9 maps to -10000001 and 3e9 to 10000001, so the cast never overflows int.
  if (!(estimate > -limit)) return std::isnan(estimate) ? 0 : -static_cast<int>(limit);
  if (!(estimate < limit)) return static_cast<int>(limit);
  // Halves round away from zero: 7.5 gives 8 and -7.5 gives -8.
  return static_cast<int>(estimate >= 0.0 ? estimate + 0.5 : estimate - 0.5);
}

ElementLayout LayoutOf(VQ_DOMAIN& domain, VQ_SECTIONDATAMODEL& section) {
  // The interval is the inner points plus one, so 2 inner points give elements of 3 node
  // intervals.
  return {UniformLayout((*domain.DISCRETIZATIONMETHOD).v()), (*domain.NUMPOLYPOINTS).v() + 1,
          section.ELEMENTLENGTH.v(), (*section.LOCATION).v()};
}

VQ_VarParam& NodeCountSource(VQ_DOMAIN& domain, VQ_SECTIONDATAMODEL& section) {
  auto given = [](VQ_VarParam& param) { return param.HasGivenValue() ? &param : nullptr; };
  // k uses the section's spacing preference value even when none was given.
  return NodeCountSource(domain, given(section.NODECOUNT), given(*section.SPACINGPREFERENCE),
                         NearestNodeCount(section.LENGTH.v() / (*section.SPACINGPREFERENCE).v()),
                         domain.MINNODECOUNT.v(), given(*domain.SPACINGPREFERENCE));
}

VQ_VarParam& NodeCountSource(VQ_DOMAIN& domain, VQ_VarParam* ownNodeCount, VQ_VarParam* ownSpacing, int k,
                             int minimum, VQ_VarParam* domainSpacing) {
  // The first match wins: a given count, then the minimum where the estimate fell below it or
  // below 1, then whichever spacing was given, and otherwise the number of sections.
  if (ownNodeCount != nullptr) return *ownNodeCount;
  if (k < minimum || k < 1) return domain.MINNODECOUNT;
  if (ownSpacing != nullptr) return *ownSpacing;
  if (domainSpacing != nullptr) return *domainSpacing;
  return *domain.NUMSECTIONS;
}

GridFault CountFault(VQ_DOMAIN& domain, long long nodes) {
  if (domain.ENDNODE.HasGivenValue() && domain.ENDNODE.v() != nodes)
    return Fault(domain.ENDNODE, "is not %lld, the node intervals of all sections", nodes);
  const int sections = (*domain.NUMSECTIONS).v();
  // Sections are numbered 1..sections and nodes 0..nodes, so a user value past either end is
  // refused.
  if (GridFault fault = OutsideFault(domain, *domain.SECTION, 1, sections, "SECTION")) return fault;
  if (GridFault fault = OutsideFault(domain, *domain.VALUE, 0, nodes, "VALUE")) return fault;
  VQ_SECTIONDATAMODEL& firstSection = (*domain.SECTION)(1);
  const double first = (*firstSection.LOCATION).v();
  // Node 0 must lie where section 1 begins, within rounding scaled by that section's location and
  // length.
  if (const VQ_REALPARAMETER* x = UserCoordinate(*domain.VALUE, 0);
      x && !Same(x->v(), first, std::fabs(first) + std::fabs(firstSection.LENGTH.v())))
    return Fault(*x, "is not %s, where section 1 begins", Shown(first).c_str());
  VQ_SECTIONDATAMODEL& last = (*domain.SECTION)(sections);
  const double end = (*last.LOCATION).v() + last.LENGTH.v();
  // The end node must lie at the last section's location plus its length.
  if (const VQ_REALPARAMETER* x = UserCoordinate(*domain.VALUE, nodes);
      x && !Same(x->v(), end, std::fabs((*last.LOCATION).v()) + std::fabs(last.LENGTH.v())))
    return Fault(*x, "is not %s, the coordinate the grid gives node %lld", Shown(end).c_str(), nodes);
  return {};
}

GridFault SectionFault(VQ_DOMAIN& domain, VQ_SECTIONDATAMODEL& section, int s, long long before) {
  const int interval = (*domain.NUMPOLYPOINTS).v() + 1;
  const int count = section.NODECOUNT.v();
  const int sections = (*domain.NUMSECTIONS).v();
  // Checks run in order, each relying on the ones before: NUMELEMENTS is compared with count /
  // interval only once the count is known to be whole elements.
  if (!NodeCountFits(count, interval, sections))
    return Fault(section.NODECOUNT, "is not %s", NodeCountRule(count, interval, sections).c_str());
  if (section.NUMELEMENTS.v() != count / interval)
    return Fault(section.NUMELEMENTS, "is not %d, the elements of %s that fill the section's %s", count / interval,
                 vq_rt::Counted(interval, "interval").c_str(), vq_rt::Counted(count, "node interval").c_str());
  if (section.BASE.v() != before)
    return Fault(section.BASE, "is not %lld, the node intervals of the sections before it", before);
  const double length = section.LENGTH.v();
  const double spacing = SpacingOf(length, count);
  // A count of zero gives the length itself as the spacing, so a flat section is still compared.
  if (!Same((*section.SPACINGUSED).v(), spacing, std::fabs(spacing))) {
    if (count == 0)
      return Fault(*section.SPACINGUSED, "is not %s, the spacing the grid gives a section without node intervals "
                   "(its length)", Shown(spacing).c_str());
    return Fault(*section.SPACINGUSED, "is not %s, the spacing the grid gives (the section's length %s over its %s)",
                 Shown(spacing).c_str(), Shown(length).c_str(), vq_rt::Counted(count, "node interval").c_str());
  }
  const bool wide = (*domain.NUMPOLYPOINTS).v() != 0 && !UniformLayout((*domain.DISCRETIZATIONMETHOD).v());
  // Only a non-uniform layout with inner points spans an element over interval spacings: spacing
  // 0.1 with 2 inner points gives 0.3. A uniform layout, or a section of zero intervals, keeps the
  // spacing itself, and ElementLayout multiplies by interval there instead.
  const double element = (*section.SPACINGUSED).v() * (wide && count != 0 ? interval : 1);
  if (!Same(section.ELEMENTLENGTH.v(), element, std::fabs(element)))
    return Fault(section.ELEMENTLENGTH, "is not %s, the element length the section's spacing gives",
                 Shown(element).c_str());
  // The grid's own interior always suits; only a user's is compared, as the
  // rule's set costs a term per element.
  if (section.INTERIOR.HasGivenValue()) {
    const VQ_IntSetValue rule = SectionInteriorRule(domain, section, s);
    if (!section.INTERIOR.v().Equals(rule))
      return Fault(section.INTERIOR, "is not %s, the interior nodes the grid gives section %d",
                   ShownSet(rule).c_str(), s);
  }
  return {};
}

GridFault Fault(const VQ_VarParam& property, const char* format, ...) {
  GridFault fault;
  fault.property = &property;
  // The value is read when the fault is built, so the fault reports what the property held at that
  // moment.
  property.GetValue(fault.value);
  char reason[320];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a reason off at 319 characters.
  std::vsnprintf(reason, sizeof reason, format, args);
  va_end(args);
  fault.reason = reason;
  return fault;
}

GridFault FindGridFault(VQ_DOMAIN& domain) {
  const int sections = (*domain.NUMSECTIONS).v();
  const double first = (*(*domain.SECTION)(1).LOCATION).v();
  long long nodes = 0;
  for (int s = 1; s <= sections; ++s) {
    VQ_SECTIONDATAMODEL& section = (*domain.SECTION)(s);
    // SectionFault runs before this section's count is added, so its BASE is checked against the
    // intervals of the sections before it.
    if (GridFault fault = SectionFault(domain, section, s, nodes)) return fault;
    nodes += section.NODECOUNT.v();
    // The running sum is checked after each section, so the section that first passes the cap is
    // the one whose count source is named.
    if (nodes > kMaxEndNode)
      return Fault(NodeCountSource(domain, section), "takes the grid to %lld node intervals, " BRANTEL_CAP, nodes);
    // Where the section ends, the next begins (the last: the domain ends).
    const double location = (*section.LOCATION).v();
    const double end = location + section.LENGTH.v();
    const bool last = s == sections;
    const double next = last ? first + (*domain.LENGTH).v() : (*(*domain.SECTION)(s + 1).LOCATION).v();
    // The scale sums all three magnitudes, so a section that ends near 0 from far away still
    // passes as rounding.
    const double scale = std::fabs(location) + std::fabs(section.LENGTH.v()) + std::fabs(next);
    if (!Same(end, next, scale))
      return Fault(section.LENGTH, "ends the section at %s, not at %s where the %s", Shown(end).c_str(),
                   Shown(next).c_str(), last ? "domain ends" : "next section begins");
  }
  // The end node is compared here whether it was given or computed.
  if (domain.ENDNODE.v() != nodes)
    return Fault(domain.ENDNODE, "is not %lld, the node intervals of all sections", nodes);
  if (domain.INTERIOR.HasGivenValue()) {
    // The sections' interiors suit by now: their union is the rule's.
    const VQ_IntSetValue rule = domain.HIGHESTORDERDERIVATIVE.v() < 2
                                    ? VQ_IntSetValue(1, static_cast<int>(nodes) - 1)
                                    : VQ_IntSetValue(domain.UnionFn42986752());
    if (!domain.INTERIOR.v().Equals(rule))
      return Fault(domain.INTERIOR, "is not %s, the interior nodes the grid gives", ShownSet(rule).c_str());
  }
  return {};
}

GridFault FindCoordinateFault(VQ_DOMAIN& domain) {
  VQ_DOMAIN::RealArray& value = *domain.VALUE;
  const double first = (*(*domain.SECTION)(1).LOCATION).v();
  const double firstScale = std::fabs(first) + std::fabs((*domain.SECTION)(1).LENGTH.v());
  // Only node 0 is checked on its own here; every later section starts at the end node of the
  // section before it.
  if (value(0).HasGivenValue() && !Same(value(0).v(), first, firstScale))
    return Fault(value(0), "is not %s, where section 1 begins", Shown(first).c_str());
  const int points = (*domain.NUMPOLYPOINTS).v();
  for (int s = 1; s <= (*domain.NUMSECTIONS).v(); ++s) {
    VQ_SECTIONDATAMODEL& section = (*domain.SECTION)(s);
    const ElementLayout layout = LayoutOf(domain, section);
    const double scale = std::fabs(layout.origin) + std::fabs(section.LENGTH.v());
    const int base = section.BASE.v();
    // previous starts at value(base), the end node of the section before, so order is checked
    // across section boundaries too.
    double previous = value(base).v();
    for (int k = 1; k <= section.NUMELEMENTS.v(); ++k) {
      for (int p = 1; p <= points + 1; ++p) {
        // base 6, interval 3, k 2 and p 1 give node 10; p = points + 1 is the node that ends
        // element k.
        const int n = base + (k - 1) * layout.interval + p;
        const double grid = p <= points ? layout.Inner(k, (*domain.POLYPOINT)(p).v()) : layout.End(k);
        VQ_REALPARAMETER& node = value(n);
        const double x = node.v();
        if (node.HasGivenValue() && !Same(x, grid, scale))
          return Fault(node, "is not %s, the coordinate the grid gives node %d", Shown(grid).c_str(), n);
        // The negated test also catches NaN. A given coordinate has already matched the grid here,
        // so the fault is put on the input that placed the nodes.
        if (!(x > previous)) {
          const double far = std::fabs(x);
          // The reason quotes the gap from |x| to the next larger double; near 1e6 that gap is
          // about 1.2e-10, and a spacing finer than it cannot keep nodes apart.
          return Fault(CoordinateSource(domain, section),
                       "puts nodes %d and %d of section %d at %s and %s, not in increasing order: its node spacing "
                       "%s is finer than the %s that coordinates near %s resolve",
                       n - 1, n, s, Shown(previous).c_str(), Shown(x).c_str(),
                       Shown((*section.SPACINGUSED).v()).c_str(), Shown(std::nextafter(far, INFINITY) - far).c_str(),
                       Shown(x).c_str());
        }
        previous = x;
      }
    }
  }
  return {};
}

}  // namespace brantel
