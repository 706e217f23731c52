// The three-dimensional distribution: its type, its registration, the
// binding of its arrays, and the index sets and defaults its assignments
// hand to the runtime.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/distribution_fixture.h"
#include "support/recording.h"
#include "vq_format.h"
#include "vq_memory.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// What the factory registers, in order.
std::vector<std::string> ExpectedRegistrations() {
  // Sixty-seven names in the order the factory registers them. D2DY2 has no SET2 and D2DZ2 has no
  // SET3, because those dimensions are bound to the domains' INTERIOR sets. That leaves forty
  // names containing "_SET", the count AssignmentCallsInOrder relies on.
  const std::vector<std::string> names = {
      "XDOMAIN", "YDOMAIN", "ZDOMAIN", "VQ_VALUE_SET1", "VQ_VALUE_SET2", "VQ_VALUE_SET3", "VALUE", "USERNOTES",
      "INPUTSIGNAL", "OUTPUTSIGNAL", "HIGHESTORDERXDERIVATIVE", "HIGHESTORDERYDERIVATIVE", "HIGHESTORDERZDERIVATIVE",
      "HIGHESTORDERXDERIVATIVEUSED", "HIGHESTORDERYDERIVATIVEUSED", "HIGHESTORDERZDERIVATIVEUSED", "INTEGRALS",
      "VQ_DDX_SET1", "VQ_DDX_SET2", "VQ_DDX_SET3", "DDX", "VQ_DDY_SET1", "VQ_DDY_SET2", "VQ_DDY_SET3", "DDY",
      "VQ_DDZ_SET1", "VQ_DDZ_SET2", "VQ_DDZ_SET3", "DDZ", "VQ_D2DX2_SET1", "VQ_D2DX2_SET2", "VQ_D2DX2_SET3", "D2DX2",
      "VQ_D2DY2_SET1", "VQ_D2DY2_SET3", "D2DY2", "VQ_D2DZ2_SET1", "VQ_D2DZ2_SET2", "D2DZ2",
      "VQ_IDX_SET1", "VQ_IDX_SET2", "VQ_IDX_SET3", "IDX", "VQ_IDY_SET1", "VQ_IDY_SET2", "VQ_IDY_SET3", "IDY",
      "VQ_IDZ_SET1", "VQ_IDZ_SET2", "VQ_IDZ_SET3", "IDZ", "VQ_IDXDY_SET1", "VQ_IDXDY_SET2", "VQ_IDXDY_SET3", "IDXDY",
      "VQ_IDXDZ_SET1", "VQ_IDXDZ_SET2", "VQ_IDXDZ_SET3", "IDXDZ", "VQ_IDYDZ_SET1", "VQ_IDYDZ_SET2", "VQ_IDYDZ_SET3",
      "IDYDZ", "VQ_IDXDYDZ_SET1", "VQ_IDXDYDZ_SET2", "VQ_IDXDYDZ_SET3", "IDXDYDZ"};
  // Only the values and integrals carry a description. Any name missing here is written as
  // desc=null.
  const std::map<std::string, std::string> descriptions = {
      {"VALUE", "Variable value at a node point"},
      {"INTEGRALS", "Integrals to be calculated. Valid values: idx, idy, idz, idxdy, idxdz, idydz, idxdydz"},
      {"DDX", "1st-order partial deriv wrt x"},
      {"DDY", "1st-order partial deriv wrt y"},
      {"DDZ", "1st-order partial deriv wrt z"},
      {"D2DX2", "2nd-order partial deriv wrt x"},
      {"D2DY2", "2nd-order partial deriv wrt y"},
      {"D2DZ2", "2nd-order partial deriv wrt z"},
      {"IDX", "integral of distributed variable wrt x"},
      {"IDY", "integral of distributed variable wrt y"},
      {"IDZ", "integral of distributed variable wrt z"},
      {"IDXDY", "integral of distributed variable wrt x and y"},
      {"IDXDZ", "integral of distributed variable wrt x and z"},
      {"IDYDZ", "integral of distributed variable wrt y and z"},
      {"IDXDYDZ", "integral of distributed variable wrt x, y and z"},
  };
  // The three domains are external references and VALUE is virtual. Every other name falls back to
  // form=plain.
  const std::map<std::string, std::string> forms = {
      {"XDOMAIN", "external"}, {"YDOMAIN", "external"}, {"ZDOMAIN", "external"}, {"VALUE", "virtual"}};
  // Only the two signals have a direction, 4 for input and 8 for output. Every other name is
  // written with dir=0.
  const std::map<std::string, int> directions = {{"INPUTSIGNAL", 4}, {"OUTPUTSIGNAL", 8}};
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    const auto description = descriptions.find(name);
    const auto form = forms.find(name);
    const auto direction = directions.find(name);
    // Builds one line per name, in the exact text the recorder writes. For example, VALUE gives:
    // AddProperty VALUE desc="Variable value at a node point" dir=0 flag=0 form=virtual.
    lines.push_back("AddProperty " + name +
                    " desc=" + (description == descriptions.end() ? "null" : "\"" + description->second + "\"") +
                    " dir=" + std::to_string(direction == directions.end() ? 0 : direction->second) +
                    " flag=0 form=" + (form == forms.end() ? "plain" : form->second));
    // A signal's UnsetIsToBeExported line comes straight after its own AddProperty line. Two names
    // have a direction, so the list holds 67 + 2 lines.
    if (direction != directions.end()) lines.push_back("UnsetIsToBeExported " + name);
  }
  return lines;
}

