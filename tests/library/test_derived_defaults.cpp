// Types of one's own derived from a domain or a distribution that give
// their base's inputs defaults: the model they lay is the one the same
// values give as the user's own.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/driven_model.h"
#include "support/error_of.h"
#include "support/level_defaults.h"

namespace {

// An axis 12 long, spaced 3; three sections of OCFE3; second derivatives.
BRANTEL_DEFAULTS(AXIS, VQ_LENGTHDOMAIN, put.Assign(*d.LENGTH, 12.0, 1); put.Assign(*d.SPACINGPREFERENCE, 3.0, 2))
BRANTEL_DEFAULTS(SECTIONED, VQ_DOMAIN, put.Assign(*d.NUMSECTIONS, 3, 1);
                 put.Assign(*d.DISCRETIZATIONMETHOD, "OCFE3", 2))
BRANTEL_DEFAULTS(SMOOTH, VQ_DOMAIN, put.Assign(d.HIGHESTORDERDERIVATIVE, 2, 1))
// The method as a string a library has made, and as a view that does not
// end where the text does.
BRANTEL_DEFAULTS(MADETEXT, VQ_DOMAIN, put.Assign(*d.DISCRETIZATIONMETHOD, std::string("CF") + "D2", 1))
BRANTEL_DEFAULTS(VIEWEDTEXT, VQ_DOMAIN,
                 put.Assign(*d.DISCRETIZATIONMETHOD, std::string_view("CFD2, CFD4").substr(0, 4), 1))
// Distributions of order 2 along their last axis, with the integral over
// them all.
BRANTEL_DEFAULTS(LATE, VQ_DISTRIBUTION1D, put.Assign(d.HIGHESTORDERXDERIVATIVEUSED, 2, 1);
                 put.Assign(*d.INTEGRALS, "idx", 2))
BRANTEL_DEFAULTS(LATE2D, VQ_DISTRIBUTION2D, put.Assign(d.HIGHESTORDERYDERIVATIVEUSED, 2, 1);
                 put.Assign(*d.INTEGRALS, VQ_StrSetValue("idxdy"), 2))
BRANTEL_DEFAULTS(LATE3D, VQ_DISTRIBUTION3D, put.Assign(d.HIGHESTORDERZDERIVATIVEUSED, 2, 1);
                 put.Assign(*d.INTEGRALS, VQ_StrSetValue("idxdydz"), 2))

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

// An axis 12 long while LONG is not 0; it counts the runs of its levels.
class VQ_SWITCHED : public VQ_GeneratedLevel<VQ_SWITCHED, VQ_LENGTHDOMAIN> {
 public:
  static const char* VQ_ContainerId() { return "Model SWITCHED\tV8.4"; }
  explicit VQ_SWITCHED(bool construct = true) : LONG(true) {
    if (!construct) return;
    VQ_LENGTHDOMAIN::Construct();
    Register(LONG, "LONG");
  }
  void AssignDefaults(int a, int b) {
    ++runs;
    brantel::AssignmentStatements put(*this, a, b);
    if (LONG.v() != 0) put.Assign(*LENGTH, 12.0, 1);
  }
  VQ_INTEGERPARAMETER LONG;
  int runs = 0;
};

// Holders of an axis and a distribution over it that give them defaults,
// at their own level or at a derived one; a holder of such a holder that
// gives the axis another length; and the same holders giving nothing. A
// holder of a domain that lays an equation on each of its nodes, one that
// gives the domain its length and spacing besides, and one that lays five.
constexpr char kHOLD[] = "Model HOLD\tV8.4";
constexpr char kPLAINHOLD[] = "Model PLAINHOLD\tV8.4";
using VQ_HOLD = VQ_HOLDING<kHOLD, true, GiveAxisAndOrder>;
using VQ_PLAINHOLD = VQ_HOLDING<kPLAINHOLD, true, GiveNothing>;
BRANTEL_DEFAULTS(DERIVEDHOLD, VQ_PLAINHOLD, GiveAxisAndOrder(d.AX, d.D, put))
constexpr char kOUTERHOLD[] = "Model OUTERHOLD\tV8.4";
constexpr char kOUTERPLAIN[] = "Model OUTERPLAIN\tV8.4";
void GiveShortAxis(VQ_HOLD& held, const Put& put) { put.Assign(*held.AX.LENGTH, 6.0, 1); }
void GiveNothingToHold(VQ_PLAINHOLD&, const Put&) {}
using VQ_OUTERHOLD = VQ_OUTER<kOUTERHOLD, VQ_HOLD, GiveShortAxis>;
using VQ_OUTERPLAIN = VQ_OUTER<kOUTERPLAIN, VQ_PLAINHOLD, GiveNothingToHold>;
constexpr char kSPANS[] = "Model SPANS\tV8.4";
constexpr char kLONGSPANS[] = "Model LONGSPANS\tV8.4";
constexpr char kFIVE[] = "Model FIVE\tV8.4";
using VQ_SPANS = VQ_SPANNING<kSPANS, true, GiveNoAxis>;
using VQ_LONGSPANS = VQ_SPANNING<kLONGSPANS, true, GiveLongAxis>;
using VQ_FIVE = VQ_SPANNING<kFIVE, false, GiveNoAxis>;

// Defaults the levels below cannot take: an end node the grid does not
// have, a length no grid has (given by a derived level or a holder), a
// method there is not, an order of a domain that lays its grid before, and
// a length that grows with the grid it gives; the same from holders.
BRANTEL_DEFAULTS(BADEND, VQ_DOMAIN, put.Assign(d.ENDNODE, 36, 1))
void GiveNegativeAxis(VQ_LENGTHDOMAIN& ax, VQ_DISTRIBUTION1D&, const Put& put) { put.Assign(*ax.LENGTH, -1.0, 1); }
constexpr char kBADHOLD[] = "Model BADHOLD\tV8.4";
using VQ_BADHOLD = VQ_HOLDING<kBADHOLD, true, GiveNegativeAxis>;
// A holder whose axis's length grows with the nodes it lays; one that gives
// the domain its reference is linked to, driven before it, a default.
void GiveGrowingAxis(VQ_LENGTHDOMAIN& ax, VQ_DISTRIBUTION1D&, const Put& put) {
  put.Assign(*ax.SPACINGPREFERENCE, 1.0, 1);
  put.Assign(*ax.LENGTH, ax.ENDNODE.v() + 1.0, 2);
}
constexpr char kGROWINGHOLD[] = "Model GROWINGHOLD\tV8.4";
using VQ_GROWINGHOLD = VQ_HOLDING<kGROWINGHOLD, true, GiveGrowingAxis>;
class VQ_REACHINGHOLD : public VQ_GeneratedLevel<VQ_REACHINGHOLD, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model REACHINGHOLD\tV8.4"; }
  explicit VQ_REACHINGHOLD(bool construct = true) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    Register(AX, "AX");
    Register(XDOMAIN, "XDOMAIN");
  }
  void AssignDefaults(int a, int b) { Put(*this, a, b).Assign((*XDOMAIN).HIGHESTORDERDERIVATIVE, 2, 1); }
  VQ_DOMAIN AX;
  VQ_External<VQ_DOMAIN> XDOMAIN;
};
BRANTEL_DEFAULTS(NEGATIVE, VQ_DOMAIN, put.Assign(*d.LENGTH, -1.0, 1))
BRANTEL_DEFAULTS(BADMETHOD, VQ_DOMAIN, put.Assign(*d.DISCRETIZATIONMETHOD, "OCFE9", 1))
BRANTEL_DEFAULTS(REACHING, VQ_DISTRIBUTION1D, put.Assign((*d.XDOMAIN).HIGHESTORDERDERIVATIVE, 2, 1))
BRANTEL_DEFAULTS(GROWING, VQ_DOMAIN, put.Assign(*d.SPACINGPREFERENCE, 1.0, 1);
                 put.Assign(*d.LENGTH, d.ENDNODE.v() + 1.0, 2))

