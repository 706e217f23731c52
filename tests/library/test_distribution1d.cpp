// The one-dimensional distribution: its type, index sets, the walk of its
// statements and the streams they hand to the runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/distribution_fixture.h"
#include "support/difference_equation.h"
#include "support/recording.h"
#include "support/walk_text.h"
#include "vq_format.h"
#include "vq_integrals.h"
#include "vq_walk_1d.h"

namespace {

using namespace brantel;

// x: b BASE, b+n its end, j the element start, k the node loop.
const WalkNotation kNotation1D{"b", "b+n", "j", "k", {"VALUE", "DDX", "D2DX2", "IDX"}, {""}};

// Each golden entry maps a statement number to the text of the stream that statement must hand the
// runtime. StatementText renders the statement from the Walk1D description under kNotation1D, and
// any mismatch is reported with the statement number.
TEST(Streams1D, EveryStatementMatchesItsStream) {
  const std::map<int, std::string> golden = {
#include "data/streams_1d.inc"
  };
  // The count is checked first, and a failure stops the test, so an entry lost from or doubled in
  // the included data cannot silently shrink the comparisons below.
  ASSERT_EQ(golden.size(), 90u);
  for (const auto& [statement, stream] : golden) EXPECT_EQ(StatementText(walk::Walk1D(), kNotation1D, statement), stream) << statement;
}

// The walk of a configuration: every instance as statement@node.
TEST(Walk1D, OrdersOfTheWorkedConfigurations) {
  // One worked configuration: the settings applied to a fresh fixture, and the expected walk as
  // space-separated statement@node tokens in the order the walk visits them. An empty walk means
  // no equation at all.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> sets;
    std::string walk;
  } cases[] = {
      {"BFD1, two sections of four nodes, second derivatives and integrals",
       {{"XDOMAIN.NUMSECTIONS", "2"}, {"XDOMAIN.SPACINGPREFERENCE", "0.125"}, {"HIGHESTORDERXDERIVATIVEUSED", "2"},
        {"INTEGRALS", "idx"}},
       "1@0 2@0 3@1 3@2 3@3 3@4 3@5 3@6 3@7 3@8 4@1 4@2 4@3 4@5 4@6 4@7 5@4 "
       "6@1 6@2 6@3 6@4 6@5 6@6 6@7 6@8"},
      {"UBFD4, one section of eight nodes",
       {{"XDOMAIN.DISCRETIZATIONMETHOD", "UBFD4"}, {"HIGHESTORDERXDERIVATIVEUSED", "2"}, {"INTEGRALS", "idx"}},
       "1@0 48@0 49@1 50@2 51@3 51@4 51@5 51@6 51@7 52@8 53@1 54@2 55@3 55@4 55@5 55@6 55@7 "
       "57@1 58@2 59@3 60@4 57@5 58@6 59@7 60@8"},
      {"OCFE3, two elements, junction rows on",
       {{"XDOMAIN.DISCRETIZATIONMETHOD", "OCFE3"}, {"XDOMAIN.SPACINGPREFERENCE", "0.16667"},
        {"HIGHESTORDERXDERIVATIVE", "2"}, {"INTEGRALS", "idx"}},
       "1@0 68@0 69@1 70@2 71@3 69@4 70@5 71@6 73@1 74@2 72@3 73@4 74@5 75@1 76@2 77@3 75@4 76@5 77@6"},
      {"OCFE2, two sections of one element, no integrals",
       {{"XDOMAIN.DISCRETIZATIONMETHOD", "ocfe2"}, {"XDOMAIN.NUMSECTIONS", "2"}, {"XDOMAIN.SPACINGPREFERENCE", "0.25"},
        {"HIGHESTORDERXDERIVATIVE", "2"}},
       "61@0 62@1 63@2 65@1 62@3 63@4 64@2 65@3"},
      {"BFD2, first derivatives only",
       {{"XDOMAIN.DISCRETIZATIONMETHOD", "BFD2"}, {"XDOMAIN.NUMSECTIONS", "2"}, {"XDOMAIN.SPACINGPREFERENCE", "0.125"}},
       "7@0 8@1 9@2 9@3 9@4 8@5 9@6 9@7 9@8"},
      {"OCFE3 with the highest order 3: no junction rows",
       {{"XDOMAIN.DISCRETIZATIONMETHOD", "OCFE3"}, {"XDOMAIN.SPACINGPREFERENCE", "0.16667"},
        {"HIGHESTORDERXDERIVATIVE", "3"}},
       "68@0 69@1 70@2 71@3 69@4 70@5 71@6 73@1 74@2 73@4 74@5"},
      {"no derivatives used", {{"HIGHESTORDERXDERIVATIVEUSED", "0"}, {"INTEGRALS", "idx"}},
       "1@0 6@1 6@2 6@3 6@4 6@5 6@6 6@7 6@8"},
      {"a method of no block: only the start row",
       {{"XDOMAIN.DISCRETIZATIONMETHOD", "BFD1"}, {"XDOMAIN.HIGHESTORDERDERIVATIVE", "0"}}, ""},
  };
  // Each case gets its own fixture, so the settings of one configuration never reach the next.
  for (const Case& c : cases) {
    Distribution1DFixture f;
    for (const auto& [path, value] : c.sets) f.Set(path, value);
    f.Run();
    // The equation count below is derived from the walk text: a non-empty walk has one token more
    // than it has spaces, so the first case's 25 tokens give 25 equations. The empty walk must
    // give 0, not 1, which is why it is tested apart.
    EXPECT_EQ(f.Walk(), c.walk) << c.what;
    // The runtime's count summed over every model driven: one an instance.
    EXPECT_EQ(f.equations, c.walk.empty() ? 0 : 1 + static_cast<int>(std::count(c.walk.begin(), c.walk.end(), ' ')))
        << c.what;
  }
}

