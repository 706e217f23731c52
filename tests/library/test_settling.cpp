// The assignments of a model and of the models it holds settle together:
// a held model is driven after the models it reads, a run refused leaves no
// default behind, and a default that follows what changed is taken. Each
// run gives what a fresh model given the same values gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/array_of.h"
#include "support/driven_model.h"
#include "support/error_of.h"
#include "support/level_defaults.h"

namespace {

// Holders of an axis and a distribution over it, registered in either order.
constexpr char kAXISFIRST[] = "Model AXISFIRST\tV8.4";
constexpr char kAXISLAST[] = "Model AXISLAST\tV8.4";
using VQ_AXISFIRST = VQ_HOLDING<kAXISFIRST, true, GiveNothing>;
using VQ_AXISLAST = VQ_HOLDING<kAXISLAST, false, GiveNothing>;

// A model that reads the one its reference is linked to, and two of them
// held, each linked to the other.
class VQ_READER : public VQ_GeneratedLevel<VQ_READER, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model READER\tV8.4"; }
  explicit VQ_READER(bool construct = true) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    Register(REF, "REF");
    Register(N, "N");
  }
  void AssignDefaults(int a, int b) { Put(*this, a, b).Assign(N, 1, 1); }
  VQ_External<VQ_GENERICMODEL> REF;
  VQ_INTEGERPARAMETER N;
};
class VQ_CYCLE : public VQ_GeneratedLevel<VQ_CYCLE, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model CYCLE\tV8.4"; }
  explicit VQ_CYCLE(bool construct = true) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    Register(P, "P");
    Register(Q, "Q");
    P.REF.Link(&Q);
    Q.REF.Link(&P);
  }
  VQ_READER P;
  VQ_READER Q;
};

// A domain whose end node is eight node intervals a section, which the
// default spacing always lays, but where a hook throws or the length
// grows with the grid while the test says so; one whose end node follows
// the sections it lays, with two of them; one whose sections are all of a
// length.
bool g_Throw = false;
bool g_Grow = false;
BRANTEL_DEFAULTS(EIGHTS, VQ_DOMAIN, put.Assign(d.ENDNODE, 8 * (*d.NUMSECTIONS).v(), 1);
                 if (g_Throw) throw std::runtime_error("thrown"))
BRANTEL_DEFAULTS(GROWS, VQ_DOMAIN, if (!g_Grow) return; put.Assign(*d.SPACINGPREFERENCE, 1.0, 1);
                 put.Assign(*d.LENGTH, d.ENDNODE.v() + 1.0, 2))
BRANTEL_DEFAULTS(CHAIN, VQ_DOMAIN, put.Assign(*d.NUMSECTIONS, 2, 1);
                 put.Assign(d.ENDNODE, 8 * d.VQ_SECTION_SET1.v().SetSize(), 2))
BRANTEL_DEFAULTS(EVEN, VQ_DOMAIN, for (int s = 1; s <= (*d.NUMSECTIONS).v(); ++s)
                                      put.Assign((*d.SECTION)(s).LENGTH, 1.0 / (*d.NUMSECTIONS).v(), s))

// EIGHTS beside a plain domain, and an array of EIGHTS over a set of the
// user's.
class VQ_TWO : public VQ_GeneratedLevel<VQ_TWO, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model TWO\tV8.4"; }
  explicit VQ_TWO(bool construct = true) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    Register(AX, "AX");
    Register(B, "B");
  }
  VQ_EIGHTS AX;
  VQ_DOMAIN B;
};
class VQ_MANY : public VQ_GeneratedLevel<VQ_MANY, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model MANY\tV8.4"; }
  explicit VQ_MANY(bool construct = true) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    Register(NUMBERS, "NUMBERS");
    Register(E, "E");
  }
  void BindArrays() { E.SetDim(NUMBERS); }
  VQ_INTEGERSET NUMBERS;
  ArrayOf<VQ_EIGHTS> E;
};

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The report of a holder equals the one the other order of its members
// gives: the axis is laid before the distribution over it, however they
// were registered.
TEST(HeldModels, AreDrivenAfterTheModelsTheyRead) {
  const Settings cases[] = {{}, {{"D.HIGHESTORDERXDERIVATIVE", "1"}}, {{"AX.LENGTH", "2"}, {"D.INTEGRALS", "idx"}}};
  for (const Settings& settings : cases) {
    DrivenModel first("AXISFIRST", Make<VQ_AXISFIRST>), last("AXISLAST", Make<VQ_AXISLAST>);
    const std::vector<std::string> expected = Sorted(first.SetAndDrive(settings));
    EXPECT_EQ(Sorted(last.SetAndDrive(settings)), expected) << settings.size();
    EXPECT_EQ(Sorted(last.Drive()), expected) << settings.size() << ", run again";
    EXPECT_NE(std::find(expected.begin(), expected.end(), "D.VQ_VALUE_SET1 = {0..8}"), expected.end());
  }
}

