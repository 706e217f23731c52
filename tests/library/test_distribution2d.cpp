// The two-dimensional distribution: its type, index sets, the walk of its
// statements and the streams they hand to the runtime.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/distribution_fixture.h"
#include "support/recording.h"
#include "support/walk_text.h"
#include "vq_format.h"
#include "vq_memory.h"
#include "vq_walk_2d.h"

namespace {

using namespace brantel;

// x index first; B BASE, B+N its end, b the element start, k the node loop,
// c the cross node.
const WalkNotation kNotation2D{"B", "B+N", "b", "k", {"VALUE", "DDX", "DDY", "D2DX2", "D2DY2", "IDX", "IDY", "IDXDY"},
                               {"c", "c"}};

// Tests for the two-dimensional distribution model, driven through `Distribution2DFixture`:
// settings are applied by property path, `Run` is called, and then the emitted rows, index sets,
// registration events or error text are compared with expected values. The first two tests check
// the statement table by itself: each of the 207 statements' rendered stream against golden text,
// and totals of token kinds over their stencils. The walk tests select rows by statement number
// and compare their `statement@x,y` order for worked configurations of methods, axes and highest
// orders. The remaining tests cover property registration, the derived index sets, refusal of
// grids the stencils cannot use, and rerunning after an axis shrinks. Each case builds a fresh
// fixture, so settings from one case never reach the next.
TEST(Streams2D, EveryStatementMatchesItsStream) {
  // Statement number to expected stream text, filled from the included data file; the map orders
  // the loop by statement number.
  const std::map<int, std::string> golden = {
#include "data/streams_2d.inc"
  };
  // Checked before comparing, so a truncated or duplicated data file fails here rather than
  // leaving statements silently untested.
  ASSERT_EQ(golden.size(), 207u);
  for (const auto& [statement, stream] : golden)
    EXPECT_EQ(StatementText(walk::Walk2D(), kNotation2D, statement), stream) << statement;
}

// The totals over all 207 statement streams, counted from the stencils.
TEST(Streams2D, TokenTotalsOverAllStatements) {
  // Any item kind other than operator, integer or real falls to the default branch and counts as a
  // variable.
  int operators = 0, integers = 0, reals = 0, variables = 0;
  for (int statement = 1; statement <= 207; ++statement) {
    // A null row means a statement number with no entry in the walk table; `ASSERT` ends the test
    // because the stencil cannot be read.
    const walk::Op* row = RowOf(walk::Walk2D(), statement);
    ASSERT_NE(row, nullptr) << statement;
    const StreamTemplate& stream = StreamOf(row->stencil);
    // Only the first `count` items of the template are counted; the cast matches the container's
    // index type.
    for (int i = 0; i < stream.count; ++i) {
      switch (stream.items[static_cast<size_t>(i)].kind) {
        case StreamItem::Op: ++operators; break;
        case StreamItem::Integer: ++integers; break;
        case StreamItem::Real: ++reals; break;
        default: ++variables; break;
      }
    }
  }
  // Golden totals; a change to any stencil's token mix shifts at least one of these four numbers.
  EXPECT_EQ(operators, 1765);
  EXPECT_EQ(integers, 428);
  EXPECT_EQ(reals, 318);
  EXPECT_EQ(variables, 1188);
}

using Settings = std::vector<std::pair<std::string, std::string>>;

// Settings are passed to `Set` one by one in list order, before the caller's `Run`.
void Apply(Distribution2DFixture& f, const Settings& settings) {
  for (const auto& [path, value] : settings) f.Set(path, value);
}

// Only the instances of the given statements, as statement@x,y.
std::string WalkOf(Distribution2DFixture& f, const std::set<int>& statements = {}) {
  // Rows are joined in emission order, separated by single spaces, using `Where()` text such as
  // `32@0,0`.
  std::string text;
  for (const EmittedRow& row : f.Rows())
    if (statements.empty() || statements.count(std::stoi(row.name.substr(6))))
      text += (text.empty() ? "" : " ") + row.Where();
  // An empty statement set keeps every row; otherwise the number parsed from the row name after
  // its first six characters must be in the set (`stoi` throws if that part does not start with a
  // number).
  return text;
}

// A method along one axis ("X" or "Y") at the given spacing and highest
// order; the other axis two intervals with no derivatives.
Settings Along(const std::string& axis, const char* method, const char* spacing, const char* highest) {
  // The axis not being tested gets spacing 1 and no derivatives, which keeps it to the three nodes
  // seen in the expected walks (for example `y` in `0..2`).
  const std::string other = axis == "X" ? "Y" : "X";
  return {{axis + "DOMAIN.DISCRETIZATIONMETHOD", method},
          {axis + "DOMAIN.SPACINGPREFERENCE", spacing},
          {"HIGHESTORDER" + axis + "DERIVATIVE", highest},
          {other + "DOMAIN.SPACINGPREFERENCE", "1"},
          {"HIGHESTORDER" + other + "DERIVATIVEUSED", "0"}};
}

// Each case gives settings, the statements to keep (an empty set means all), and the exact walk;
// e.g. FFD1 along `x` at spacing 0.25 over two sections gives `x` nodes `0..4` against `y` nodes
// `0..2`, so 15 instances with statement 32 at node 0.
TEST(Walk2D, OrdersOfTheWorkedConfigurations) {
  // The `what` text is streamed with any failure so the failing configuration can be identified.
  struct Case {
    const char* what;
    Settings settings;
    std::set<int> statements;
    std::string walk;
  } cases[] = {
      {"FFD1 along x over two sections of two nodes, first derivatives per y node",
       {{"XDOMAIN.DISCRETIZATIONMETHOD", "FFD1"}, {"XDOMAIN.NUMSECTIONS", "2"}, {"XDOMAIN.SPACINGPREFERENCE", "0.25"},
        {"YDOMAIN.SPACINGPREFERENCE", "1"}, {"HIGHESTORDERXDERIVATIVEUSED", "1"}, {"HIGHESTORDERYDERIVATIVEUSED", "0"}},
       {},
       "32@0,0 33@1,0 34@2,0 33@3,0 34@4,0 32@0,1 33@1,1 34@2,1 33@3,1 34@4,1 32@0,2 33@1,2 34@2,2 33@3,2 34@4,2"},
      {"FFD1 along y over two sections of two nodes, first derivatives per x node",
       {{"YDOMAIN.DISCRETIZATIONMETHOD", "FFD1"}, {"YDOMAIN.NUMSECTIONS", "2"}, {"YDOMAIN.SPACINGPREFERENCE", "0.25"},
        {"XDOMAIN.SPACINGPREFERENCE", "1"}, {"HIGHESTORDERYDERIVATIVEUSED", "1"}, {"HIGHESTORDERXDERIVATIVEUSED", "0"}},
       {},
       "38@0,0 39@0,1 40@0,2 39@0,3 40@0,4 38@1,0 39@1,1 40@1,2 39@1,3 40@1,4 38@2,0 39@2,1 40@2,2 39@2,3 40@2,4"},
      {"FFD2 on the same grid, with integrals",
       {{"XDOMAIN.DISCRETIZATIONMETHOD", "FFD2"}, {"XDOMAIN.NUMSECTIONS", "2"}, {"XDOMAIN.SPACINGPREFERENCE", "0.25"},
        {"YDOMAIN.SPACINGPREFERENCE", "1"}, {"HIGHESTORDERXDERIVATIVEUSED", "1"}, {"HIGHESTORDERYDERIVATIVEUSED", "0"},
        {"INTEGRALS", "idx"}},
       {45, 46, 47, 48, 51, 52},
       "45@0,0 47@1,0 48@2,0 47@3,0 48@4,0 45@0,1 47@1,1 48@2,1 47@3,1 48@4,1 45@0,2 47@1,2 48@2,2 47@3,2 48@4,2 "
       "51@1,0 52@2,0 51@3,0 52@4,0 51@1,1 52@2,1 51@3,1 52@4,1 51@1,2 52@2,2 51@3,2 52@4,2"},
      {"OCFE3 along x, one element: no junction row at node 0",
       {{"XDOMAIN.DISCRETIZATIONMETHOD", "OCFE3"}, {"XDOMAIN.SPACINGPREFERENCE", "0.34"},
        {"HIGHESTORDERXDERIVATIVE", "2"}, {"HIGHESTORDERXDERIVATIVEUSED", "2"}, {"YDOMAIN.SPACINGPREFERENCE", "1"},
        {"HIGHESTORDERYDERIVATIVEUSED", "0"}, {"INTEGRALS", "idx"}},
       {},
       "1@0,0 1@0,1 1@0,2 155@0,0 156@1,0 157@2,0 158@3,0 155@0,1 156@1,1 157@2,1 158@3,1 155@0,2 156@1,2 157@2,2 "
       "158@3,2 160@1,0 161@2,0 160@1,1 161@2,1 160@1,2 161@2,2 162@1,0 163@2,0 164@3,0 162@1,1 163@2,1 164@3,1 "
       "162@1,2 163@2,2 164@3,2"},
      {"OCFE3 along y, two elements: the junction row after the second element's second derivatives",
       {{"YDOMAIN.DISCRETIZATIONMETHOD", "OCFE3"}, {"YDOMAIN.SPACINGPREFERENCE", "0.17"},
        {"HIGHESTORDERYDERIVATIVE", "2"}, {"XDOMAIN.SPACINGPREFERENCE", "1"}, {"HIGHESTORDERXDERIVATIVEUSED", "0"}},
       {169, 170, 171},
       "169@0,1 170@0,2 169@1,1 170@1,2 169@2,1 170@2,2 169@0,4 170@0,5 169@1,4 170@1,5 169@2,4 170@2,5 "
       "171@0,3 171@1,3 171@2,3"},
      {"OCFE3 along y with the highest order 3: the same rows but no junction row",
       {{"YDOMAIN.DISCRETIZATIONMETHOD", "OCFE3"}, {"YDOMAIN.SPACINGPREFERENCE", "0.17"},
        {"HIGHESTORDERYDERIVATIVE", "3"}, {"XDOMAIN.SPACINGPREFERENCE", "1"}, {"HIGHESTORDERXDERIVATIVEUSED", "0"}},
       {169, 170, 171},
       "169@0,1 170@0,2 169@1,1 170@1,2 169@2,1 170@2,2 169@0,4 170@0,5 169@1,4 170@1,5 169@2,4 170@2,5"},
      // The x twins of the two above: the junction row before the second
      // element's second derivatives.
      {"OCFE3 along x, two elements: the junction row before the second element's second derivatives",
       Along("X", "OCFE3", "0.17", "2"),
       {159, 160, 161},
       "160@1,0 161@2,0 160@1,1 161@2,1 160@1,2 161@2,2 159@3,0 159@3,1 159@3,2 "
       "160@4,0 161@5,0 160@4,1 161@5,1 160@4,2 161@5,2"},
      // A flat x axis: the y block's integrated range over x is empty.
      {"OCFE3 along y over a flat x domain: no rows into IDXDY",
       {{"YDOMAIN.DISCRETIZATIONMETHOD", "OCFE3"}, {"YDOMAIN.SPACINGPREFERENCE", "0.34"},
        {"XDOMAIN.SECTION(1).NODECOUNT", "0"}, {"HIGHESTORDERXDERIVATIVE", "0"}, {"INTEGRALS", "idy,idxdy"}},
       {},
       "1@0,0 1@0,1 1@0,2 1@0,3 2@0,0 3@0,0 3@0,1 3@0,2 3@0,3 165@0,0 166@0,1 167@0,2 168@0,3 172@0,1 173@0,2 "
       "174@0,3"},
      {"OCFE3 along x with the highest order 3: the same rows but no junction row",
       Along("X", "OCFE3", "0.17", "3"),
       {159, 160, 161},
       "160@1,0 161@2,0 160@1,1 161@2,1 160@1,2 161@2,2 160@4,0 161@5,0 160@4,1 161@5,1 160@4,2 161@5,2"},
      // The other collocation methods' junction rows, on each axis, at the
      // highest order 2 and 3.
      {"OCFE2 along x, two elements: the junction row after the second element's second derivatives",
       Along("X", "OCFE2", "0.25", "2"),
       {142, 143},
       "142@1,0 142@1,1 142@1,2 142@3,0 142@3,1 142@3,2 143@2,0 143@2,1 143@2,2"},
      {"OCFE2 along x with the highest order 3",
       Along("X", "OCFE2", "0.25", "3"),
       {142, 143},
       "142@1,0 142@1,1 142@1,2 142@3,0 142@3,1 142@3,2"},
      {"OCFE2 along y, two elements: the junction row before the second element's second derivatives",
       Along("Y", "OCFE2", "0.25", "2"),
       {149, 150},
       "150@0,1 150@1,1 150@2,1 149@0,2 149@1,2 149@2,2 150@0,3 150@1,3 150@2,3"},
      {"OCFE2 along y with the highest order 3",
       Along("Y", "OCFE2", "0.25", "3"),
       {149, 150},
       "150@0,1 150@1,1 150@2,1 150@0,3 150@1,3 150@2,3"},
      {"OCFE4 along x, two elements: the junction row first",
       Along("X", "OCFE4", "0.125", "2"),
       {183, 184},
       "184@1,0 184@1,1 184@1,2 183@4,0 183@4,1 183@4,2 184@5,0 184@5,1 184@5,2"},
      {"OCFE4 along x with the highest order 3",
       Along("X", "OCFE4", "0.125", "3"),
       {183, 184},
       "184@1,0 184@1,1 184@1,2 184@5,0 184@5,1 184@5,2"},
      {"OCFE4 along y, two elements: the junction row last",
       Along("Y", "OCFE4", "0.125", "2"),
       {196, 199},
       "196@0,1 196@1,1 196@2,1 196@0,5 196@1,5 196@2,5 199@0,4 199@1,4 199@2,4"},
      {"OCFE4 along y with the highest order 3",
       Along("Y", "OCFE4", "0.125", "3"),
       {196, 199},
       "196@0,1 196@1,1 196@2,1 196@0,5 196@1,5 196@2,5"},
      {"idxdy alone: IDX and IDXDY chains, no IDY",
       {{"XDOMAIN.SPACINGPREFERENCE", "1"}, {"YDOMAIN.SPACINGPREFERENCE", "1"}, {"HIGHESTORDERXDERIVATIVEUSED", "0"},
        {"HIGHESTORDERYDERIVATIVEUSED", "0"}, {"INTEGRALS", "idxdy"}},
       {},
       "1@0,0 1@0,1 1@0,2 3@0,0 3@0,1 3@0,2 4@1,0 4@2,0 9@1,0 9@2,0 9@1,1 9@2,1 9@1,2 9@2,2 "
       "15@1,1 15@1,2 15@2,1 15@2,2"},
      {"a method name in lower case selects its block",
       {{"XDOMAIN.DISCRETIZATIONMETHOD", "ocfe2"}, {"XDOMAIN.SPACINGPREFERENCE", "0.5"},
        {"YDOMAIN.SPACINGPREFERENCE", "1"}, {"HIGHESTORDERXDERIVATIVEUSED", "1"}, {"HIGHESTORDERYDERIVATIVEUSED", "0"}},
       {},
       "139@0,0 140@1,0 141@2,0 139@0,1 140@1,1 141@2,1 139@0,2 140@1,2 141@2,2"},
  };
  // A new fixture per case keeps the settings and emitted rows of earlier cases out of later ones.
  for (const Case& c : cases) {
    Distribution2DFixture f;
    Apply(f, c.settings);
    f.Run();
    // Comparing the whole string checks both which instances appear and their order, including
    // junction rows falling before or after a block.
    EXPECT_EQ(WalkOf(f, c.statements), c.walk) << c.what;
  }
}

// Groups never fall along the walk: start rows 1 to 3, then for method m
// its x-block in 4+2m and its y-block in 5+2m, whatever the two methods.
TEST(Walk2D, MethodFirstAxisSecond) {
  // Index `m` in this array gives the groups `4+2m` (x block) and `5+2m` (y block), e.g. OCFE4 at
  // index 9 gives x group 22.
  const char* methods[] = {"BFD1", "BFD2", "FFD1", "FFD2", "CFD2", "CFD4", "UBFD4", "OCFE2", "OCFE3", "OCFE4"};
  for (int mx = 0; mx < 10; ++mx) {
    // An offset of 7 modulo 10 pairs each `x` method with a different `y` method, e.g. `mx=0`
    // (BFD1) with `my=7` (OCFE2), expecting groups {1,2,3,4,19}.
    const int my = (mx + 7) % 10;
    Distribution2DFixture f;
    Apply(f, {{"XDOMAIN.DISCRETIZATIONMETHOD", methods[mx]}, {"YDOMAIN.DISCRETIZATIONMETHOD", methods[my]},
              {"HIGHESTORDERXDERIVATIVEUSED", "2"}, {"HIGHESTORDERYDERIVATIVEUSED", "2"},
              {"INTEGRALS", "idx,idy,idxdy"}});
    // Second derivatives on both axes and all three integrals are requested so every group the
    // pair can produce is emitted.
    f.Run();
    std::vector<EmittedRow> rows = f.Rows();
    std::set<int> groups;
    // Group numbers must never decrease along the walk; each row's group is also collected so the
    // exact set can be compared after the loop.
    for (size_t i = 0; i < rows.size(); ++i) {
      groups.insert(rows[i].group);
      if (i > 0) {
        EXPECT_LE(rows[i - 1].group, rows[i].group) << methods[mx] << "/" << methods[my] << " " << rows[i].Where();
      }
    }
    // Exactly the three start groups plus one x block and one y block: any group from a method not
    // selected is a failure.
    EXPECT_EQ(groups, (std::set<int>{1, 2, 3, 4 + 2 * mx, 5 + 2 * my})) << methods[mx] << "/" << methods[my];
    // The model's own equation count must match the number of emitted rows, one equation per
    // instance.
    EXPECT_EQ(f.d.m_OwnEqnCount, static_cast<int>(rows.size()));
  }
}

TEST(Walk2D, InstanceCounts) {
  // Counts the rows in one group; the comparison result adds 0 or 1.
  auto count = [](Distribution2DFixture& f, int group) {
    int n = 0;
    for (const EmittedRow& row : f.Rows()) n += row.group == group;
    return n;
  };
  {
    // Start rows: YE+1, XE+1, YE+1 and XE instances.
    Distribution2DFixture f;
    // Spacing 0.25 gives `x` nodes `0..4` (XE=4) and 0.5 gives `y` nodes `0..2` (YE=2), so groups
    // 1, 2 and 3 expect 3, 5 and 3+4 instances.
    Apply(f, {{"XDOMAIN.SPACINGPREFERENCE", "0.25"}, {"YDOMAIN.SPACINGPREFERENCE", "0.5"},
              {"INTEGRALS", "idx,idy,idxdy"}});
    f.Run();
    EXPECT_EQ(count(f, 1), 3);
    EXPECT_EQ(count(f, 2), 5);
    EXPECT_EQ(count(f, 3), 3 + 4);
    // Statement 4 runs over `x` nodes 1 to XE at `y=0` only, which is the XE part of group 3's
    // count.
    EXPECT_EQ(WalkOf(f, {4}), "4@1,0 4@2,0 4@3,0 4@4,0");
  }
  {
    // OCFE4 along x, two elements; y five nodes of a first-order domain:
    // 45 first-derivative, 5 junction, 30 second-derivative, 40 integral rows.
    Distribution2DFixture f;
    Apply(f, {{"XDOMAIN.DISCRETIZATIONMETHOD", "OCFE4"}, {"XDOMAIN.SPACINGPREFERENCE", "0.125"},
              {"HIGHESTORDERXDERIVATIVE", "2"}, {"HIGHESTORDERXDERIVATIVEUSED", "2"},
              {"YDOMAIN.SPACINGPREFERENCE", "0.25"}, {"HIGHESTORDERYDERIVATIVEUSED", "0"}, {"INTEGRALS", "idx"}});
    f.Run();
    // The counts below assume nine `x` nodes, so the test stops if the grid differs.
    ASSERT_EQ(f.X().ENDNODE.v(), 8);
    // With five `y` nodes each count is per-`y` times 5: 9·5 + 1·5 + 6·5 + 8·5 = 45 + 5 + 30 + 40
    // = 120, all in OCFE4's `x` group 4+2·9 = 22.
    EXPECT_EQ(count(f, 22), 120);
    // The junction statement 183 appears once per `y` node at `x` node 4, the boundary between the
    // two elements.
    EXPECT_EQ(WalkOf(f, {183}), "183@4,0 183@4,1 183@4,2 183@4,3 183@4,4");
  }
  {
    // No derivative used and no integral asked for: no instance at all.
    Distribution2DFixture f;
    // No derivative used and INTEGRALS left at its default, so the walk emits nothing.
    Apply(f, {{"HIGHESTORDERXDERIVATIVEUSED", "0"}, {"HIGHESTORDERYDERIVATIVEUSED", "0"}});
    f.Run();
    EXPECT_TRUE(f.Rows().empty());
    // The equation count follows the empty walk down to zero.
    EXPECT_EQ(f.d.m_OwnEqnCount, 0);
  }
}

// A node that is a section junction on both axes gets the x junction row
// only when x leaves its junctions out of its interior.
TEST(Walk2D, JunctionRowsOnBothAxes) {
  // Order `1` and order `2` differ only in whether each domain counts its section junctions as
  // interior nodes.
  for (const char* order : {"1", "2"}) {
    Distribution2DFixture f;
    Apply(f, {{"XDOMAIN.NUMSECTIONS", "2"},
              {"XDOMAIN.SPACINGPREFERENCE", "0.5"},
              {"XDOMAIN.HIGHESTORDERDERIVATIVE", order},
              {"YDOMAIN.NUMSECTIONS", "2"},
              {"YDOMAIN.SPACINGPREFERENCE", "0.5"},
              {"YDOMAIN.HIGHESTORDERDERIVATIVE", order},
              {"HIGHESTORDERXDERIVATIVEUSED", "2"},
              {"HIGHESTORDERYDERIVATIVEUSED", "2"}});
    f.Run();
    // Sections of two nodes: the junction is node 2 on both axes.
    EXPECT_EQ(WalkOf(f, {8}), "8@2,0 8@2,1 8@2,2 8@2,3 8@2,4") << order;
    // Under order `1` junctions are interior; under order `2` the point (2,2), a junction on both
    // axes, drops out of statement 13's row at `y=2`.
    const bool junctionsInterior = std::string(order) == "1";
    EXPECT_EQ(WalkOf(f, {13}),
              junctionsInterior ? "13@0,2 13@1,2 13@2,2 13@3,2 13@4,2" : "13@0,2 13@1,2 13@3,2 13@4,2");
  }
}

TEST(Distribution2D, Registration) {
  VQ_ModelType* model = nullptr;
  // `Recorded` collects the events raised while the factory runs, as strings.
  std::vector<std::string> events = Recorded([&] { model = DISTRIBUTION2DFactory(); });
  std::vector<std::string> names;
  // `rfind` at position 0 tests for the `AddProperty ` prefix (12 characters); the name runs from
  // there to the next space.
  for (const std::string& event : events)
    if (event.rfind("AddProperty ", 0) == 0) names.push_back(event.substr(12, event.find(' ', 12) - 12));
  // The expected list fixes registration order as well as membership; there is no `VQ_D2DY2_SET2`
  // in it.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "XDOMAIN", "YDOMAIN", "VQ_VALUE_SET1", "VQ_VALUE_SET2", "VALUE", "USERNOTES", "INPUTSIGNAL",
                       "OUTPUTSIGNAL", "HIGHESTORDERXDERIVATIVE", "HIGHESTORDERYDERIVATIVE",
                       "HIGHESTORDERXDERIVATIVEUSED", "HIGHESTORDERYDERIVATIVEUSED", "INTEGRALS", "VQ_DDX_SET1",
                       "VQ_DDX_SET2", "DDX", "VQ_DDY_SET1", "VQ_DDY_SET2", "DDY", "VQ_D2DX2_SET1", "VQ_D2DX2_SET2",
                       "D2DX2", "VQ_D2DY2_SET1", "D2DY2", "VQ_IDX_SET1", "VQ_IDX_SET2", "IDX", "VQ_IDY_SET1",
                       "VQ_IDY_SET2", "IDY", "VQ_IDXDY_SET1", "VQ_IDXDY_SET2", "IDXDY"}));
  auto has = [&](const std::string& event) { return std::find(events.begin(), events.end(), event) != events.end(); };
  // Each event string also encodes the description, direction, flag and form, so these checks pin
  // those attributes for sample properties.
  EXPECT_TRUE(has("AddProperty XDOMAIN desc=null dir=0 flag=0 form=external"));
  EXPECT_TRUE(has("AddProperty VALUE desc=\"Variable value at a node point\" dir=0 flag=0 form=virtual"));
  EXPECT_TRUE(has("AddProperty OUTPUTSIGNAL desc=null dir=8 flag=0 form=plain"));
  EXPECT_TRUE(has("UnsetIsToBeExported INPUTSIGNAL"));
  EXPECT_TRUE(has("AddProperty INTEGRALS desc=\"Integrals to be calculated. Valid values: idx, idy, idxdy\" dir=0 "
                  "flag=0 form=plain"));
  EXPECT_TRUE(has("AddProperty IDXDY desc=\"integral of distributed variable wrt x and y\" dir=0 flag=0 form=plain"));
  // The model returned by the factory is released here.
  model->Release();

  Distribution2DFixture f;
  // The default description equals the container id.
  EXPECT_EQ(f.d.VQ_DefaultDESCRIPTION(), VQ_DISTRIBUTION2D::VQ_ContainerId());
  // The first check differs from the base type only in letter case and passes; the second names
  // DISTRIBUTION1D and fails.
  EXPECT_TRUE(f.d.ContainerDerivesFrom("MODEL distribution2D\tv8.4"));
  EXPECT_FALSE(f.d.ContainerDerivesFrom("Model DISTRIBUTION1D\tV8.4"));
  EXPECT_STREQ(VQ_Virtual<VQ_DISTRIBUTION2D>().VirtualBaseType(), "Model DISTRIBUTION2D\tV8.4");
}