// Index-set statements on sets that others compute: a derived domain's on
// its base's interior or nodes, and a holder's on the nodes of the domain
// it holds.
template <const char* Signature, VQ_INTEGERSET VQ_DOMAIN::*Set>
class VQ_STATING : public VQ_GeneratedLevel<VQ_STATING<Signature, Set>, VQ_DOMAIN> {
 public:
  static const char* VQ_ContainerId() { return Signature; }
  explicit VQ_STATING(bool construct = true) {
    if (construct) VQ_DOMAIN::Construct();
  }
  void AssignIndexSets(int a, int b, int pass) { Put(*this, a, b).IndexSet(this->*Set, VQ_IntSetValue(2, 3), 1, pass); }
};
constexpr char kINTERIORSET[] = "Model INTERIORSET\tV8.4";
constexpr char kNODESET[] = "Model NODESET\tV8.4";
using VQ_INTERIORSET = VQ_STATING<kINTERIORSET, &VQ_DOMAIN::INTERIOR>;
using VQ_NODESET = VQ_STATING<kNODESET, &VQ_DOMAIN::VQ_VALUE_SET1>;
class VQ_HELDSET : public VQ_GeneratedLevel<VQ_HELDSET, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model HELDSET\tV8.4"; }
  explicit VQ_HELDSET(bool construct = true) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    Register(AX, "AX");
  }
  void AssignIndexSets(int a, int b, int pass) { Put(*this, a, b).IndexSet(AX.VQ_VALUE_SET1, VQ_IntSetValue(0, 3), 1, pass); }
  VQ_DOMAIN AX;
};