// The factory's recorded events must be the registrations and then exactly one AddRef. The later
// sections check that the other ways of building a distribution register the same properties
// without taking a reference.
TEST(Distribution3D, FactoryRegistersTheSixtySevenThenTakesOneReference) {
  VQ_ModelType* model = nullptr;
  const std::vector<std::string> events = Recorded([&] { model = DISTRIBUTION3DFactory(); });
  ASSERT_NE(model, nullptr);
  std::vector<std::string> expected = ExpectedRegistrations();
  // The list length is checked first, so a miscounted name list fails here and not as an opaque
  // vector mismatch.
  ASSERT_EQ(expected.size(), 67u + 2u);
  // The reference is taken after every registration, and it is the first one, so the count reads
  // 1.
  expected.push_back("AddRef -> 1");
  EXPECT_EQ(events, expected);
  // PropertyCount counts properties, not recorded lines, so the two UnsetIsToBeExported lines do
  // not add to it.
  EXPECT_EQ(model->PropertyCount(), 67);
  model->Release();

  // A heap that refuses: null, and nothing registered or referenced.
  vq_rt::RefuseAllocations(1);
  // With allocation refused, the factory yields null and records neither a registration nor an
  // AddRef.
  EXPECT_TRUE(Recorded([&] { model = DISTRIBUTION3DFactory(); }).empty());
  EXPECT_EQ(model, nullptr);

  // Two-phase: nothing until Construct, then the same registrations.
  VQ_DISTRIBUTION3D* later = nullptr;
  // Passing false builds the object without registering anything. Its property count stays 0 until
  // Construct runs.
  EXPECT_TRUE(Recorded([&] { later = vq_rt::New<VQ_DISTRIBUTION3D>(false); }).empty());
  EXPECT_EQ(later->PropertyCount(), 0);
  // Construct produces the same registration lines but no AddRef. That is why the object is
  // destroyed with delete below instead of Release.
  EXPECT_EQ(Recorded([&] { later->Construct(); }), ExpectedRegistrations());
  delete later;

  // The runtime's default instance is built registered and handed over
  // without a reference.
  VQ_Virtual<VQ_DISTRIBUTION3D> member;
  VQ_Type* made = nullptr;
  // The default virtual instance also registers but takes no reference, so it too is freed with
  // delete.
  EXPECT_EQ(Recorded([&] { made = member.NewDefaultVirtual(); }), ExpectedRegistrations());
  ASSERT_NE(dynamic_cast<VQ_DISTRIBUTION3D*>(made), nullptr);
  delete made;
}

