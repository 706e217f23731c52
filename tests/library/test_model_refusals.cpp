// A refused pass over a distribution and its domains: the nodes a
// distribution may lay over all its domains, and a refusal by any model
// leaving every model as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/array_of.h"
#include "support/distribution_fixture.h"
#include "support/difference_equation.h"
#include "support/error_of.h"
#include "vq_assignments.h"
#include "vq_format.h"
#include "vq_generated.h"
#include "vq_inspect.h"
#include "vq_memory.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;
struct Case {
  Settings sets;
  std::string error;
};

// Every value the distribution and its domains hold, by path.
std::map<std::string, std::string> Values(VQ_Container& root) {
  std::map<std::string, std::string> values;
  for (const vq_rt::ValueEntry& entry : vq_rt::CollectValues(root)) values[entry.path] = vq_rt::FormatValue(entry.value);
  return values;
}

// What a model holds: every object reachable from it, every value, and the
// slots of every array's block.
struct Held {
  std::set<const void*> objects;
  std::map<std::string, std::string> values;
  std::map<const void*, int> slots;
  bool operator==(const Held&) const = default;
};
Held HeldBy(VQ_Container& root) {
  Held held{{}, Values(root), {}};
  for (const VQ_Containable* object : vq_rt::Reachable(root)) {
    held.objects.insert(object);
    if (const auto* array = dynamic_cast<const VQ_Matrix*>(object)) held.slots[array] = array->ElementSlots();
  }
  return held;
}
void ExpectSame(const Held& after, const Held& before, const std::string& what) {
  EXPECT_EQ(after.values, before.values) << what;
  EXPECT_EQ(after.objects.size(), before.objects.size()) << what;
  EXPECT_TRUE(after.objects == before.objects) << what;
  EXPECT_TRUE(after.slots == before.slots) << what;
}

// Drives the defaults, then the settings: the pass is refused with the
// case's error and every value other than the ones set stays as it was;
// the refused pass itself leaves every object and value as it found them.
template <class Fixture>
void ExpectRefusedAndUnchanged(const Case& c) {
  Fixture f;
  f.Run();
  std::map<std::string, std::string> before = Values(f.d);
  for (const auto& [path, value] : c.sets) f.Set(path, value);
  const Held set = HeldBy(f.d);
  EXPECT_EQ(f.RunError(), c.error);
  ExpectSame(HeldBy(f.d), set, c.error);
  std::map<std::string, std::string> after = Values(f.d);
  for (const auto& [path, value] : c.sets) before.erase(path), after.erase(path);
  EXPECT_EQ(after, before) << c.error;
}

// A refusal, of a setting or of a pass, leaves behind no object it made:
// the default instances of a section's replaceable members (LOCATION,
// SPACINGPREFERENCE, SPACINGUSED), made on first touch, go with the values.
TEST(ModelRefusals, NothingMadeOutlivesARefusal) {
  struct Step {
    std::string path, value;
    bool refused;
  };
  struct Scenario {
    VQ_ModelType* (*factory)();
    std::vector<Step> steps;
  } scenarios[] = {
      {DISTRIBUTION1DFactory,
       {{"XDOMAIN.SECTION(4).ELEMENTLENGTH", "0.125", false}, {"XDOMAIN.SECTION(4).SPACINGPREFERENCE", "", true}}},
      {DISTRIBUTION1DFactory, {{"XDOMAIN.SECTION(3).LOCATION", "x", true}, {"XDOMAIN.SECTION(2).SPACINGUSED", "", true}}},
      {DOMAINFactory, {{"NUMSECTIONS", "4", false}, {"SECTION(2).ELEMENTLENGTH", "0.0", false}}},
      {DOMAINFactory, {{"NUMSECTIONS", "3", false}, {"SECTION(3).LOCATION", "2.0", false}}},
      {DOMAINFactory, {{"NUMSECTIONS", "2", false}, {"SECTION(2).SPACINGPREFERENCE", "-1", false}}},
  };
  for (const Scenario& scenario : scenarios) {
    VQ_ModelType* model = scenario.factory();
    if (auto* distribution = dynamic_cast<VQ_DISTRIBUTION1D*>(model)) {
      VQ_ModelType* domain = DOMAINFactory();
      distribution->XDOMAIN.Link(domain);
      domain->Release();
    }
    for (const Step& step : scenario.steps) {
      const Held before = HeldBy(*model);
      bool refused = false;
      try {
        vq_rt::SetUserValueAtPath(*model, step.path, step.value);
      } catch (const VQ_Error&) {
        refused = true;
      }
      EXPECT_EQ(refused, step.refused) << step.path;
      if (refused) ExpectSame(HeldBy(*model), before, step.path);
    }
    // Then a pass over what was set, refused or not, once the arrays are
    // bound to their index sets (which makes the arrays themselves).
    vq_rt::Driver driver(*model);
    driver.SetDims();
    const Held before = HeldBy(*model);
    std::string error;
    try {
      driver.Run();
    } catch (const VQ_Error& e) {
      error = e.what();
    }
    if (!error.empty()) ExpectSame(HeldBy(*model), before, error);
    model->Release();
  }
}