// Every value the runtime lists for an instance, as "PATH = VALUE".
std::vector<std::string> ListedValues(VQ_Container& root) {
  std::vector<std::string> listed;
  for (const vq_rt::ValueEntry& entry : vq_rt::CollectValues(root))
    listed.push_back(entry.path + " = " + vq_rt::FormatValue(entry.value));
  return listed;
}

struct Case {
  const char* what;
  VQ_ModelType* (*derived)();
  VQ_ModelType* (*base)();
  Settings given;  // the derived level's defaults, as the user's own
  Settings user;   // values of the user's own on both, which win
};

const Case kCases[] = {
    {"LENGTH with the spacing", Make<VQ_AXIS>, LENGTHDOMAINFactory,
     {{"LENGTH", "12"}, {"SPACINGPREFERENCE", "3"}}, {}},
    {"NUMSECTIONS with the method", Make<VQ_SECTIONED>, DOMAINFactory,
     {{"NUMSECTIONS", "3"}, {"DISCRETIZATIONMETHOD", "OCFE3"}}, {}},
    {"HIGHESTORDERDERIVATIVE", Make<VQ_SMOOTH>, DOMAINFactory, {{"HIGHESTORDERDERIVATIVE", "2"}}, {}},
    {"the method from a std::string", Make<VQ_MADETEXT>, DOMAINFactory, {{"DISCRETIZATIONMETHOD", "CFD2"}}, {}},
    {"the method from a std::string_view", Make<VQ_VIEWEDTEXT>, DOMAINFactory, {{"DISCRETIZATIONMETHOD", "CFD2"}},
     {}},
    {"held as a member beside a distribution", Make<VQ_AXES<VQ_AXIS>>, Make<VQ_AXES<VQ_LENGTHDOMAIN>>,
     {{"AX.LENGTH", "12"}, {"AX.SPACINGPREFERENCE", "3"}}, {}},
    {"a distribution's order and integrals", Make<VQ_LATE>, DISTRIBUTION1DFactory,
     {{"HIGHESTORDERXDERIVATIVEUSED", "2"}, {"INTEGRALS", "idx"}}, {}},
    {"over two domains", Make<VQ_LATE2D>, DISTRIBUTION2DFactory,
     {{"HIGHESTORDERYDERIVATIVEUSED", "2"}, {"INTEGRALS", "idxdy"}}, {}},
    {"over three domains", Make<VQ_LATE3D>, DISTRIBUTION3DFactory,
     {{"HIGHESTORDERZDERIVATIVEUSED", "2"}, {"INTEGRALS", "idxdydz"}}, {}},
    {"the user's length wins", Make<VQ_AXIS>, LENGTHDOMAINFactory,
     {{"LENGTH", "12"}, {"SPACINGPREFERENCE", "3"}}, {{"LENGTH", "6"}}},
    {"the user's method wins, the sections stay", Make<VQ_SECTIONED>, DOMAINFactory,
     {{"NUMSECTIONS", "3"}, {"DISCRETIZATIONMETHOD", "OCFE3"}}, {{"DISCRETIZATIONMETHOD", "CFD4"}}},
    {"a holder's defaults for the models it holds", Make<VQ_HOLD>, Make<VQ_PLAINHOLD>,
     {{"AX.LENGTH", "12"}, {"AX.SPACINGPREFERENCE", "3"}, {"D.HIGHESTORDERXDERIVATIVEUSED", "2"}}, {}},
    {"a level derived from a holder", Make<VQ_DERIVEDHOLD>, Make<VQ_PLAINHOLD>,
     {{"AX.LENGTH", "12"}, {"AX.SPACINGPREFERENCE", "3"}, {"D.HIGHESTORDERXDERIVATIVEUSED", "2"}}, {}},
    {"the outer holder's length wins", Make<VQ_OUTERHOLD>, Make<VQ_OUTERPLAIN>,
     {{"H.AX.LENGTH", "6"}, {"H.AX.SPACINGPREFERENCE", "3"}, {"H.D.HIGHESTORDERXDERIVATIVEUSED", "2"}}, {}},
    {"the user's order wins over the holder's", Make<VQ_HOLD>, Make<VQ_PLAINHOLD>,
     {{"AX.LENGTH", "12"}, {"AX.SPACINGPREFERENCE", "3"}}, {{"D.HIGHESTORDERXDERIVATIVEUSED", "1"}}},
    {"a holder reads the nodes its domain lays", Make<VQ_SPANS>, Make<VQ_FIVE>, {},
     {{"AX.SPACINGPREFERENCE", "0.25"}}},
    {"a holder reads the nodes of the length it gives", Make<VQ_LONGSPANS>, Make<VQ_FIVE>,
     {{"AX.LENGTH", "12"}, {"AX.SPACINGPREFERENCE", "3"}}, {}},
};