TEST(Distribution3D, SignatureAndDerivation) {
  Distribution3DFixture f;
  // The container id is the model name, a tab, and the version.
  EXPECT_STREQ(VQ_DISTRIBUTION3D::VQ_ContainerId(), "Model DISTRIBUTION3D\tV8.4");
  // EXPECT_EQ on two const char* compares pointers. This checks that each call returns the same
  // string, not just an equal one.
  EXPECT_EQ(VQ_DISTRIBUTION3D::VQ_ContainerId(), VQ_DISTRIBUTION3D::VQ_ContainerId());
  // The default description is that same pointer, not a copy of the text.
  EXPECT_EQ(f.d.VQ_DefaultDESCRIPTION(), VQ_DISTRIBUTION3D::VQ_ContainerId());
  struct Case {
    const char* signature;
    bool derives;
  } cases[] = {
      {"Model DISTRIBUTION3D\tV8.4", true},  {"mODEL distribution3d\tv8.4", true},
      {"Model DISTRIBUTION2D\tV8.4", false}, {"Model DISTRIBUTION1D\tV8.4", false},
      {"Model DOMAIN\tV8.4", false},         {"Model DISTRIBUTION3D", false},
      {"", false},                           {nullptr, false},
  };
  // A signature matches regardless of case. It fails for other models, for a signature missing the
  // version, and for empty or null input.
  for (const Case& c : cases)
    EXPECT_EQ(f.d.ContainerDerivesFrom(c.signature), c.derives) << (c.signature ? c.signature : "null");
  EXPECT_STREQ(VQ_External<VQ_DISTRIBUTION3D>().ExternalTypeName(), "Model DISTRIBUTION3D\tV8.4");
  EXPECT_STREQ(VQ_Virtual<VQ_DISTRIBUTION3D>().VirtualBaseType(), "Model DISTRIBUTION3D\tV8.4");
}

// Every dimension is one of the class's own sets, except D2DY2's y and
// D2DZ2's z, which follow the domains' INTERIOR sets themselves.
TEST(Distribution3D, ArraysAreBoundToTheirSets) {
  Distribution3DFixture f;
  // SetDims must run before DeclaredSet is read, because it is the step that binds each array to
  // its sets.
  vq_rt::Driver(f.d).SetDims();
  VQ_DISTRIBUTION3D& d = f.d;
  struct Binding {
    const char* array;
    VQ_Matrix* matrix;
    VQ_Set* sets[3];
  } bindings[] = {
      {"VALUE", &*d.VALUE, {&d.VQ_VALUE_SET1, &d.VQ_VALUE_SET2, &d.VQ_VALUE_SET3}},
      {"DDX", &d.DDX, {&d.VQ_DDX_SET1, &d.VQ_DDX_SET2, &d.VQ_DDX_SET3}},
      {"DDY", &d.DDY, {&d.VQ_DDY_SET1, &d.VQ_DDY_SET2, &d.VQ_DDY_SET3}},
      {"DDZ", &d.DDZ, {&d.VQ_DDZ_SET1, &d.VQ_DDZ_SET2, &d.VQ_DDZ_SET3}},
      {"D2DX2", &d.D2DX2, {&d.VQ_D2DX2_SET1, &d.VQ_D2DX2_SET2, &d.VQ_D2DX2_SET3}},
      {"D2DY2", &d.D2DY2, {&d.VQ_D2DY2_SET1, &f.Domain(1).INTERIOR, &d.VQ_D2DY2_SET3}},
      {"D2DZ2", &d.D2DZ2, {&d.VQ_D2DZ2_SET1, &d.VQ_D2DZ2_SET2, &f.Domain(2).INTERIOR}},
      {"IDX", &d.IDX, {&d.VQ_IDX_SET1, &d.VQ_IDX_SET2, &d.VQ_IDX_SET3}},
      {"IDY", &d.IDY, {&d.VQ_IDY_SET1, &d.VQ_IDY_SET2, &d.VQ_IDY_SET3}},
      {"IDZ", &d.IDZ, {&d.VQ_IDZ_SET1, &d.VQ_IDZ_SET2, &d.VQ_IDZ_SET3}},
      {"IDXDY", &d.IDXDY, {&d.VQ_IDXDY_SET1, &d.VQ_IDXDY_SET2, &d.VQ_IDXDY_SET3}},
      {"IDXDZ", &d.IDXDZ, {&d.VQ_IDXDZ_SET1, &d.VQ_IDXDZ_SET2, &d.VQ_IDXDZ_SET3}},
      {"IDYDZ", &d.IDYDZ, {&d.VQ_IDYDZ_SET1, &d.VQ_IDYDZ_SET2, &d.VQ_IDYDZ_SET3}},
      {"IDXDYDZ", &d.IDXDYDZ, {&d.VQ_IDXDYDZ_SET1, &d.VQ_IDXDYDZ_SET2, &d.VQ_IDXDYDZ_SET3}},
  };
  // The check compares set addresses per dimension, not contents. The message numbers dimensions
  // from 1.
  for (const Binding& b : bindings)
    for (int dimension = 0; dimension < 3; ++dimension)
      EXPECT_EQ(b.matrix->DeclaredSet(dimension), b.sets[dimension]) << b.array << " dimension " << dimension + 1;
}