// For every method, with integrals and second derivatives on, the first emitted row is the start
// row VQ_Eqn1 in group 1. Every later row falls in group 2 plus the method's position in the list,
// so BFD1 gives group 2 and OCFE4 group 11.
TEST(Walk1D, GroupsFollowTheMethod) {
  const char* methods[] = {"BFD1", "BFD2", "FFD1", "FFD2", "CFD2", "CFD4", "UBFD4", "OCFE2", "OCFE3", "OCFE4"};
  // The bound 10 is the length of the methods array; a method added to the list needs the bound
  // raised with it.
  for (int m = 0; m < 10; ++m) {
    Distribution1DFixture f;
    f.Set("XDOMAIN.DISCRETIZATIONMETHOD", methods[m]);
    f.Set("INTEGRALS", "idx");
    f.Set("HIGHESTORDERXDERIVATIVEUSED", "2");
    f.Run();
    std::vector<EmittedRow> rows = f.Rows();
    // Stops the case when nothing was emitted, because rows[0] is read next.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].name, "VQ_Eqn1");
    EXPECT_EQ(rows[0].group, 1);
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].group, 2 + m) << methods[m] << " " << rows[i].name;
    // The level's own equation count must equal the rows actually emitted, which ties the counting
    // pass to the emission pass.
    EXPECT_EQ(f.d.m_OwnEqnCount, static_cast<int>(rows.size()));
  }
}