// The grid, the sets, the arrays and the equations a derived level's
// defaults give are those the same values give as the user's own, in the
// first run and in the runs after it.
TEST(DerivedDefaults, TakeEffectAsTheSameValuesGivenByTheUser) {
  for (const Case& c : kCases) {
    DrivenModel derived("DERIVED", c.derived);
    DrivenModel base("BASE", c.base);
    base.Set(c.given);
    const std::vector<std::string> expected = base.SetAndDrive(c.user);
    EXPECT_EQ(derived.SetAndDrive(c.user), expected) << c.what;
    EXPECT_EQ(derived.Drive(), expected) << c.what << ", run again";
  }
}

// The levels run again while a derived level's default changes what they
// read, and once a default they kept back is given no more; else once.
TEST(DerivedDefaults, RunTheLevelsAgainOnlyUntilTheySettle) {
  VQ_SWITCHED axis;
  const auto run = [&](const char* longAxis) {
    vq_rt::SetUserValueFromText(vq_rt::ResolvePath(axis, "LONG"), "LONG", longAxis);
    const int before = axis.runs;
    vq_rt::Driver(axis).Run();
    return std::to_string(axis.runs - before) + " runs: LENGTH " + vq_rt::FormatDouble((*axis.LENGTH).v()) +
           ", ENDNODE " + std::to_string(axis.ENDNODE.v());
  };
  EXPECT_EQ(run("1"), "2 runs: LENGTH 12.0, ENDNODE 8");
  EXPECT_EQ(run("1"), "1 runs: LENGTH 12.0, ENDNODE 8");
  EXPECT_EQ(run("0"), "2 runs: LENGTH 1.0, ENDNODE 8");
  EXPECT_EQ(run("0"), "1 runs: LENGTH 1.0, ENDNODE 8");
  EXPECT_EQ(run("1"), "2 runs: LENGTH 12.0, ENDNODE 8");
}