// Dimensions and assignments only: the index sets and defaults are complete
// once the assignments have run.
void Assign(Distribution3DFixture& f, const Settings& settings) {
  // The settings are stored as user values before the driver runs. The following assignments then
  // see them.
  for (const auto& [path, value] : settings) f.Set(path, value);
  vq_rt::Driver driver(f.d);
  driver.SetDims();
  driver.ExecuteAssignments();
}

std::string Elements(Distribution3DFixture& f, const std::string& set) {
  // The dynamic_cast to a reference throws std::bad_cast when the path names something that is not
  // a set. The value is written as FormatValue writes it: ranges such as {0..8}, {} when empty,
  // and lists such as {0, 1, 3, 4}.
  return vq_rt::FormatValue(dynamic_cast<VQ_Set&>(vq_rt::ResolvePath(f.d, set)).v());
}

// Unless a case says otherwise: three first-order BFD1 domains of eight
// intervals each (INTERIOR {1..7}), orders from the domains, no integrals.
TEST(Distribution3D, IndexSets) {
  // Only the sets a case lists are checked. In the junction case, two x sections give nodes 0..16
  // with node 8 left out of the second-derivative x set. A y spacing of 0.25 over two sections
  // gives nodes 0..4, and a z spacing of 0.5 gives nodes 0..2.
  struct Case {
    const char* what;
    Settings settings;
    std::map<std::string, std::string> sets;  // by set name, as FormatValue writes them
  } cases[] = {
      {"defaults",
       {},
       {{"VQ_VALUE_SET1", "{0..8}"},   {"VQ_VALUE_SET2", "{0..8}"},   {"VQ_VALUE_SET3", "{0..8}"},
        {"VQ_DDX_SET1", "{0..8}"},     {"VQ_DDY_SET1", "{0..8}"},     {"VQ_DDZ_SET1", "{0..8}"},
        {"VQ_D2DX2_SET1", "{}"},       {"VQ_D2DX2_SET2", "{0..8}"},   {"VQ_D2DX2_SET3", "{0..8}"},
        {"VQ_D2DY2_SET1", "{0}"},      {"VQ_D2DY2_SET3", "{0..8}"},   {"VQ_D2DZ2_SET1", "{0}"},
        {"VQ_D2DZ2_SET2", "{0..8}"},   {"VQ_IDX_SET1", "{}"},         {"VQ_IDY_SET1", "{}"},
        {"VQ_IDZ_SET1", "{}"},         {"VQ_IDXDY_SET1", "{}"},       {"VQ_IDXDZ_SET1", "{}"},
        {"VQ_IDYDZ_SET1", "{}"},       {"VQ_IDXDYDZ_SET1", "{}"},     {"VQ_IDXDYDZ_SET2", "{0..8}"},
        {"VQ_IDXDYDZ_SET3", "{0..8}"}, {"VQ_IDZ_SET2", "{0..8}"},     {"VQ_IDY_SET3", "{0..8}"}}},
      {"no derivatives used: a first-derivative x set keeps node 0, the others stay full",
       {{"HIGHESTORDERXDERIVATIVEUSED", "0"}, {"HIGHESTORDERYDERIVATIVEUSED", "0"}, {"HIGHESTORDERZDERIVATIVEUSED", "0"}},
       {{"VQ_DDX_SET1", "{0}"},
        {"VQ_DDX_SET2", "{0..8}"},
        {"VQ_DDY_SET1", "{0}"},
        {"VQ_DDY_SET2", "{0..8}"},
        {"VQ_DDY_SET3", "{0..8}"},
        {"VQ_DDZ_SET1", "{0}"},
        {"VQ_DDZ_SET3", "{0..8}"},
        {"VQ_D2DX2_SET1", "{}"},
        {"VQ_D2DY2_SET1", "{0}"},
        {"VQ_D2DZ2_SET1", "{0}"}}},
      {"only y's derivatives switched off",
       {{"HIGHESTORDERYDERIVATIVEUSED", "0"}},
       {{"VQ_DDX_SET1", "{0..8}"}, {"VQ_DDY_SET1", "{0}"}, {"VQ_DDZ_SET1", "{0..8}"}}},
      {"second derivatives over first-order domains",
       {{"HIGHESTORDERXDERIVATIVEUSED", "2"}, {"HIGHESTORDERYDERIVATIVEUSED", "2"}, {"HIGHESTORDERZDERIVATIVEUSED", "2"}},
       {{"VQ_D2DX2_SET1", "{1..7}"}, {"VQ_D2DY2_SET1", "{0..8}"}, {"VQ_D2DZ2_SET1", "{0..8}"}}},
      {"second derivatives over domains that leave their junctions out, each its own size",
       {{"XDOMAIN.NUMSECTIONS", "2"},
        {"XDOMAIN.HIGHESTORDERDERIVATIVE", "2"},
        {"YDOMAIN.NUMSECTIONS", "2"},
        {"YDOMAIN.HIGHESTORDERDERIVATIVE", "2"},
        {"YDOMAIN.SPACINGPREFERENCE", "0.25"},
        {"ZDOMAIN.HIGHESTORDERDERIVATIVE", "2"},
        {"ZDOMAIN.SPACINGPREFERENCE", "0.5"}},
       {{"VQ_VALUE_SET1", "{0..16}"},
        {"VQ_VALUE_SET2", "{0..4}"},
        {"VQ_VALUE_SET3", "{0..2}"},
        {"VQ_D2DX2_SET1", "{1..7, 9..15}"},
        {"VQ_D2DX2_SET2", "{0, 1, 3, 4}"},
        {"VQ_D2DX2_SET3", "{0..2}"},
        {"VQ_D2DY2_SET1", "{0..7, 9..16}"},
        {"VQ_D2DY2_SET3", "{0..2}"},
        {"VQ_D2DZ2_SET1", "{0..7, 9..16}"},
        {"VQ_D2DZ2_SET2", "{0, 1, 3, 4}"}}},
      {"only x's second derivatives, over OCFE2: the x set is the inner points",
       {{"XDOMAIN.DISCRETIZATIONMETHOD", "OCFE2"}, {"XDOMAIN.HIGHESTORDERDERIVATIVE", "2"}},
       {{"VQ_D2DX2_SET1", "{1, 3, 5, 7}"}, {"VQ_D2DY2_SET1", "{0}"}, {"VQ_D2DZ2_SET1", "{0}"}}},
      {"domains of different sizes: every first set runs over the x nodes",
       {{"XDOMAIN.SPACINGPREFERENCE", "0.5"},
        {"YDOMAIN.SPACINGPREFERENCE", "0.25"},
        {"INTEGRALS", "idx,idy,idz,idxdy,idxdz,idydz,idxdydz"}},
       {{"VQ_DDY_SET1", "{0..2}"},     {"VQ_DDY_SET2", "{0..4}"},     {"VQ_DDY_SET3", "{0..8}"},
        {"VQ_DDZ_SET1", "{0..2}"},     {"VQ_D2DY2_SET3", "{0..8}"},   {"VQ_D2DZ2_SET2", "{0..4}"},
        {"VQ_IDY_SET1", "{0..2}"},     {"VQ_IDZ_SET1", "{0..2}"},     {"VQ_IDZ_SET2", "{0..4}"},
        {"VQ_IDZ_SET3", "{0..8}"},     {"VQ_IDYDZ_SET1", "{0..2}"},   {"VQ_IDYDZ_SET2", "{0..4}"},
        {"VQ_IDXDYDZ_SET1", "{0..2}"}, {"VQ_IDXDYDZ_SET3", "{0..8}"}}},
      {"a flat x domain: every x set that starts at 0 is {0}, whatever the orders and keywords",
       {{"XDOMAIN.SECTION(1).NODECOUNT", "0"},
        {"HIGHESTORDERXDERIVATIVE", "0"},
        {"HIGHESTORDERYDERIVATIVEUSED", "2"},
        {"HIGHESTORDERZDERIVATIVEUSED", "2"},
        {"INTEGRALS", "idx,idy,idz,idxdy,idxdz,idydz,idxdydz"}},
       {{"VQ_VALUE_SET1", "{0}"},   {"VQ_DDX_SET1", "{0}"},     {"VQ_DDY_SET1", "{0}"},       {"VQ_DDZ_SET1", "{0}"},
        {"VQ_D2DX2_SET1", "{}"},    {"VQ_D2DY2_SET1", "{0}"},   {"VQ_D2DZ2_SET1", "{0}"},     {"VQ_IDX_SET1", "{0}"},
        {"VQ_IDY_SET1", "{0}"},     {"VQ_IDZ_SET1", "{0}"},     {"VQ_IDXDY_SET1", "{0}"},     {"VQ_IDXDZ_SET1", "{0}"},
        {"VQ_IDYDZ_SET1", "{0}"},   {"VQ_IDXDYDZ_SET1", "{0}"}, {"VQ_IDXDYDZ_SET2", "{0..8}"}}},
      {"flat x and y domains without an integral: the x sets are {0}, the y sets too",
       {{"XDOMAIN.SECTION(1).NODECOUNT", "0"},
        {"YDOMAIN.SECTION(1).NODECOUNT", "0"},
        {"HIGHESTORDERXDERIVATIVE", "0"},
        {"HIGHESTORDERYDERIVATIVE", "0"}},
       {{"VQ_VALUE_SET2", "{0}"}, {"VQ_IDX_SET1", "{0}"}, {"VQ_IDXDY_SET2", "{0}"}, {"VQ_D2DX2_SET2", "{0}"}}},
  };
  // Each case gets a fresh fixture, so one case's user values cannot carry into the next.
  for (const Case& c : cases) {
    Distribution3DFixture f;
    Assign(f, c.settings);
    for (const auto& [set, expected] : c.sets) EXPECT_EQ(Elements(f, set), expected) << c.what << ": " << set;
  }
  // A domain of one node is no grid its sections lay: an end node of 0 over
  // eight intervals is refused, and no set is sized by it.
  Distribution3DFixture f;
  // The default grid is laid first, so the refused pass below has a previous result to leave in
  // place.
  Assign(f, {});
  try {
    // The end node is judged against the sections' eight intervals and refused with the domain and
    // property named.
    Assign(f, {{"XDOMAIN.ENDNODE", "0"}, {"INTEGRALS", "idx"}});
    ADD_FAILURE() << "an end node of 0 was taken";
  } catch (const VQ_Error& e) {
    EXPECT_STREQ(e.what(), "XDOMAIN.ENDNODE: 0 is not 8, the node intervals of all sections");
  }
  // The refused pass changes nothing. VALUE_SET1 keeps its nine nodes, and IDX_SET1 stays empty
  // even though INTEGRALS idx was set in the same pass.
  EXPECT_EQ(Elements(f, "VQ_VALUE_SET1"), "{0..8}");
  EXPECT_EQ(Elements(f, "VQ_IDX_SET1"), "{}");
}