// The calls of both passes for a tiny grid: BFD1 over two nodes.
TEST(Walk1D, CallSequenceOfATinyFiniteDifferenceCase) {
  // A spacing of 0.5 over the default domain gives two node intervals, nodes 0 to 2. With
  // integrals on, the walk has six rows: the IDX start row, three DDX rows and two IDX rows.
  Distribution1DFixture f;
  f.Set("XDOMAIN.SPACINGPREFERENCE", "0.5");
  f.Set("INTEGRALS", "idx");
  // Sizes and assignments are run by hand instead of a full run, so that the counting pass below
  // can be recorded on its own.
  vq_rt::Driver driver(f.d);
  driver.SetDims();
  driver.ExecuteAssignments();
  // The group counter is static and shared by every model. Zeroing it here makes the recorded
  // groups start at 1 whatever ran before.
  VQ_ModelType::m_stLastGroup = 0;
  std::vector<std::string> counting;
  // The prefix tests keep every event that is not an Add call, plus the AddNonZero calls, and drop
  // only the other Add events from the recording.
  for (const std::string& event : Recorded([&] { f.d.SetUpEquations(); }))
    if (event.rfind("Add", 0) != 0 || event.rfind("AddNonZero", 0) == 0) counting.push_back(event);  // not the arrays' own
  // The counting pass worked through: one nonzero for the start row, four for each of the three
  // DDX rows and four for each of the two IDX rows, so 1 + 12 + 8 = 21 nonzeros over 6 equations.
  EXPECT_EQ(counting, (std::vector<std::string>{
                          "SetUpEquations -> 0",
                          "SetGroupLimits 1", "AddNonZero DISTRIBUTION1D.IDX(0)",
                          "SetGroupLimits 2", "AddNonZero DISTRIBUTION1D.DDX(0)", "AddNonZero XDOMAIN.SECTION(1).ELEMENTLENGTH",
                          "AddNonZero DISTRIBUTION1D.VALUE(0)", "AddNonZero DISTRIBUTION1D.VALUE(1)",
                          "SetGroupLimits 2", "AddNonZero DISTRIBUTION1D.DDX(1)", "AddNonZero XDOMAIN.SECTION(1).ELEMENTLENGTH",
                          "AddNonZero DISTRIBUTION1D.VALUE(0)", "AddNonZero DISTRIBUTION1D.VALUE(1)",
                          "SetGroupLimits 2", "AddNonZero DISTRIBUTION1D.DDX(2)", "AddNonZero XDOMAIN.SECTION(1).ELEMENTLENGTH",
                          "AddNonZero DISTRIBUTION1D.VALUE(1)", "AddNonZero DISTRIBUTION1D.VALUE(2)",
                          "SetGroupLimits 2", "AddNonZero DISTRIBUTION1D.IDX(1)", "AddNonZero XDOMAIN.SECTION(1).ELEMENTLENGTH",
                          "AddNonZero DISTRIBUTION1D.VALUE(0)", "AddNonZero DISTRIBUTION1D.VALUE(1)",
                          "SetGroupLimits 2", "AddNonZero DISTRIBUTION1D.IDX(2)", "AddNonZero XDOMAIN.SECTION(1).ELEMENTLENGTH",
                          "AddNonZero DISTRIBUTION1D.VALUE(1)", "AddNonZero DISTRIBUTION1D.VALUE(2)",
                          "SetLocalEqnCount 6",
                      }));
  // The window holds 21 entries, the nonzeros the counting pass listed for this grid.
  vq_rt::PatternWindow window(f.d, 21);
  std::vector<std::string> emission = Recorded([&] { f.d.JacPattern(window.p(), window.q(), nullptr); });
  // The emission pass must replay the counted walk in the same order. Equation counters run from 0
  // to 5, and each row's referenced terms name the same entries its AddNonZero calls listed.
  EXPECT_EQ(emission, (std::vector<std::string>{
                          "ResetExpressions", "JacPattern -> 0",
                          "AddEquation VQ_Eqn1 counter=0 group=1", "AddOp 1 eqn=0", "AddTerm ref DISTRIBUTION1D.IDX(0) eqn=0",
                          "AddEquation VQ_Eqn2 counter=1 group=2", "AddOp 19 eqn=1", "AddOp 21 eqn=1",
                          "AddTerm ref DISTRIBUTION1D.DDX(0) eqn=1", "AddTerm ref XDOMAIN.SECTION(1).ELEMENTLENGTH eqn=1",
                          "AddOp 20 eqn=1", "AddTerm ref DISTRIBUTION1D.VALUE(0) eqn=1",
                          "AddTerm ref DISTRIBUTION1D.VALUE(1) eqn=1",
                          "AddEquation VQ_Eqn3 counter=2 group=2", "AddOp 19 eqn=2", "AddOp 21 eqn=2",
                          "AddTerm ref DISTRIBUTION1D.DDX(1) eqn=2", "AddTerm ref XDOMAIN.SECTION(1).ELEMENTLENGTH eqn=2",
                          "AddOp 20 eqn=2", "AddTerm ref DISTRIBUTION1D.VALUE(0) eqn=2",
                          "AddTerm ref DISTRIBUTION1D.VALUE(1) eqn=2",
                          "AddEquation VQ_Eqn3 counter=3 group=2", "AddOp 19 eqn=3", "AddOp 21 eqn=3",
                          "AddTerm ref DISTRIBUTION1D.DDX(2) eqn=3", "AddTerm ref XDOMAIN.SECTION(1).ELEMENTLENGTH eqn=3",
                          "AddOp 20 eqn=3", "AddTerm ref DISTRIBUTION1D.VALUE(1) eqn=3",
                          "AddTerm ref DISTRIBUTION1D.VALUE(2) eqn=3",
                          "AddEquation VQ_Eqn6 counter=4 group=2", "AddOp 20 eqn=4", "AddTerm ref DISTRIBUTION1D.IDX(1) eqn=4",
                          "AddOp 21 eqn=4", "AddTerm ref XDOMAIN.SECTION(1).ELEMENTLENGTH eqn=4", "AddOp 19 eqn=4",
                          "AddOp 21 eqn=4", "AddTerm double 0.5 eqn=4", "AddTerm ref DISTRIBUTION1D.VALUE(0) eqn=4",
                          "AddOp 21 eqn=4", "AddTerm double 0.5 eqn=4", "AddTerm ref DISTRIBUTION1D.VALUE(1) eqn=4",
                          "AddEquation VQ_Eqn6 counter=5 group=2", "AddOp 20 eqn=5", "AddTerm ref DISTRIBUTION1D.IDX(2) eqn=5",
                          "AddOp 21 eqn=5", "AddTerm ref XDOMAIN.SECTION(1).ELEMENTLENGTH eqn=5", "AddOp 19 eqn=5",
                          "AddOp 21 eqn=5", "AddTerm double 0.5 eqn=5", "AddTerm ref DISTRIBUTION1D.VALUE(1) eqn=5",
                          "AddOp 21 eqn=5", "AddTerm double 0.5 eqn=5", "AddTerm ref DISTRIBUTION1D.VALUE(2) eqn=5",
                      }));
  // The same 21 nonzeros are kept as the level's own count after emission.
  EXPECT_EQ(f.d.m_OwnNonZeroCount, 21);
}