// A case whose error is empty is taken; any other is refused as above.
template <class Fixture>
void ExpectTakenOrRefused(const Case& c) {
  if (!c.error.empty()) return ExpectRefusedAndUnchanged<Fixture>(c);
  Fixture f;
  for (const auto& [path, value] : c.sets) f.Set(path, value);
  EXPECT_EQ(f.RunError(), "(no error)") << c.sets.front().first;
}

// A derivative along a flat axis (the single node 0) would need a node
// interval: refused, naming the order where the user gave one (the order in
// use first, then the order it follows from), else the input that left the
// domain flat. Order 0 along it is taken.
TEST(ModelRefusals, DerivativesAlongAFlatAxisAreRefusedNamingTheirInput) {
  const std::string flat = " takes derivatives along %, where %DOMAIN is flat (the single node 0, without a node "
                           "interval): a flat axis takes order 0 only";
  auto along = [&](char axis) {
    std::string text = flat;
    for (size_t at; (at = text.find('%')) != std::string::npos;) text[at] = axis == 'z' ? 'Z' : axis == 'y' ? 'Y' : 'X';
    text[text.find("along ") + 6] = axis;
    return text;
  };
  const Case cases1D[] = {
      {{{"XDOMAIN.SECTION(1).NODECOUNT", "0"}, {"HIGHESTORDERXDERIVATIVE", "0"}}, ""},
      {{{"XDOMAIN.SECTION(1).NODECOUNT", "0"}},
       "XDOMAIN.SECTION(1).NODECOUNT: 0 leaves XDOMAIN flat (the single node 0, without a node interval), where the "
       "distribution takes derivatives of order 1 along x: set HIGHESTORDERXDERIVATIVE to 0, or lay node intervals"},
      {{{"XDOMAIN.SECTION(1).NODECOUNT", "0"}, {"HIGHESTORDERXDERIVATIVE", "0"}, {"HIGHESTORDERXDERIVATIVEUSED", "1"}},
       "DISTRIBUTION1D.HIGHESTORDERXDERIVATIVEUSED: 1" + along('x')},
  };
  for (const Case& c : cases1D) ExpectTakenOrRefused<Distribution1DFixture>(c);
  const Case cases2D[] = {
      {{{"YDOMAIN.SECTION(1).NODECOUNT", "0"}, {"HIGHESTORDERYDERIVATIVE", "0"}, {"INTEGRALS", "idy,idxdy"}}, ""},
      {{{"YDOMAIN.MINNODECOUNT", "0"}, {"YDOMAIN.SPACINGPREFERENCE", "5"}},
       "YDOMAIN.MINNODECOUNT: 0 leaves YDOMAIN flat (the single node 0, without a node interval), where the "
       "distribution takes derivatives of order 1 along y: set HIGHESTORDERYDERIVATIVE to 0, or lay node intervals"},
      {{{"YDOMAIN.SECTION(1).NODECOUNT", "0"}, {"YDOMAIN.HIGHESTORDERDERIVATIVE", "2"}},
       "YDOMAIN.HIGHESTORDERDERIVATIVE: 2" + along('y')},
      {{{"XDOMAIN.SECTION(1).NODECOUNT", "0"}, {"HIGHESTORDERXDERIVATIVE", "2"}, {"HIGHESTORDERXDERIVATIVEUSED", "0"}},
       ""},
  };
  for (const Case& c : cases2D) ExpectTakenOrRefused<Distribution2DFixture>(c);
  const Case cases3D[] = {
      {{{"ZDOMAIN.SECTION(1).NODECOUNT", "0"}, {"HIGHESTORDERZDERIVATIVE", "0"}}, ""},
      {{{"ZDOMAIN.SECTION(1).NODECOUNT", "0"}, {"HIGHESTORDERZDERIVATIVE", "1"}},
       "DISTRIBUTION3D.HIGHESTORDERZDERIVATIVE: 1" + along('z')},
      {{{"YDOMAIN.ENDNODE", "0"}, {"YDOMAIN.SECTION(1).NODECOUNT", "0"}},
       "YDOMAIN.ENDNODE: 0 leaves YDOMAIN flat (the single node 0, without a node interval), where the distribution "
       "takes derivatives of order 1 along y: set HIGHESTORDERYDERIVATIVE to 0, or lay node intervals"},
  };
  for (const Case& c : cases3D) ExpectTakenOrRefused<Distribution3DFixture>(c);
}