// Each keyword switches on the x sets of the integrals it needs and no
// other; the y and z sets stay full either way.
TEST(Distribution3D, KeywordsSwitchOnTheirIntegrals) {
  const char* const arrays[] = {"IDX", "IDY", "IDZ", "IDXDY", "IDXDZ", "IDYDZ", "IDXDYDZ"};
  // Each key maps to the arrays whose first set it switches on. A double or triple integral also
  // switches on IDX, and idxdydz also switches on IDXDY. A comma-separated list switches on the
  // union of its members.
  const std::map<std::string, std::set<std::string>> cases = {
      {"None", {}},
      {"idx", {"IDX"}},
      {"idy", {"IDY"}},
      {"idz", {"IDZ"}},
      {"idxdy", {"IDX", "IDXDY"}},
      {"idxdz", {"IDX", "IDXDZ"}},
      {"idydz", {"IDY", "IDYDZ"}},
      {"idxdydz", {"IDX", "IDXDY", "IDXDYDZ"}},
      {"idy,idxdz", {"IDX", "IDY", "IDXDZ"}},
      {"idxdy,idydz", {"IDX", "IDY", "IDXDY", "IDYDZ"}},
  };
  for (const auto& [integrals, on] : cases) {
    Distribution3DFixture f;
    // An x spacing of 0.25 gives x the nodes 0..4 and leaves y and z at 0..8. This lets a
    // switched-on first set be told apart from the full second and third sets.
    Assign(f, {{"XDOMAIN.SPACINGPREFERENCE", "0.25"}, {"INTEGRALS", integrals}});
    // Each const char* is copied into a std::string, so the prefix below can be built with
    // operator+.
    for (const std::string array : arrays) {
      const std::string prefix = "VQ_" + array + "_SET";
      EXPECT_EQ(Elements(f, prefix + "1"), on.count(array) ? "{0..4}" : "{}") << integrals << ": " << array;
      EXPECT_EQ(Elements(f, prefix + "2"), "{0..8}") << integrals << ": " << array;
      EXPECT_EQ(Elements(f, prefix + "3"), "{0..8}") << integrals << ": " << array;
    }
  }
}