// The calls of both passes for one OCFE2 element, no integrals.
TEST(Walk1D, CallSequenceOfATinyCollocationCase) {
  // OCFE2 over a single element of two intervals. With no integrals there is no start row, so only
  // the three collocation rows are emitted.
  Distribution1DFixture f;
  f.Set("XDOMAIN.DISCRETIZATIONMETHOD", "OCFE2");
  f.Set("XDOMAIN.SPACINGPREFERENCE", "0.5");
  f.Run();
  std::vector<EmittedRow> rows = f.Rows();
  std::vector<std::string> text;
  // Each row is flattened to its name, its group in brackets, and its tokens in emission order,
  // which puts each operator before its operands.
  for (const EmittedRow& row : rows) {
    std::string line = row.name + " [" + std::to_string(row.group) + "]";
    for (const std::string& token : row.tokens) line += " " + token;
    text.push_back(line);
  }
  // Group 9 is 2 plus OCFE2's position 7 in the method list of the group test.
  EXPECT_EQ(text, (std::vector<std::string>{
                      "VQ_Eqn61 [9] + * DDX(0) XDOMAIN.SECTION(1).ELEMENTLENGTH - VALUE(2) + * -3.0 VALUE(0) * 4.0 VALUE(1)",
                      "VQ_Eqn62 [9] + * DDX(1) XDOMAIN.SECTION(1).ELEMENTLENGTH - VALUE(0) VALUE(2)",
                      "VQ_Eqn63 [9] - * DDX(2) XDOMAIN.SECTION(1).ELEMENTLENGTH + - VALUE(0) * 4.0 VALUE(1) * 3.0 VALUE(2)",
                  }));
}