TEST(Distribution2D, IndexSets) {
  // Sets are compared as `FormatValue` text, e.g. `{0..8}`, `{}`, or `{1..7, 9..15}`.
  auto elements = [](const XUValue& set) { return vq_rt::FormatValue(set); };
  struct Case {
    const char* what;
    Settings settings;
    std::map<std::string, std::string> sets;  // by name, as FormatValue writes them
  } cases[] = {
      {"defaults: first-order domains of eight intervals, no integrals",
       {},
       {{"VALUE1", "{0..8}"}, {"VALUE2", "{0..8}"}, {"DDX1", "{0..8}"}, {"DDY1", "{0..8}"}, {"D2DX21", "{}"},
        {"D2DX22", "{0..8}"}, {"D2DY21", "{0}"}, {"IDX1", "{}"}, {"IDY1", "{}"}, {"IDXDY1", "{}"}}},
      {"no derivatives used",
       {{"HIGHESTORDERXDERIVATIVEUSED", "0"}, {"HIGHESTORDERYDERIVATIVEUSED", "0"}},
       {{"DDX1", "{0}"}, {"DDY1", "{0}"}, {"D2DX21", "{}"}, {"D2DY21", "{0}"}}},
      {"second derivatives over first-order domains",
       {{"HIGHESTORDERXDERIVATIVEUSED", "2"}, {"HIGHESTORDERYDERIVATIVEUSED", "2"}},
       {{"D2DX21", "{1..7}"}, {"D2DX22", "{0..8}"}, {"D2DY21", "{0..8}"}}},
      {"second derivatives over two-section domains that leave their junctions out",
       {{"XDOMAIN.NUMSECTIONS", "2"}, {"XDOMAIN.HIGHESTORDERDERIVATIVE", "2"}, {"YDOMAIN.NUMSECTIONS", "2"},
        {"YDOMAIN.HIGHESTORDERDERIVATIVE", "2"}, {"YDOMAIN.SPACINGPREFERENCE", "0.25"}},
       {{"D2DX21", "{1..7, 9..15}"}, {"D2DX22", "{0, 1, 3, 4}"}, {"D2DY21", "{0..7, 9..16}"}, {"VALUE2", "{0..4}"}}},
      {"idxdy alone", {{"INTEGRALS", "idxdy"}}, {{"IDX1", "{0..8}"}, {"IDY1", "{}"}, {"IDXDY1", "{0..8}"}}},
      {"idy alone", {{"INTEGRALS", "idy"}}, {{"IDX1", "{}"}, {"IDY1", "{0..8}"}, {"IDXDY1", "{}"}, {"IDY2", "{0..8}"}}},
      // A flat x axis: [0..-0] is node 0 whether the integral is asked for or not.
      {"a flat x domain, no integral",
       {{"XDOMAIN.SECTION(1).NODECOUNT", "0"}, {"HIGHESTORDERXDERIVATIVE", "0"}},
       {{"VALUE1", "{0}"}, {"DDX1", "{0}"}, {"DDY1", "{0}"}, {"D2DX21", "{}"}, {"D2DY21", "{0}"}, {"IDX1", "{0}"},
        {"IDY1", "{0}"}, {"IDXDY1", "{0}"}}},
      {"a flat y domain, every integral",
       {{"YDOMAIN.SECTION(1).NODECOUNT", "0"}, {"HIGHESTORDERYDERIVATIVE", "0"}, {"INTEGRALS", "idx,idy,idxdy"}},
       {{"VALUE2", "{0}"}, {"D2DX22", "{0}"}, {"IDX1", "{0..8}"}, {"IDY1", "{0..8}"}, {"IDY2", "{0}"}}},
  };
  // Each case checks only the sets it names; the lookup table maps those short names to the
  // model's set members.
  for (const Case& c : cases) {
    Distribution2DFixture f;
    Apply(f, c.settings);
    f.Run();
    VQ_DISTRIBUTION2D& d = f.d;
    const std::map<std::string, VQ_INTEGERSET*> sets = {
        {"VALUE1", &d.VQ_VALUE_SET1}, {"VALUE2", &d.VQ_VALUE_SET2}, {"DDX1", &d.VQ_DDX_SET1},
        {"DDY1", &d.VQ_DDY_SET1},     {"D2DX21", &d.VQ_D2DX2_SET1}, {"D2DX22", &d.VQ_D2DX2_SET2},
        {"D2DY21", &d.VQ_D2DY2_SET1}, {"IDX1", &d.VQ_IDX_SET1},     {"IDY1", &d.VQ_IDY_SET1},
        {"IDY2", &d.VQ_IDY_SET2},     {"IDXDY1", &d.VQ_IDXDY_SET1}};
    for (const auto& [name, expected] : c.sets)
      EXPECT_EQ(elements(sets.at(name)->v()), expected) << c.what << " " << name;
  }
  // Defaults from the two domains, "None" for INTEGRALS.
  Distribution2DFixture f;
  // Only the `y` domain's highest order is set; the model's own highest-order and used-order
  // properties are expected to pick up the domains' values after `Run`.
  Apply(f, {{"YDOMAIN.HIGHESTORDERDERIVATIVE", "2"}});
  f.Run();
  EXPECT_EQ(f.d.HIGHESTORDERXDERIVATIVEUSED.v(), 1);
  EXPECT_EQ(f.d.HIGHESTORDERYDERIVATIVE.v(), 2);
  EXPECT_EQ(f.d.HIGHESTORDERYDERIVATIVEUSED.v(), 2);
  // An unset INTEGRALS reads back as a set holding the single string `None`.
  EXPECT_EQ(elements((*f.d.INTEGRALS).v()), "{\"None\"}");
}

