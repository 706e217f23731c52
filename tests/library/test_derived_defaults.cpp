// Types of one's own derived from a domain or a distribution that give
// their base's inputs defaults: the model they lay is the one the same
// values give as the user's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/driven_model.h"
#include "support/error_of.h"
#include "vq_assignments.h"
#include "vq_module_frame.h"

namespace {

// An axis 12 long, spaced 3.
class VQ_AXIS : public VQ_GeneratedLevel<VQ_AXIS, VQ_LENGTHDOMAIN> {
 public:
  static const char* VQ_ContainerId() { return "Model AXIS\tV8.4"; }
  explicit VQ_AXIS(bool construct = true) {
    if (construct) VQ_LENGTHDOMAIN::Construct();
  }
  void AssignDefaults(int a, int b) {
    brantel::AssignmentStatements put(*this, a, b);
    put.Assign(*LENGTH, 12.0, 1);
    put.Assign(*SPACINGPREFERENCE, 3.0, 2);
  }
};

// Three sections of OCFE3.
class VQ_SECTIONED : public VQ_GeneratedLevel<VQ_SECTIONED, VQ_DOMAIN> {
 public:
  static const char* VQ_ContainerId() { return "Model SECTIONED\tV8.4"; }
  explicit VQ_SECTIONED(bool construct = true) {
    if (construct) VQ_DOMAIN::Construct();
  }
  void AssignDefaults(int a, int b) {
    brantel::AssignmentStatements put(*this, a, b);
    put.Assign(*NUMSECTIONS, 3, 1);
    put.Assign(*DISCRETIZATIONMETHOD, "OCFE3", 2);
  }
};

// Second derivatives.
class VQ_SMOOTH : public VQ_GeneratedLevel<VQ_SMOOTH, VQ_DOMAIN> {
 public:
  static const char* VQ_ContainerId() { return "Model SMOOTH\tV8.4"; }
  explicit VQ_SMOOTH(bool construct = true) {
    if (construct) VQ_DOMAIN::Construct();
  }
  void AssignDefaults(int a, int b) {
    brantel::AssignmentStatements put(*this, a, b);
    put.Assign(HIGHESTORDERDERIVATIVE, 2, 1);
  }
};

// A distribution of order 2 with its integral.
class VQ_LATE : public VQ_GeneratedLevel<VQ_LATE, VQ_DISTRIBUTION1D> {
 public:
  static const char* VQ_ContainerId() { return "Model LATE\tV8.4"; }
  explicit VQ_LATE(bool construct = true) {
    if (construct) VQ_DISTRIBUTION1D::Construct();
  }
  void AssignDefaults(int a, int b) {
    brantel::AssignmentStatements put(*this, a, b);
    put.Assign(HIGHESTORDERXDERIVATIVEUSED, 2, 1);
    put.Assign(*INTEGRALS, "idx", 2);
  }
};

// An axis held as a member, beside a distribution over it.
template <class Axis>
class VQ_AXES : public VQ_GeneratedLevel<VQ_AXES<Axis>, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model AXES\tV8.4"; }
  explicit VQ_AXES(bool = true) {
    VQ_GENERICMODEL::Construct();
    this->Register(AX, "AX");
    this->Register(D, "D");
    D.XDOMAIN.Link(&AX);
  }
  Axis AX;
  VQ_DISTRIBUTION1D D;
};

template <class T>
VQ_ModelType* Make() {
  return VQ_MakeTopLevel<T>();
}

struct Case {
  const char* what;
  VQ_ModelType* (*derived)();
  VQ_ModelType* (*base)();
  Settings given;  // the derived level's defaults, as the user's own
};

const Case kCases[] = {
    {"LENGTH with the spacing", Make<VQ_AXIS>, LENGTHDOMAINFactory,
     {{"LENGTH", "12"}, {"SPACINGPREFERENCE", "3"}}},
    {"NUMSECTIONS with the method", Make<VQ_SECTIONED>, DOMAINFactory,
     {{"NUMSECTIONS", "3"}, {"DISCRETIZATIONMETHOD", "OCFE3"}}},
    {"HIGHESTORDERDERIVATIVE", Make<VQ_SMOOTH>, DOMAINFactory, {{"HIGHESTORDERDERIVATIVE", "2"}}},
    {"held as a member beside a distribution", Make<VQ_AXES<VQ_AXIS>>, Make<VQ_AXES<VQ_LENGTHDOMAIN>>,
     {{"AX.LENGTH", "12"}, {"AX.SPACINGPREFERENCE", "3"}}},
    {"a distribution's order and integrals", Make<VQ_LATE>, DISTRIBUTION1DFactory,
     {{"HIGHESTORDERXDERIVATIVEUSED", "2"}, {"INTEGRALS", "idx"}}},
};

// The grid, the sets, the arrays and the equations a derived level's
// defaults give are those the same values give as the user's own, in the
// first run and in the runs after it.
TEST(DerivedDefaults, TakeEffectAsTheSameValuesGivenByTheUser) {
  for (const Case& c : kCases) {
    DrivenModel derived("DERIVED", c.derived);
    DrivenModel base("BASE", c.base);
    const std::vector<std::string> expected = base.SetAndDrive(c.given);
    EXPECT_EQ(derived.SetAndDrive({}), expected) << c.what;
    EXPECT_EQ(derived.Drive(), expected) << c.what << ", run again";
  }
}

}  // namespace