// Held models that refer to each other have no order to be driven in.
TEST(HeldModels, ThatReferToEachOtherInACycleAreRefused) {
  DrivenModel cycle("CYCLE", Make<VQ_CYCLE>);
  cycle.Set({});
  EXPECT_EQ(ErrorOf([&] { cycle.Drive(); }),
            "CYCLE: the models it holds refer to each other in a cycle (CYCLE.P -> CYCLE.Q -> CYCLE.P): each would be "
            "driven after the models it refers to and those they hold; link the references otherwise");
}

// One run of a model: the values the user gives and clears before it, what
// the test's types are told, and the outcome, a refusal or the run of a
// fresh model given the user's values.
struct Step {
  Settings set = {};
  std::vector<std::string> cleared = {};
  bool isThrowing = false;
  bool isGrowing = false;
  bool refused = false;
  Settings fresh = {};
};
struct Runs {
  const char* what;
  VQ_ModelType* (*factory)();
  std::vector<Step> steps;
};

void RunInTurn(const Runs& runs) {
  DrivenModel model("MODEL", runs.factory);
  model.Set({});
  for (size_t k = 0; k < runs.steps.size(); ++k) {
    const Step& step = runs.steps[k];
    SCOPED_TRACE(std::string(runs.what) + ", run " + std::to_string(k + 1));
    model.Set(step.set);
    for (const std::string& path : step.cleared)
      dynamic_cast<VQ_VarParam&>(vq_rt::ResolvePath(model.Root(), path)).ClearUserValue();
    g_Throw = step.isThrowing;
    g_Grow = step.isGrowing;
    if (step.refused) {
      EXPECT_NE(ErrorOf([&] { model.Drive(); }), "(no error)");
      continue;
    }
    std::vector<std::string> outcome = model.Drive();
    g_Throw = g_Grow = false;
    DrivenModel fresh("FRESH", runs.factory);
    EXPECT_EQ(outcome, fresh.SetAndDrive(step.fresh));
  }
  g_Throw = g_Grow = false;
}

// A refused run puts back every default with the values, whatever refused
// it; once the cause is mended, the next run is a fresh model's.
TEST(RefusedRuns, LeaveNoDefaultBehind) {
  const Runs cases[] = {
      {"another model's value", Make<VQ_TWO>, {{.set = {{"B.ENDNODE", "3"}}, .refused = true}, {.cleared = {"B.ENDNODE"}}}},
      {"a hook that throws in the first run", Make<VQ_TWO>, {{.isThrowing = true, .refused = true}, {}}},
      {"a hook that throws in a later run", Make<VQ_EIGHTS>,
       {{.set = {{"NUMSECTIONS", "2"}}, .fresh = {{"NUMSECTIONS", "2"}}},
        {.set = {{"NUMSECTIONS", "3"}}, .isThrowing = true, .refused = true},
        {.fresh = {{"NUMSECTIONS", "3"}}}}},
      {"defaults that do not settle", Make<VQ_GROWS>, {{.isGrowing = true, .refused = true}, {}}},
  };
  for (const Runs& runs : cases) RunInTurn(runs);
}

// A default that follows what the base lays, within a run or between runs,
// is taken as given once it has followed.
TEST(FollowingDefaults, AreTakenAsAFreshModelTakesThem) {
  const Runs cases[] = {
      {"the end node of the sections laid in the run", Make<VQ_CHAIN>, {{}}},
      {"the end node of the sections the user asks for next", Make<VQ_EIGHTS>,
       {{}, {.set = {{"NUMSECTIONS", "2"}}, .fresh = {{"NUMSECTIONS", "2"}}}}},
      {"the sections' lengths", Make<VQ_EVEN>,
       {{.set = {{"NUMSECTIONS", "2"}}, .fresh = {{"NUMSECTIONS", "2"}}},
        {.set = {{"NUMSECTIONS", "1"}}, .fresh = {{"NUMSECTIONS", "1"}}},
        {.set = {{"NUMSECTIONS", "3"}}, .fresh = {{"NUMSECTIONS", "3"}}}}},
      {"an element that left and came back", Make<VQ_MANY>,
       {{.set = {{"NUMBERS", "1..2"}, {"E(2).NUMSECTIONS", "3"}}, .fresh = {{"NUMBERS", "1..2"}, {"E(2).NUMSECTIONS", "3"}}},
        {.set = {{"NUMBERS", "1"}}, .refused = true},
        {.cleared = {"E(2).NUMSECTIONS"}, .fresh = {{"NUMBERS", "1"}}},
        {.set = {{"NUMBERS", "1..2"}}, .fresh = {{"NUMBERS", "1..2"}}}}},
  };
  for (const Runs& runs : cases) RunInTurn(runs);
  // The same end node as the user's own.
  DrivenModel chain("CHAIN", Make<VQ_CHAIN>), domain("DOMAIN", DOMAINFactory);
  chain.Set({});
  EXPECT_EQ(chain.Drive(), domain.SetAndDrive({{"NUMSECTIONS", "2"}, {"ENDNODE", "16"}}));
}

}  // namespace