// Construction registers every property in a fixed order, with its description, direction and
// form. The two signal ports are also marked as not exported, and the factory hands back one
// reference.
TEST(Distribution1D, RegistrationAndIndexSets) {
  VQ_ModelType* model = nullptr;
  std::vector<std::string> events = Recorded([&] { model = DISTRIBUTION1DFactory(); });
  EXPECT_EQ(events, (std::vector<std::string>{
                        "AddProperty XDOMAIN desc=null dir=0 flag=0 form=external",
                        "AddProperty VQ_VALUE_SET1 desc=null dir=0 flag=0 form=plain",
                        "AddProperty VALUE desc=\"Variable value at a node point\" dir=0 flag=0 form=virtual",
                        "AddProperty USERNOTES desc=null dir=0 flag=0 form=plain",
                        "AddProperty INPUTSIGNAL desc=null dir=4 flag=0 form=plain",
                        "UnsetIsToBeExported INPUTSIGNAL",
                        "AddProperty OUTPUTSIGNAL desc=null dir=8 flag=0 form=plain",
                        "UnsetIsToBeExported OUTPUTSIGNAL",
                        "AddProperty HIGHESTORDERXDERIVATIVE desc=null dir=0 flag=0 form=plain",
                        "AddProperty HIGHESTORDERXDERIVATIVEUSED desc=null dir=0 flag=0 form=plain",
                        "AddProperty INTEGRALS desc=\"Integrals to be calculated. Valid value: idx\" dir=0 flag=0 form=plain",
                        "AddProperty VQ_DDX_SET1 desc=null dir=0 flag=0 form=plain",
                        "AddProperty DDX desc=\"1st-order partial deriv wrt x\" dir=0 flag=0 form=plain",
                        "AddProperty VQ_D2DX2_SET1 desc=null dir=0 flag=0 form=plain",
                        "AddProperty D2DX2 desc=\"2nd-order partial deriv wrt x\" dir=0 flag=0 form=plain",
                        "AddProperty VQ_IDX_SET1 desc=null dir=0 flag=0 form=plain",
                        "AddProperty IDX desc=\"integral of distributed variable over X domain\" dir=0 flag=0 form=plain",
                        "AddRef -> 1",
                    }));
  // Releases the single reference that the factory's AddRef reported.
  model->Release();

  auto elements = [](const XUValue& set) { return vq_rt::FormatValue(set); };
  // Settings for a fresh fixture, and the expected texts of the first-derivative,
  // second-derivative and integral index sets.
  struct Case {
    std::vector<std::pair<std::string, std::string>> sets;
    const char* ddx;
    const char* d2dx2;
    const char* idx;
  } cases[] = {
      {{{"HIGHESTORDERXDERIVATIVEUSED", "0"}}, "{0}", "{}", "{}"},
      {{{"HIGHESTORDERXDERIVATIVEUSED", "1"}, {"INTEGRALS", "idx"}}, "{0..8}", "{}", "{0..8}"},
      {{{"HIGHESTORDERXDERIVATIVEUSED", "2"}}, "{0..8}", "{1..7}", "{}"},
      {{{"XDOMAIN.NUMSECTIONS", "2"}, {"XDOMAIN.HIGHESTORDERDERIVATIVE", "2"}}, "{0..16}", "{1..7, 9..15}", "{}"},
      {{{"XDOMAIN.DISCRETIZATIONMETHOD", "OCFE2"}, {"XDOMAIN.HIGHESTORDERDERIVATIVE", "2"}}, "{0..8}",
       "{1, 3, 5, 7}", "{}"},
  };
  // The default domain ends at node 8. First derivatives cover 0..8 and second derivatives only
  // the interior 1..7. Two sections give 0..16 and drop the junction node 8 from the
  // second-derivative set, and OCFE2 keeps only the odd nodes.
  for (const Case& c : cases) {
    Distribution1DFixture f;
    for (const auto& [path, value] : c.sets) f.Set(path, value);
    f.Run();
    EXPECT_EQ(elements(f.d.VQ_DDX_SET1.v()), c.ddx);
    EXPECT_EQ(elements(f.d.VQ_D2DX2_SET1.v()), c.d2dx2);
    EXPECT_EQ(elements(f.d.VQ_IDX_SET1.v()), c.idx);
    // The value set is checked against the domain's own ENDNODE, so the check holds for every grid
    // the cases lay.
    EXPECT_EQ(elements(f.d.VQ_VALUE_SET1.v()), "{0.." + std::to_string(f.X().ENDNODE.v()) + "}");
  }
  // Defaults from the domain, "None" for INTEGRALS.
  Distribution1DFixture f;
  f.Set("XDOMAIN.HIGHESTORDERDERIVATIVE", "2");
  f.Run();
  EXPECT_EQ(f.d.HIGHESTORDERXDERIVATIVE.v(), 2);
  EXPECT_EQ(f.d.HIGHESTORDERXDERIVATIVEUSED.v(), 2);
  EXPECT_EQ(elements((*f.d.INTEGRALS).v()), "{\"None\"}");
  // The membership test of a string in a string set gives 0 here because the set "None" does not
  // contain idx.
  EXPECT_EQ("idx" <= (*f.d.INTEGRALS).v(), 0);
}

TEST(Distribution1D, SignatureAndDerivation) {
  Distribution1DFixture f;
  EXPECT_EQ(f.d.VQ_DefaultDESCRIPTION(), VQ_DISTRIBUTION1D::VQ_ContainerId());
  // A lowercase signature still counts as derived from, so the signature comparison ignores case.
  EXPECT_TRUE(f.d.ContainerDerivesFrom("model distribution1d\tv8.4"));
  EXPECT_FALSE(f.d.ContainerDerivesFrom("Model DISTRIBUTION2D\tV8.4"));
  // A reference to the type reports the same signature the type reports.
  EXPECT_STREQ(VQ_External<VQ_DISTRIBUTION1D>().ExternalTypeName(), "Model DISTRIBUTION1D\tV8.4");
}