// Each order defaults from its own domain unless the user gave one. Each order in use defaults
// from the matching order. A user's value is kept even where it is higher than the domain's.
TEST(Distribution3D, DefaultsComeFromEachDomainAndYieldToUserValues) {
  Distribution3DFixture f;
  Assign(f, {{"YDOMAIN.HIGHESTORDERDERIVATIVE", "2"},
             {"HIGHESTORDERZDERIVATIVE", "0"},
             {"HIGHESTORDERXDERIVATIVEUSED", "2"},
             {"INTEGRALS", "idz"}});
  // X is left to its domain, which has the first-order default of 1.
  EXPECT_EQ(f.d.HIGHESTORDERXDERIVATIVE.v(), 1);
  EXPECT_EQ(f.d.HIGHESTORDERYDERIVATIVE.v(), 2);
  EXPECT_EQ(f.d.HIGHESTORDERZDERIVATIVE.v(), 0);
  EXPECT_EQ(f.d.HIGHESTORDERXDERIVATIVEUSED.v(), 2);
  EXPECT_EQ(f.d.HIGHESTORDERYDERIVATIVEUSED.v(), 2);
  // The z order in use follows the distribution's own z order, which the user set to 0, and not
  // the domain's 1.
  EXPECT_EQ(f.d.HIGHESTORDERZDERIVATIVEUSED.v(), 0);
  // INTEGRALS is a set of strings, so FormatValue quotes each member.
  EXPECT_EQ(Elements(f, "INTEGRALS"), "{\"idz\"}");

  Distribution3DFixture plain;
  Assign(plain, {});
  EXPECT_EQ(plain.d.HIGHESTORDERZDERIVATIVE.v(), 1);
  EXPECT_EQ(plain.d.HIGHESTORDERZDERIVATIVEUSED.v(), 1);
  // With nothing given, INTEGRALS holds the single keyword None, and every first integral set
  // stays empty.
  EXPECT_EQ(Elements(plain, "INTEGRALS"), "{\"None\"}");
}