// A default the levels below cannot take is refused in one line naming
// the hook that gives it, and leaves the model as it was.
TEST(DerivedDefaults, ThatTheLevelsBelowCannotTakeAreRefusedNamingTheirHook) {
  struct Refusal {
    VQ_ModelType* (*factory)();
    std::string error;
  } refusals[] = {
      {Make<VQ_BADEND>,
       "BADEND.ENDNODE: 36 is not 8, the node intervals of all sections: the default that AssignDefaults of BADEND "
       "gives it (statement 1), which a value of the user's own overrides"},
      {Make<VQ_NEGATIVE>,
       "NEGATIVE.LENGTH: -1.0 must be finite and greater than 0: the default that AssignDefaults of NEGATIVE gives it "
       "(statement 1), which a value of the user's own overrides"},
      {Make<VQ_BADHOLD>,
       "BADHOLD.AX.LENGTH: -1.0 must be finite and greater than 0: the default that AssignDefaults of BADHOLD gives "
       "it (statement 1), which a value of the user's own overrides"},
      {Make<VQ_BADMETHOD>,
       "BADMETHOD.DISCRETIZATIONMETHOD: \"OCFE9\" is not one of the valid values {\"BFD1\", \"BFD2\", \"CFD2\", "
       "\"CFD4\", \"FFD1\", \"FFD2\", \"OCFE2\", \"OCFE3\", \"OCFE4\", \"UBFD4\"}: the default that AssignDefaults "
       "of BADMETHOD gives it (statement 1)"},
      {Make<VQ_REACHING>,
       "REACHING: AssignDefaults of REACHING gives XDOMAIN.HIGHESTORDERDERIVATIVE the default 2 (statement 1), but "
       "XDOMAIN had its assignments before REACHING in this run and has laid what it lays from the value: a default "
       "reaches no model driven before its own; give XDOMAIN.HIGHESTORDERDERIVATIVE a value of the user's own "
       "instead"},
      {Make<VQ_INTERIORSET>,
       "INTERIORSET: AssignIndexSets of INTERIORSET states the index set INTERIORSET.INTERIOR = {2, 3}, which the "
       "levels INTERIORSET derives from compute; a level states only the index sets it registers itself"},
      {Make<VQ_NODESET>,
       "NODESET: AssignIndexSets of NODESET states the index set NODESET.VQ_VALUE_SET1 = {2, 3}, which the levels "
       "NODESET derives from compute; a level states only the index sets it registers itself"},
      {Make<VQ_HELDSET>,
       "HELDSET: AssignIndexSets of HELDSET states the index set HELDSET.AX.VQ_VALUE_SET1 = {0..3}, which HELDSET.AX "
       "computes; a level states only the index sets it registers itself"},
      {Make<VQ_REACHINGHOLD>,
       "REACHINGHOLD: AssignDefaults of REACHINGHOLD gives XDOMAIN.HIGHESTORDERDERIVATIVE the default 2 (statement "
       "1), but XDOMAIN had its assignments before REACHINGHOLD in this run and has laid what it lays from the value: "
       "a default reaches no model driven before its own; give XDOMAIN.HIGHESTORDERDERIVATIVE a value of the user's "
       "own instead"},
      {Make<VQ_GROWINGHOLD>,
       "GROWINGHOLD: GROWINGHOLD.AX.LENGTH is 9.0, the default that AssignDefaults of GROWINGHOLD gives it (statement "
       "2), where it was 8.0 in the run before: what the models GROWINGHOLD holds lay from it changes it again, and the "
       "assignments do not settle in 8 runs; give GROWINGHOLD.AX.LENGTH a value of the user's own instead"},
      {Make<VQ_GROWING>,
       "GROWING: GROWING.LENGTH is 16.0, the default that AssignDefaults of GROWING gives it (statement 2), where it "
       "was 15.0 in the run before: what the levels below lay from it changes it again, and the defaults of the class "
       "levels do not settle in 8 runs; give GROWING.LENGTH a value of the user's own instead"},
  };
  for (const Refusal& r : refusals) {
    DrivenModel model("REFUSED", r.factory);
    model.Set({});
    const std::vector<std::string> before = ListedValues(model.Root());
    EXPECT_EQ(ErrorOf([&] { model.Drive(); }), r.error);
    EXPECT_EQ(ListedValues(model.Root()), before) << r.error;
  }
}

}  // namespace