// A grid that does not describe itself or suit the method is refused by the
// assignments of the domain or the distribution; nothing is emitted.
TEST(Distribution1D, GridsTheStencilsCannotUseAreRefused) {
  // A refusal case: the settings, applied in order, and the exact message of the error, or "(no
  // error)" when the run must succeed.
  struct Case {
    std::vector<std::pair<std::string, std::string>> sets;
    std::string error;
  };
  std::vector<Case> cases = {
      // First-order rows stay inside a section of one node interval.
      {{{"XDOMAIN.SECTION(1).NODECOUNT", "1"}}, "(no error)"},
      {{{"XDOMAIN.DISCRETIZATIONMETHOD", "FFD1"}, {"XDOMAIN.NUMSECTIONS", "2"}, {"XDOMAIN.SECTION(2).NODECOUNT", "1"}},
       "(no error)"},
      {{{"XDOMAIN.NUMSECTIONS", "2"}, {"XDOMAIN.MINNODECOUNT", "1"}, {"XDOMAIN.SPACINGPREFERENCE", "1.0"}},
       "(no error)"},
      {{{"XDOMAIN.NUMSECTIONS", "2"}, {"XDOMAIN.SECTION(2).BASE", "5"}},
       "XDOMAIN.SECTION(2).BASE: 5 is not 8, the node intervals of the sections before it"},
      {{{"XDOMAIN.SECTION(1).NUMELEMENTS", "3"}},
       "XDOMAIN.SECTION(1).NUMELEMENTS: 3 is not 8, the elements of 1 interval that fill the section's 8 node "
       "intervals"},
      {{{"XDOMAIN.ENDNODE", "9"}}, "XDOMAIN.ENDNODE: 9 is not 8, the node intervals of all sections"},
      // A section that ends at 0 ends there up to rounding.
      {{{"XDOMAIN.SECTION(1).LOCATION", "-0.1"}, {"XDOMAIN.LENGTH", "0.1"}, {"XDOMAIN.SPACINGPREFERENCE", "0.009"}},
       "(no error)"},
      // Values the rows would not use: an interior that declares rows no
      // statement defines (or leaves out rows that one does), a coordinate
      // and an inner point the stencils' step does not follow.
      {{{"XDOMAIN.INTERIOR", "0,1,2,3,4,5,6,7,8"}, {"HIGHESTORDERXDERIVATIVE", "2"}},
       "XDOMAIN.INTERIOR: {0..8} is not {1..7}, the interior nodes the grid gives"},
      {{{"XDOMAIN.INTERIOR", "1,2"}, {"HIGHESTORDERXDERIVATIVE", "2"}},
       "XDOMAIN.INTERIOR: {1, 2} is not {1..7}, the interior nodes the grid gives"},
      {{{"XDOMAIN.VALUE(1)", "0.01"}}, "XDOMAIN.VALUE(1): 0.01 is not 0.125, the coordinate the grid gives node 1"},
      {{{"XDOMAIN.DISCRETIZATIONMETHOD", "BFD2"}, {"XDOMAIN.POLYPOINT(1)", "0.3"}, {"XDOMAIN.SPACINGPREFERENCE", "0.25"}},
       "XDOMAIN.POLYPOINT(1): 0.3 is not within 0.0001 of 0.5, the fraction of an element at which BFD2 puts inner "
       "point 1 (its fractions: 0.5)"},
  };
  // Every method's rows fit one element: a section of a single element, the
  // shortest a grid of whole elements has, takes every row of the method
  // without a look-up outside the grid.
  const std::pair<const char*, const char*> oneElement[] = {
      {"BFD1", "1"}, {"BFD2", "2"},  {"FFD1", "1"},  {"FFD2", "2"},  {"CFD2", "2"},
      {"CFD4", "4"}, {"UBFD4", "4"}, {"OCFE2", "2"}, {"OCFE3", "3"}, {"OCFE4", "4"},
  };
  // Each method is paired with the node intervals of one of its elements, so CFD4 gets a section
  // of 4 intervals and OCFE3 one of 3. Every such grid must run without error with second
  // derivatives and integrals on.
  for (const auto& [method, intervals] : oneElement)
    cases.push_back({{{"XDOMAIN.DISCRETIZATIONMETHOD", method}, {"XDOMAIN.SECTION(1).NODECOUNT", intervals},
                      {"XDOMAIN.HIGHESTORDERDERIVATIVE", "2"}, {"HIGHESTORDERXDERIVATIVEUSED", "2"},
                      {"INTEGRALS", "idx"}},
                     "(no error)"});
  for (const Case& c : cases) {
    Distribution1DFixture f;
    for (const auto& [path, value] : c.sets) f.Set(path, value);
    // Failures are labelled by the first setting of the case.
    const std::string what = c.sets.front().first + "=" + c.sets.front().second;
    EXPECT_EQ(f.RunError(), c.error) << what;
    // Emission happens exactly when the run succeeds: a refused grid leaves the emitted list empty
    // and an accepted one fills it.
    EXPECT_EQ(f.d.State().emitted.empty(), c.error != "(no error)") << what;
  }
}

// Emission run before any counting pass must emit nothing and return 0. Once a count exists, a
// walk that changes between the two passes is reported with both counts.
TEST(Distribution1D, EmissionWithoutACountEmitsNothingAndAMismatchIsAnError) {
  Distribution1DFixture f;
  vq_rt::Driver driver(f.d);
  driver.SetDims();
  driver.ExecuteAssignments();
  {
    vq_rt::PatternWindow window(f.d, 0);
    // A window of no entries is enough, because nothing may be emitted without an earlier count.
    EXPECT_EQ(f.d.JacPattern(window.p(), window.q(), nullptr), 0);
    EXPECT_TRUE(f.d.State().emitted.empty());
  }
  ASSERT_GT(f.d.SetUpEquations(), 0);
  f.Set("HIGHESTORDERXDERIVATIVEUSED", "0");  // the walk changes between the passes
  // The window of 100 is large enough that only the count mismatch, not the window's size, can
  // fail the emission.
  vq_rt::PatternWindow window(f.d, 100);
  try {
    f.d.JacPattern(window.p(), window.q(), nullptr);
    FAIL() << "no error";
  } catch (const VQ_Error& e) {
    // 9 is what the counting pass recorded under the settings before the change. The emission
    // under the new setting gives none.
    EXPECT_STREQ(e.what(), "DISTRIBUTION1D: the emission pass gave 0 equations where the counting pass counted 9");
  }
}