TEST(ModelRefusals, TwoDomainsAreRefusedTogether) {
  const Case cases[] = {
      // One domain refuses after the other has laid its new grid.
      {{{"XDOMAIN.NUMSECTIONS", "3"}, {"YDOMAIN.LENGTH", "0"}}, "YDOMAIN.LENGTH: 0.0 must be finite and greater than 0"},
      {{{"YDOMAIN.NUMSECTIONS", "2"}, {"XDOMAIN.ENDNODE", "9"}},
       "XDOMAIN.ENDNODE: 9 is not 8, the node intervals of all sections"},
      // Each grid is sound, their product is too large to lay: the domain
      // with the most nodes answers, through the input that gave them.
      {{{"XDOMAIN.SECTION(1).NODECOUNT", "10000"}, {"YDOMAIN.SECTION(1).NODECOUNT", "1000"}},
       "XDOMAIN.SECTION(1).NODECOUNT: 10000 takes the distribution to 10011001 nodes over its domains, more than the "
       "10000001 a distribution may have: beside the 1001 nodes of the others its domain may have at most 9989 node "
       "intervals"},
      // Small enough a grid for a 32-bit process to lay.
      {{{"XDOMAIN.SECTION(1).NODECOUNT", "2500000"}, {"YDOMAIN.SECTION(1).NODECOUNT", "3"}},
       "XDOMAIN.SECTION(1).NODECOUNT: 2500000 takes the distribution to 10000004 nodes over its domains, more than "
       "the 10000001 a distribution may have: beside the 4 nodes of the others its domain may have at most 2499999 "
       "node intervals"},
      {{{"XDOMAIN.NUMSECTIONS", "2"}, {"YDOMAIN.SPACINGPREFERENCE", "2.5e-7"}},
       "YDOMAIN.SPACINGPREFERENCE: 2.5e-07 takes the distribution to 68000017 nodes over its domains, more than the "
       "10000001 a distribution may have: beside the 17 nodes of the others its domain may have at most 588234 node "
       "intervals"},
  };
  for (const Case& c : cases) ExpectRefusedAndUnchanged<Distribution2DFixture>(c);
}

TEST(ModelRefusals, ThreeDomainsAreRefusedTogether) {
  const Case cases[] = {
      {{{"XDOMAIN.NUMSECTIONS", "2"}, {"ZDOMAIN.SPACINGPREFERENCE", "0"}},
       "ZDOMAIN.SPACINGPREFERENCE: 0.0 must be finite and greater than 0"},
      // 216 nodes along each axis are too many (215 are the most).
      {{{"XDOMAIN.SECTION(1).NODECOUNT", "215"},
        {"YDOMAIN.SECTION(1).NODECOUNT", "215"},
        {"ZDOMAIN.SECTION(1).NODECOUNT", "215"}},
       "XDOMAIN.SECTION(1).NODECOUNT: 215 takes the distribution to 10077696 nodes over its domains, more than the "
       "10000001 a distribution may have: beside the 46656 nodes of the others its domain may have at most 213 node "
       "intervals"},
      {{{"ZDOMAIN.ENDNODE", "250"}, {"ZDOMAIN.SECTION(1).NODECOUNT", "250"}, {"YDOMAIN.SECTION(1).NODECOUNT", "240"},
        {"XDOMAIN.SECTION(1).NODECOUNT", "200"}},
       "ZDOMAIN.ENDNODE: 250 takes the distribution to 12158691 nodes over its domains, more than the 10000001 a "
       "distribution may have: beside the 48441 nodes of the others its domain may have at most 205 node "
       "intervals"},
  };
  for (const Case& c : cases) ExpectRefusedAndUnchanged<Distribution3DFixture>(c);
}