TEST(Distribution2D, GridsTheStencilsCannotUseAreRefusedNamingTheAxis) {
  Distribution2DFixture f;
  // Three elements cannot fill a section of eight node intervals with one-interval elements, so
  // `Run` is expected to fail.
  Apply(f, {{"YDOMAIN.SECTION(1).NUMELEMENTS", "3"}});
  // The error message starts with the offending property path, which names the axis.
  EXPECT_EQ(f.RunError(),
            "YDOMAIN.SECTION(1).NUMELEMENTS: 3 is not 8, the elements of 1 interval that fill the section's 8 node "
            "intervals");
  // A refused run leaves nothing emitted.
  EXPECT_TRUE(f.d.State().emitted.empty());
  // An interior that would declare D2DY2(x,0) and D2DY2(x,8), which no row
  // defines.
  Distribution2DFixture interior;
  // An interior of `0..8` would include the boundary nodes where no row defines D2DY2, so it is
  // refused in favor of `1..7`.
  Apply(interior, {{"YDOMAIN.INTERIOR", "0..8"}, {"HIGHESTORDERYDERIVATIVE", "2"}});
  EXPECT_EQ(interior.RunError(), "YDOMAIN.INTERIOR: {0..8} is not {1..7}, the interior nodes the grid gives");
  EXPECT_TRUE(interior.d.State().emitted.empty());
}