// A copy carries the members' values, the last ones declared included, and
// the source's bookkeeping.
TEST(Distribution3D, AssignmentCopiesMembersAndBookkeeping) {
  Distribution3DFixture f;
  Assign(f, {{"HIGHESTORDERZDERIVATIVEUSED", "2"}, {"INTEGRALS", "idxdydz"}, {"USERNOTES", "copied"}});
  // The bookkeeping fields are written directly after the assignments, so only the copy can
  // account for them matching in the target.
  f.d.m_GroupBase = 100;
  f.d.m_OwnEqnCount = 7;
  f.d.m_OwnNonZeroCount = 21;
  VQ_DISTRIBUTION3D copy;
  // The target was default-constructed and never assigned, so every value checked below can only
  // have come through operator=.
  copy = f.d;
  EXPECT_EQ(copy.HIGHESTORDERZDERIVATIVEUSED.v(), 2);
  EXPECT_STREQ(copy.USERNOTES.v(), "copied");
  EXPECT_EQ(vq_rt::FormatValue((*copy.INTEGRALS).v()), "{\"idxdydz\"}");
  // IDXDYDZ_SET1 is full only because idxdydz was given, so this checks a derived set, not just a
  // default.
  EXPECT_EQ(vq_rt::FormatValue(copy.VQ_IDXDYDZ_SET1.v()), "{0..8}");
  EXPECT_EQ(vq_rt::FormatValue(copy.VQ_IDXDYDZ_SET3.v()), "{0..8}");
  // The copy refers to the same z domain object as the source, not to a copy of it.
  EXPECT_EQ(&*copy.ZDOMAIN, &f.Domain(2));
  EXPECT_EQ(copy.m_GroupBase, 100);
  EXPECT_EQ(copy.m_OwnEqnCount, 7);
  EXPECT_EQ(copy.m_OwnNonZeroCount, 21);
}

// A recorded assignment call without its value: "Assign NAME b=0 a=1 ordinal=41".
std::string Shape(const std::string& line) {
  // The name starts after the first space and ends at the next space. Everything from " b=" onward
  // is kept, so the value between them is dropped. A line without " b=" makes substr start at
  // npos, which throws std::out_of_range.
  const size_t name = line.find(' ') + 1;
  return line.substr(0, line.find(' ', name)) + line.substr(line.find(" b="));
}