// The counting pass holds to the same bound when the domains change after
// the assignments, and takes a grid of exactly as many nodes as one domain
// may have (10000001 = 11 x 909091). No derivative is used and no integral
// asked for, so a grid that is taken walks no row over the arrays sized for
// the first grid.
TEST(ModelRefusals, CountingAGridTooLargeIsRefused) {
  struct Case {
    const char* xIntervals;
    const char* yIntervals;
    std::string error;
  } cases[] = {
      {"10000", "1000",
       "XDOMAIN.SECTION(1).NODECOUNT: 10000 takes the distribution to 10011001 nodes over its domains, more than the "
       "10000001 a distribution may have: beside the 1001 nodes of the others its domain may have at most 9989 node "
       "intervals"},
      {"10", "909090", "(no error)"},
      {"10", "909091",
       "YDOMAIN.SECTION(1).NODECOUNT: 909091 takes the distribution to 10000012 nodes over its domains, more than "
       "the 10000001 a distribution may have: beside the 11 nodes of the others its domain may have at most 909090 "
       "node intervals"},
  };
  for (const Case& c : cases) {
    Distribution2DFixture f;
    f.Set("HIGHESTORDERXDERIVATIVEUSED", "0");
    f.Set("HIGHESTORDERYDERIVATIVEUSED", "0");
    vq_rt::Driver driver(f.d);
    driver.SetDims();
    driver.ExecuteAssignments();
    f.Set("XDOMAIN.SECTION(1).NODECOUNT", c.xIntervals);
    f.Set("YDOMAIN.SECTION(1).NODECOUNT", c.yIntervals);
    f.X().ExecuteAssignments(1, 0);
    f.Domain(1).ExecuteAssignments(1, 0);
    std::string error = "(no error)";
    try {
      driver.SetUpEquations();
    } catch (const VQ_Error& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.xIntervals << " x " << c.yIntervals;
    EXPECT_EQ(f.d.m_OwnEqnCount, 0) << c.error;
  }
}

// A distribution of one's own whose counting pass refuses a grid of fewer
// than four node intervals, as a type may: its assignments take the grid.
class VQ_COARSEROD : public VQ_GeneratedLevel<VQ_COARSEROD, VQ_DISTRIBUTION1D> {
 public:
  static const char* VQ_ContainerId() { return "Model COARSEROD\tV8.4"; }
  VQ_COARSEROD() { VQ_DISTRIBUTION1D::Construct(); }
  int CountOwnEquations(int&) {
    const VQ_INTEGERPARAMETER& end = (*XDOMAIN).ENDNODE;
    return end.v() < 4 ? RefuseCount(end, end.v(), "is fewer than the 4 node intervals a coarse rod takes") : 0;
  }
};
VQ_ModelType* NewInstance(VQ_COARSEROD*) {
  auto* rod = new VQ_COARSEROD;
  rod->AddRef();
  return rod;
}

// Once assignments have changed the model, no equation of the run before
// is left to read: after a counting pass refused once the grid shrank, and
// between the assignments and the counting pass when the phases are driven
// one by one. The elements the shrink took away are gone, and the
// equations, which referred to them, with them. The grid laid again gives
// back the same equations.
TEST(ModelRefusals, AssignmentsThatShrinkTheGridLeaveNoEquationOfTheRunBefore) {
  struct Case {
    const char* what;
    bool wholeRun;  // else the phases up to the assignments
    std::string error;
  } cases[] = {
      {"a counting pass refused", true,
       "XDOMAIN.ENDNODE: 2 is fewer than the 4 node intervals a coarse rod takes"},
      {"the phases one by one", false, ""},
  };
  for (const Case& c : cases) {
    DistributionFixture<VQ_COARSEROD> f;
    vq_rt::KeepCountedEquations keep;  // for the walk, which reads them
    vq_rt::Driver driver(f.d);
    driver.Run();
    ASSERT_GT(driver.EquationCount(), 0);
    const std::string walk = f.Walk();
    const int laid = (*f.X().SECTION)(1).NODECOUNT.v();
    ASSERT_GT(laid, 4) << "the shrink takes elements away";
    f.Set("XDOMAIN.SECTION(1).NODECOUNT", "2");
    if (c.wholeRun) {
      EXPECT_EQ(f.RunError(), c.error);
    } else {
      driver.SetDims();
      driver.ExecuteAssignments();
      EXPECT_EQ(driver.EquationCount(), 0) << c.what;
      EXPECT_EQ(driver.NonZeroCount(), 0u) << c.what;
    }
    for (VQ_ModelType* model : {static_cast<VQ_ModelType*>(&f.d), static_cast<VQ_ModelType*>(&f.X())}) {
      const vq_rt::ContainerState& state = model->State();
      EXPECT_EQ(state.emitted.size(), 0u) << c.what;
      EXPECT_EQ(state.stream.Size(), 0u) << c.what;
    }
    // What a reader finds: none of the variables the shrink took away.
    EXPECT_EQ(f.Walk(), "") << c.what;
    f.Set("XDOMAIN.SECTION(1).NODECOUNT", std::to_string(laid));
    EXPECT_EQ(f.RunError(), "(no error)") << c.what;
    EXPECT_EQ(f.Walk(), walk) << c.what;
  }
}

// A model of one's own that reads a node of a distribution it refers to,
// the first or the last: R - T.VALUE(k).
class VQ_PROBE : public VQ_GeneratedLevel<VQ_PROBE, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model PROBE\tV8.4"; }
  explicit VQ_PROBE(bool last) : R(true), m_Last(last) {
    VQ_GENERICMODEL::Construct();
    Register(T, "T");
    Register(R, "R");
  }
  VQ_VarParam& Read() { return (*(*T).VALUE)(m_Last ? (*(*T).XDOMAIN).ENDNODE.v() : 0); }
  DifferenceEquation Equation() { return {R, &Read()}; }
  int CountOwnEquations(int& count) { return Equation().Count(*this, m_GroupBase + 1, count); }
  void EmitOwnEquations(int& counter, int*& p, int*& q) { Equation().Emit(*this, *this, m_GroupBase + 1, counter, p, q); }
  VQ_External<VQ_DISTRIBUTION1D> T;
  VQ_REALVARIABLE R;

 private:
  bool m_Last;
};