// Run again with either axis's grid shrunk, a distribution holds what one
// run afresh at the smaller grid holds: its values, its equations, its
// heap blocks and a slot per node.
TEST(Distribution2D, ARunAfterAnAxisShrinksGivesBackTheLargerGrid) {
  // The same check is run with each axis as the one that shrinks.
  for (const char* axis : {"XDOMAIN", "YDOMAIN"}) {
    const Settings larger = {{"XDOMAIN.MINNODECOUNT", "10"}, {"YDOMAIN.MINNODECOUNT", "6"}};
    // Applied after `larger`, this overrides only the chosen axis's minimum node count.
    const Settings smaller = {{std::string(axis) + ".MINNODECOUNT", "4"}};
    // Heap block counts are taken as differences from this baseline, so blocks from earlier tests
    // do not matter.
    long long live = vq_rt::GetHeapStats().liveBlocks;
    std::vector<std::string> values;
    std::string walk;
    long long blocks = 0;
    {
      Distribution2DFixture fresh;
      Apply(fresh, larger);
      Apply(fresh, smaller);
      fresh.Run();
      values = ListedValues(fresh.d);
      walk = WalkOf(fresh);
      // The block count is read while `fresh` is still alive, matching the later reading taken
      // while `f` is alive.
      blocks = vq_rt::GetHeapStats().liveBlocks - live;
    }
    live = vq_rt::GetHeapStats().liveBlocks;
    // The same fixture is run at the larger grid and then again at the smaller one, and must end
    // up matching the fresh run.
    Distribution2DFixture f;
    Apply(f, larger);
    f.Run();
    Apply(f, smaller);
    f.Run();
    EXPECT_EQ(ListedValues(f.d), values) << axis;
    EXPECT_EQ(WalkOf(f), walk) << axis;
    // An equal live-block delta means the second run kept nothing extra from the larger grid.
    EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks - live, blocks) << axis;
    // VALUE must hold exactly one slot per grid node, e.g. 4 `x` nodes × 6 `y` nodes = 24 when `x`
    // shrinks, if ENDNODE is one less than each minimum node count.
    EXPECT_EQ((*f.d.VALUE).ElementSlots(), (f.Domain(0).ENDNODE.v() + 1) * (f.Domain(1).ENDNODE.v() + 1)) << axis;
  }
}

}  // namespace