// Inside a VQ_StrictLookups scope, reading an element outside its index set throws. The default
// run uses no second derivatives, so D2DX2 has an empty set, while DDX covers node 3.
TEST(Distribution1D, LookUpsOutsideTheIndexSetsAreErrorsDuringThePasses) {
  Distribution1DFixture f;
  f.Run();
  {
    VQ_StrictLookups strict;
    EXPECT_THROW(f.d.D2DX2(3), VQ_Error);  // no second derivatives used
    EXPECT_NO_THROW(f.d.DDX(3));
  }
  EXPECT_NO_THROW(f.d.D2DX2(3));  // outside the passes the array makes it
}

// A distribution with an equation of its own at a derived class level
// (TOTAL = VALUE(0)), and another distribution it refers to, over the same
// domain, so that one run counts two models.
class VQ_ROD : public VQ_GeneratedLevel<VQ_ROD, VQ_DISTRIBUTION1D> {
 public:
  static const char* VQ_ContainerId() { return "Model ROD\tV8.4"; }
  // TOTAL is constructed with true. The base level's construction runs before the rod's own two
  // properties are registered.
  VQ_ROD() : TOTAL(true) {
    VQ_DISTRIBUTION1D::Construct();
    Register(UPSTREAM, "UPSTREAM");
    Register(TOTAL, "TOTAL");
  }
  // Counting and emission both build this same equation, TOTAL against VALUE(0), so the two passes
  // cannot disagree about it.
  DifferenceEquation Equation() { return {TOTAL, &(*VALUE)(0)}; }
  // The equation is put in group m_GroupBase + 1 in both passes.
  int CountOwnEquations(int& count) { return Equation().Count(*this, m_GroupBase + 1, count); }
  void EmitOwnEquations(int& counter, int*& p, int*& q) { Equation().Emit(*this, *this, m_GroupBase + 1, counter, p, q); }
  VQ_External<VQ_DISTRIBUTION1D> UPSTREAM;
  VQ_REALVARIABLE TOTAL;
};

// Each class level and each model takes groups after those taken before it
// in the run: the derived level's equation after every group of its base
// level, the model after every group of the one counted before it.
TEST(Distribution1D, GroupsFollowAcrossClassLevelsAndModels) {
  using Settings = std::vector<std::pair<std::string, std::string>>;
  // Settings are paths resolved from the rod. A path starting with UPSTREAM reaches the
  // distribution the rod refers to.
  struct Case {
    const char* what;
    Settings settings;  // paths from the rod; UPSTREAM.* for the other distribution
  } cases[] = {
      {"BFD1, first derivatives", {}},
      {"OCFE4 with integrals on both",
       {{"XDOMAIN.DISCRETIZATIONMETHOD", "OCFE4"}, {"INTEGRALS", "idx"}, {"UPSTREAM.INTEGRALS", "idx"}}},
      {"the rod's base level counts nothing",
       {{"HIGHESTORDERXDERIVATIVEUSED", "0"}, {"UPSTREAM.INTEGRALS", "idx"}}},
      {"the upstream counts nothing", {{"UPSTREAM.HIGHESTORDERXDERIVATIVEUSED", "0"}, {"INTEGRALS", "idx"}}},
  };
  // Each case builds its own rod, domain and upstream distribution, with both distributions over
  // the one domain.
  for (const Case& c : cases) {
    VQ_ROD rod;
    VQ_ModelType* domain = DOMAINFactory();
    VQ_ModelType* upstream = DISTRIBUTION1DFactory();
    rod.XDOMAIN.Link(domain);
    rod.UPSTREAM.Link(upstream);
    (*rod.UPSTREAM).XDOMAIN.Link(domain);
    // The factories' own references are released once linked. After that, the test reaches both
    // models only through the rod's links.
    domain->Release();
    upstream->Release();
    for (const auto& [path, value] : c.settings)
      vq_rt::SetUserValueFromText(vq_rt::ResolvePath(rod, path), path, value);
    vq_rt::Driver driver(rod);
    // One run drives the domain, the upstream distribution and the rod together, so the group
    // numbers continue across all of them.
    driver.Run();

    // Collects the group of every equation a model emitted, in emission order.
    auto groups = [](VQ_ModelType& model) {
      std::vector<int> out;
      for (const vq_rt::EmittedEquation& e : model.State().emitted) out.push_back(e.group);
      return out;
    };
    const std::vector<int> before = groups(*rod.UPSTREAM);
    std::vector<int> base = groups(rod);
    ASSERT_FALSE(base.empty()) << c.what;
    // The rod's last group is taken as its own equation's, and the groups before it are taken as
    // the base level's.
    const int own = base.back();  // the derived level emits last
    base.pop_back();
    EXPECT_EQ(rod.m_OwnEqnCount, 1) << c.what;
    // The remaining groups must number exactly the base level's own equation count, read through
    // the qualified member.
    EXPECT_EQ(static_cast<int>(base.size()), rod.VQ_DISTRIBUTION1D::m_OwnEqnCount) << c.what;
    // The rod's own equation lies after every upstream group and every base-level group. Each
    // base-level group lies after every upstream group. A side that counts nothing leaves its
    // loops empty.
    for (int group : before) EXPECT_GT(own, group) << c.what;
    for (int group : base) {
      EXPECT_GT(own, group) << c.what;
      for (int earlier : before) EXPECT_GT(group, earlier) << c.what;
    }
  }
}