// A model's equation kept while what it refers to runs alone: a variable
// that run freed is gone from then on, for the evaluator and the renderer
// alike, though new variables have taken its room since; a variable that
// run kept reads as ever, though the room of others beside it was given back
// and taken. Driven whole again, the model reads the grid as it is.
TEST(ModelRefusals, AnEquationKeptWhileWhatItReadsRunsAloneFindsTheVariablesThatRunFreedGone) {
  constexpr int kLaid = 40;
  struct Case {
    const char* what;
    bool last;  // the probe reads T's last node, else its first
    int nodes;  // T's nodes in its run alone
    const char* error;
  } cases[] = {
      {"the last node, the grid coarser", true, 4,
       "token 3 of the equation refers to a variable that is gone: the equations were made before the model changed"},
      {"the first node, the grid coarser", false, 4, "(no error)"},
      {"the last node, the grid laid again as it was", true, kLaid, "(no error)"},
  };
  for (const Case& c : cases) {
    VQ_PROBE probe(c.last);
    VQ_ModelType* distribution = DISTRIBUTION1DFactory();
    probe.T.Link(distribution);
    distribution->Release();
    VQ_ModelType* domain = DOMAINFactory();
    (*probe.T).XDOMAIN.Link(domain);
    domain->Release();
    const auto setNodes = [&](int nodes) {
      const std::string path = "T.XDOMAIN.SECTION(1).NODECOUNT";
      vq_rt::SetUserValueFromText(vq_rt::ResolvePath(probe, path), path, std::to_string(nodes));
    };
    setNodes(kLaid);
    vq_rt::Driver(probe).Run();
    const vq_rt::ContainerState& state = probe.State();
    ASSERT_EQ(state.emitted.size(), 1u) << c.what;
    const vq_rt::EmittedEquation equation = state.emitted[0];
    const size_t count = state.StreamLength(equation);
    VQ_VarParam* const read = &probe.Read();
    const auto lastAsLaid = reinterpret_cast<std::uintptr_t>(&(*(*probe.T).VALUE)(kLaid));
    std::uint64_t readAt = 0, lastAt = 0;
    if (vq_rt::g_slabArena.Holds(read, readAt) && vq_rt::g_slabArena.Holds(&(*(*probe.T).VALUE)(kLaid), lastAt)) {
      ASSERT_EQ(readAt >> vq_rt::SlabArena::kSlabBits, lastAt >> vq_rt::SlabArena::kSlabBits)
          << c.what << ": the nodes lie in one slab";
    }
    vq_rt::PathNamer namer(probe);
    // The evaluator's error and the renderer's; where neither refuses, the
    // variable the equation reads.
    const auto expectReaders = [&](const std::string& when) {
      const std::string evaluated = ErrorOf([&] {
        EXPECT_EQ(vq_rt::Evaluate(state.stream, equation.firstToken, count).references.at(1), read) << when;
      });
      EXPECT_EQ(evaluated, c.error) << when;
      EXPECT_EQ(ErrorOf([&] {
                  vq_rt::Render(state.stream, equation.firstToken, count,
                                [&](const VQ_VarParam& v) { return namer.Path(v); });
                }),
                evaluated)
          << when;
    };
    ASSERT_EQ(ErrorOf([&] { vq_rt::Evaluate(state.stream, equation.firstToken, count); }), "(no error)") << c.what;

    setNodes(c.nodes);
    vq_rt::Driver(*probe.T).Run();
    expectReaders(std::string(c.what) + ", before new variables");
    // New variables, until one has taken the room of the last node as laid
    // where the run freed it and the heap pools.
    std::vector<VQ_REALVARIABLE*> made;
    const bool lastFreed = c.nodes < kLaid;
    bool taken = false;
    for (size_t i = 0; i < (lastFreed ? size_t{1} << 17 : 2000) && !taken; ++i) {
      made.push_back(vq_rt::New<VQ_REALVARIABLE>(true));
      taken = reinterpret_cast<std::uintptr_t>(made.back()) == lastAsLaid;
    }
    std::uint64_t offset = 0;
    if (lastFreed && vq_rt::g_slabArena.Holds(made.front(), offset)) {
      EXPECT_TRUE(taken) << c.what;
    }
    expectReaders(std::string(c.what) + ", its room taken");
    for (VQ_REALVARIABLE* variable : made) {
      variable->AddRef();
      variable->Release();
    }

    setNodes(kLaid);
    vq_rt::Driver(probe).Run();
    const vq_rt::EmittedEquation redone = state.emitted.at(0);
    EXPECT_EQ(vq_rt::Evaluate(state.stream, redone.firstToken, state.StreamLength(redone)).references.at(1),
              &probe.Read())
        << c.what;
  }
}