// One call hands every set over twice, pass 0 from the values held on entry
// and pass 1 after the seven defaults, each with its ordinal.
TEST(Distribution3D, AssignmentCallsInOrder) {
  Distribution3DFixture f;
  vq_rt::Driver driver(f.d);
  driver.SetDims();
  // The returned strings are discarded. The events are read again below through the recorder,
  // because the filter needs each event's kind and subject address.
  Recorded([&] { driver.ExecuteAssignments(); });
  // The distribution's own calls: its sets handed over, its members assigned.
  const auto* begin = reinterpret_cast<const char*>(&f.d);
  // Handovers record the container base as their subject. The static_cast gives that exact
  // address, which can differ from &f.d.
  const void* self = static_cast<VQ_Container*>(&f.d);
  std::vector<std::string> calls;
  for (const vq_rt::Event& e : vq_rt::Recorder::Events()) {
    const auto* at = static_cast<const char*>(e.subject);
    // A subject is treated as a member when its address falls inside the distribution's own bytes.
    // This keeps assignments to the distribution's members and excludes those made inside the
    // three domains.
    const bool member = at >= begin && at < begin + sizeof(VQ_DISTRIBUTION3D);
    if ((e.kind == vq_rt::EventKind::InitialiseInternalIndexSet && e.subject == self) ||
        (e.kind == vq_rt::EventKind::Assign && member))
      calls.push_back(vq_rt::Describe(e));
  }
  std::vector<std::string> sets;
  for (const std::string& line : ExpectedRegistrations())
    if (line.find("_SET") != std::string::npos) sets.push_back(line.substr(12, line.find(' ', 12) - 12));
  ASSERT_EQ(sets.size(), 40u);
  std::vector<std::string> expected;
  auto handOver = [&](int pass) {
    for (size_t i = 0; i < sets.size(); ++i)
      expected.push_back("InitialiseInternalIndexSet " + sets[i] + " b=0 a=1 ordinal=" + std::to_string(i + 1) +
                         " pass=" + std::to_string(pass));
  };
  handOver(0);
  const char* const defaults[] = {"HIGHESTORDERXDERIVATIVE",     "HIGHESTORDERYDERIVATIVE",
                                  "HIGHESTORDERZDERIVATIVE",     "HIGHESTORDERXDERIVATIVEUSED",
                                  "HIGHESTORDERYDERIVATIVEUSED", "HIGHESTORDERZDERIVATIVEUSED",
                                  "INTEGRALS"};
  // The seven defaults take the ordinals straight after the forty sets, running from 41 to 47.
  int ordinal = 41;
  for (const char* name : defaults)
    expected.push_back(std::string("Assign DISTRIBUTION3D.") + name + " b=0 a=1 ordinal=" + std::to_string(ordinal++));
  handOver(1);
  std::vector<std::string> shapes;
  for (const std::string& call : calls) shapes.push_back(Shape(call));
  // The comparison uses the shapes, so the values handed over do not affect it. Only the order,
  // names, tags, ordinals and passes are compared.
  EXPECT_EQ(shapes, expected);
  // Forty handovers in each pass plus the seven defaults make 87 calls.
  ASSERT_EQ(calls.size(), 87u);
  // The orders in use are unset in pass 0 and defaulted from the domains by pass 1.
  EXPECT_EQ(calls[3], "InitialiseInternalIndexSet VQ_DDX_SET1 {0} b=0 a=1 ordinal=4 pass=0");
  // Index 47 + 3 is the same set in pass 1. It runs over all nine x nodes once the orders in use
  // are defaulted from the domains.
  EXPECT_EQ(calls[47 + 3], "InitialiseInternalIndexSet VQ_DDX_SET1 {0..8} b=0 a=1 ordinal=4 pass=1");
  // Index 45 is the sixth default, 40 + 5. Its value of 1 comes from the z domain's first-order
  // default.
  EXPECT_EQ(calls[45], "Assign DISTRIBUTION3D.HIGHESTORDERZDERIVATIVEUSED 1 b=0 a=1 ordinal=46");
  EXPECT_EQ(calls[46], "Assign DISTRIBUTION3D.INTEGRALS {\"None\"} b=0 a=1 ordinal=47");
}

}  // namespace