// A model that refers to two distributions and holds a third, all over one
// domain.
class VQ_GAUGES : public VQ_GeneratedLevel<VQ_GAUGES, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model GAUGES\tV8.4"; }
  // Registers the two references and then the held distribution.
  VQ_GAUGES() {
    VQ_GENERICMODEL::Construct();
    Register(FIRST, "FIRST");
    Register(SECOND, "SECOND");
    Register(HELD, "HELD");
  }
  VQ_External<VQ_DISTRIBUTION1D> FIRST;
  VQ_External<VQ_DISTRIBUTION1D> SECOND;
  VQ_DISTRIBUTION1D HELD;
};

// The domain, which every distribution reads, is driven once and first,
// though the walk meets a distribution before it; the distributions the
// model refers to come before the model, the one it holds after it.
TEST(Distribution1D, DrivenAfterWhatItRefersToAndAfterItsHolder) {
  VQ_GAUGES gauges;
  VQ_ModelType* domain = DOMAINFactory();
  // Both referenced distributions come from the factory, are linked and released, and are then put
  // over the shared domain through their links.
  for (VQ_External<VQ_DISTRIBUTION1D>* reference : {&gauges.FIRST, &gauges.SECOND}) {
    VQ_ModelType* distribution = DISTRIBUTION1DFactory();
    reference->Link(distribution);
    distribution->Release();
    (**reference).XDOMAIN.Link(domain);
  }
  // The held distribution is put over the same domain, so all three read one grid.
  gauges.HELD.XDOMAIN.Link(domain);
  domain->Release();
  vq_rt::Driver driver(gauges);
  driver.Run();
  // Ports and sections, models too, left out.
  const std::map<const VQ_ModelType*, std::string> named = {{domain, "domain"},
                                                            {&*gauges.FIRST, "FIRST"},
                                                            {&*gauges.SECOND, "SECOND"},
                                                            {&gauges, "GAUGES"},
                                                            {&gauges.HELD, "HELD"}};
  std::vector<std::string> order;
  // The driver lists every model it drove, in order; only the five named ones are kept, which
  // leaves out ports and sections.
  for (const VQ_ModelType* model : driver.Models())
    if (named.contains(model)) order.push_back(named.at(model));
  // The domain comes first, then the referenced distributions, then the model, and the held
  // distribution last.
  EXPECT_EQ(order, (std::vector<std::string>{"domain", "FIRST", "SECOND", "GAUGES", "HELD"}));
  const std::string nodes = vq_rt::FormatValue((*gauges.HELD.XDOMAIN).VQ_VALUE_SET1.v());
  // The grid must have more than node 0, or the equality checks below would hold trivially.
  ASSERT_NE(nodes, "{0}");
  for (VQ_DISTRIBUTION1D* distribution : {&*gauges.FIRST, &*gauges.SECOND, &gauges.HELD})
    EXPECT_EQ(vq_rt::FormatValue(distribution->VQ_VALUE_SET1.v()), nodes);
}

// A string set read from text with quoted entries holds idx and idxdy. The <= test reports
// membership as 1 or 0, and it matches IDXDY regardless of case.
TEST(Distribution1D, KeywordTest) {
  VQ_StrSetValue integrals("idx\"idxdy\"");
  EXPECT_EQ("idx" <= integrals, 1);
  EXPECT_EQ("IDXDY" <= integrals, 1);
  EXPECT_EQ("idy" <= integrals, 0);
  EXPECT_EQ("idx" <= VQ_StrSetValue("None"), 0);
}

}  // namespace