// Real variables over a set, of which a hook may let go.
// Y - W(k), W over {1, 2, 3}: a hook lets the array go of W(1) and reads
// W(3), made then, in the counting pass, or in the emission pass once the
// equation has referred to W(1). What the hook saw is kept.
class VQ_LETGO : public VQ_GeneratedLevel<VQ_LETGO, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model LETGO\tV8.4"; }
  explicit VQ_LETGO(bool inEmission) : m_InEmission(inEmission) {
    VQ_GENERICMODEL::Construct();
    Register(NUMBERS, "NUMBERS");
    Register(Y, "Y");
    Register(W, "W");
    W.SetDim(NUMBERS);
  }
  void AssignIndexSets(int a, int b, int pass) {
    brantel::AssignmentStatements put(*this, a, b);
    put.IndexSet(NUMBERS, VQ_IntSetValue(1, 3), 1, pass);
  }
  DifferenceEquation Equation() { return {Y, &W(m_InEmission ? 1 : 3)}; }
  int CountOwnEquations(int& count) {
    if (!m_InEmission) LetGoOfTheFirst();
    return Equation().Count(*this, m_GroupBase + 1, count);
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    Equation().Emit(*this, *this, m_GroupBase + 1, counter, p, q);
    if (m_InEmission) LetGoOfTheFirst();
  }
  void LetGoOfTheFirst() {
    freed = reinterpret_cast<std::uintptr_t>(&W(1));
    W.LetGoOf(1);
    made = &W(3);
  }
  VQ_INTEGERSET NUMBERS;
  VQ_REALVARIABLE Y;
  ArrayOf<VQ_REALVARIABLE> W;
  std::uintptr_t freed = 0;
  VQ_REALVARIABLE* made = nullptr;

 private:
  bool m_InEmission;
};

// A variable let go of while the pass that refers to it is open is gone
// for every reader, though a variable made right after took its room;
// let go of before that pass began, the variable in its room is the one
// the equation refers to.
TEST(ModelRefusals, AVariableLetGoOfWhileItsEquationIsOpenIsGoneThoughAnotherTookItsRoom) {
  struct Case {
    const char* what;
    bool inEmission;
    const char* rendered;  // or the readers' error
  } cases[] = {
      {"in the emission pass", true,
       "token 3 of the equation refers to a variable that is gone: the equations were made before the model changed"},
      {"in the counting pass", false, "- Y W(3)"},
  };
  for (const Case& c : cases) {
    VQ_LETGO model(c.inEmission);
    vq_rt::Driver(model).Run();
    std::uint64_t offset = 0;
    if (vq_rt::g_slabArena.Holds(model.made, offset)) {
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(model.made), model.freed) << c.what << ": W(3) took W(1)'s room";
    }
    const vq_rt::ContainerState& state = model.State();
    ASSERT_EQ(state.emitted.size(), 1u) << c.what;
    const vq_rt::EmittedEquation equation = state.emitted[0];
    const size_t count = state.StreamLength(equation);
    vq_rt::PathNamer namer(model);
    std::string rendered;
    const std::string refused = ErrorOf([&] {
      rendered = vq_rt::Render(state.stream, equation.firstToken, count,
                               [&](const VQ_VarParam& v) { return namer.Path(v); });
    });
    EXPECT_EQ(refused == "(no error)" ? rendered : refused, c.rendered) << c.what;
    const std::string evaluated = ErrorOf([&] {
      EXPECT_EQ(vq_rt::Evaluate(state.stream, equation.firstToken, count).references.at(1), model.made) << c.what;
    });
    EXPECT_EQ(evaluated, c.inEmission ? c.rendered : "(no error)") << c.what;
  }
}

// An array lets go of an element at the element's own slot, whatever slot
// the look-up before took: the slot holds it no more, the others theirs.
TEST(ModelRefusals, AnElementLetGoOfLeavesItsOwnSlot) {
  VQ_LETGO model(false);
  vq_rt::SetUserValueAtPath(model, "NUMBERS", "1..3");
  const VQ_Type* first = &model.W(1);
  const VQ_Type* second = &model.W(2);
  const VQ_Type* third = &model.W(3);
  model.W.LetGoOf(1);
  std::vector<const VQ_Type*> slots;
  for (int slot = 0; slot < model.W.ElementSlots(); ++slot) slots.push_back(model.W.ElementAtSlot(slot));
  EXPECT_EQ(std::count(slots.begin(), slots.end(), first), 0);
  EXPECT_EQ(std::count(slots.begin(), slots.end(), second), 1);
  EXPECT_EQ(std::count(slots.begin(), slots.end(), third), 1);
}

// Y - XDOMAIN.VALUE(node), XDOMAIN linked to a domain of its own making in
// the hook `linkIn` names, or before the run.
class VQ_LATEDOMAIN : public VQ_GeneratedLevel<VQ_LATEDOMAIN, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model LATEDOMAIN\tV8.4"; }
  VQ_LATEDOMAIN(std::string linkIn, int node) : Y(true), m_LinkIn(std::move(linkIn)), m_Node(node) {
    VQ_GENERICMODEL::Construct();
    Register(XDOMAIN, "XDOMAIN");
    Register(Y, "Y");
    LinkIn("");
  }
  void LinkIn(const std::string& hook) {
    if (hook != m_LinkIn) return;
    VQ_ModelType* fresh = DOMAINFactory();
    XDOMAIN.Link(fresh);
    fresh->Release();
  }
  void BindArrays() { LinkIn("BindArrays"); }
  void AssignDefaults(int, int) { LinkIn("AssignDefaults"); }
  DifferenceEquation Equation() { return {Y, &(*(*XDOMAIN).VALUE)(m_Node)}; }
  int CountOwnEquations(int& count) {
    LinkIn("CountOwnEquations");
    return Equation().Count(*this, m_GroupBase + 1, count);
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) { Equation().Emit(*this, *this, m_GroupBase + 1, counter, p, q); }
  VQ_External<VQ_DOMAIN> XDOMAIN;
  VQ_REALVARIABLE Y;

 private:
  std::string m_LinkIn;
  int m_Node;
};

// A domain linked after the run's SetDims pass listed the models had no
// BindArrays, which binds its arrays to their sets: reading a node it did
// not lay is refused saying so, and which passes it missed, not as a fault
// of its type. Just inside, a domain linked before the run, or in the
// SetDims pass, whose assignments lay the node read.
TEST(ModelRefusals, ADomainLinkedAfterTheModelsAreDimensionedIsRefusedAsSuch) {
  const auto unbound = [](int node) {
    const std::string value = "XDOMAIN.VALUE(" + std::to_string(node) + ")";
    return "LATEDOMAIN: SetUpEquations: " + value + " lies outside the declared index set (none) of its dimension: "
           "no index set is bound to dimension 1 of XDOMAIN.VALUE";
  };
  const std::string late = " in this run (a reference linked to it after the models' SetDims comes too late)";
  struct {
    const char* linkIn;
    int node;
    std::string refusal;  // "" where the run goes on
  } cases[] = {
      {"", 0, ""},
      {"BindArrays", 0, ""},
      {"BindArrays", 1000, unbound(1000) + ", which lies in an instance that had no SetDims" + late},
      {"AssignDefaults", 0, unbound(0) + ", which lies in an instance that had no SetDims or assignments" + late},
      {"CountOwnEquations", 0, unbound(0) + vq_rt::kNotDriven},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("linked in ") + c.linkIn + ", node " + std::to_string(c.node));
    const long long live = vq_rt::GetHeapStats().liveBlocks;
    {
      auto* model = vq_rt::New<VQ_LATEDOMAIN>(c.linkIn, c.node);
      model->AddRef();
      std::string refusal;
      try {
        vq_rt::Driver(*model).Run();
      } catch (const VQ_Error& e) {
        refusal = e.what();
      }
      EXPECT_EQ(refusal, c.refusal);
      model->Release();
    }
    EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, live) << "blocks left";
  }
}

// A domain is named by the reference that first linked it, from the
// instance that holds the reference; unlinked, by its type again.
TEST(ModelRefusals, LinkedDomainsAreNamedByTheirReference) {
  Distribution2DFixture f;
  VQ_DOMAIN& x = f.X();
  x.AddRef();
  EXPECT_EQ((*x.LENGTH).DisplayName(), "XDOMAIN.LENGTH");
  EXPECT_EQ((*x.SECTION)(1).NODECOUNT.DisplayName(), "XDOMAIN.SECTION(1).NODECOUNT");
  f.d.YDOMAIN.Link(&x);  // the same domain at both references keeps its first name
  EXPECT_EQ(x.ENDNODE.DisplayName(), "XDOMAIN.ENDNODE");
  f.d.XDOMAIN.Link(nullptr);
  f.d.YDOMAIN.Link(nullptr);
  EXPECT_EQ(x.ENDNODE.DisplayName(), "DOMAIN.ENDNODE");
  x.Release();
}

}  // namespace
