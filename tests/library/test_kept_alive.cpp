// What the runtime uses stays alive while it uses it: a member structure
// published by name or given to a reference lives while the name or the
// reference holds it, whatever happens to what owns it; a model a run has
// listed lives until the run is done with it, whatever its hooks link.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/array_of.h"
#include "support/difference_equation.h"
#include "support/run_equations.h"
#include "vq_driver.h"
#include "vq_inspect.h"
#include "vq_instances.h"
#include "vq_memory.h"
#include "vq_render.h"

namespace {

constexpr char kShared[] = "SHARED";

// A structure of its own, S, and elements of its own kind over a set.
class VQ_OWNER : public VQ_GeneratedLevel<VQ_OWNER, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model OWNER\tV8.4"; }
  explicit VQ_OWNER(bool construct = true) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    Register(S, "S");
    Register(NUMBERS, "NUMBERS");
    Register(E, "E");
    E.SetDim(NUMBERS);
  }
  VQ_GENERICSTRUCTURE S;
  VQ_INTEGERSET NUMBERS;
  ArrayOf<VQ_OWNER> E;
};

VQ_OWNER* NewOwner() {
  VQ_OWNER* owner = vq_rt::New<VQ_OWNER>(true);
  owner->AddRef();
  return owner;
}

// The third element of the owner's array, its set {1, 2, 3}.
VQ_OWNER& ThirdElement(VQ_OWNER& owner) {
  vq_rt::SetUserValueAtPath(owner, "NUMBERS", "1..3");
  return owner.E(3);
}

enum class Holder { ByName, GivenAtConstruction };
enum class Event { HolderLetsGo, OwnerReleased, ElementLeaves };

struct PublishedCase {
  const char* name;
  Holder holder;
  bool inElement;
  Event event;
  // Reading the member through its holder after the event: the refusal, or
  // "" for the member itself.
  const char* refusal;
};

// The owner of an element is its array's owner: released, it takes the
// array with it, and the element leaves.
const PublishedCase kPublishedCases[] = {
    {"ByNameTopLevelWithdrawn", Holder::ByName, false, Event::HolderLetsGo, ""},
    {"ByNameTopLevelOwnerReleased", Holder::ByName, false, Event::OwnerReleased, ""},
    {"ByNameElementWithdrawn", Holder::ByName, true, Event::HolderLetsGo, ""},
    {"ByNameElementOwnerReleased", Holder::ByName, true, Event::OwnerReleased,
     "GENERICMODEL.GREF refers to OWNER.E(3).S, which is no longer part of the model: its array is gone"},
    {"ByNameElementLeaves", Holder::ByName, true, Event::ElementLeaves,
     "GENERICMODEL.GREF refers to OWNER.E(3).S, which is no longer part of the model: it left when "
     "OWNER.NUMBERS was {1}"},
    {"GivenTopLevelLetGo", Holder::GivenAtConstruction, false, Event::HolderLetsGo, ""},
    {"GivenTopLevelOwnerReleased", Holder::GivenAtConstruction, false, Event::OwnerReleased, ""},
    {"GivenElementLetGo", Holder::GivenAtConstruction, true, Event::HolderLetsGo, ""},
    {"GivenElementOwnerReleased", Holder::GivenAtConstruction, true, Event::OwnerReleased,
     "GENERICMODEL.GREF refers to OWNER.E(3).S, which is no longer part of the model: its array is gone"},
    {"GivenElementLeaves", Holder::GivenAtConstruction, true, Event::ElementLeaves,
     "GENERICMODEL.GREF refers to OWNER.E(3).S, which is no longer part of the model: it left when "
     "OWNER.NUMBERS was {1}"},
};

void PrintTo(const PublishedCase& c, std::ostream* out) { *out << c.name; }

class PublishedMembers : public testing::TestWithParam<PublishedCase> {
 protected:
  ~PublishedMembers() override { VQ_GlobalStructureRefBase::RemoveGlobalStructure(kShared); }
};

// What reading through the reference gives: the refusal, or "" where it
// reaches `expected`.
std::string Refusal(VQ_GlobalStructureRefBase& reference, VQ_ModelType* expected) {
  try {
    EXPECT_EQ(reference.Dereference(), expected);
    return "";
  } catch (const VQ_Error& error) {
    return error.what();
  }
}

// The holder lets go: the name is withdrawn, or the reference given another
// reference's nothing.
void LetGo(Holder holder, VQ_GlobalStructureRefBase& reference) {
  if (holder == Holder::ByName) VQ_GlobalStructureRefBase::RemoveGlobalStructure(kShared);
  else reference = VQ_GlobalStructureRefBase(nullptr);
}

TEST_P(PublishedMembers, HoldWhatOwnsThem) {
  const PublishedCase& c = GetParam();
  const long long baseline = vq_rt::GetHeapStats().liveBlocks;
  {
    VQ_OWNER* owner = NewOwner();
    VQ_GENERICSTRUCTURE& member = (c.inElement ? ThirdElement(*owner) : *owner).S;
    const std::string name = member.DisplayName();
    std::unique_ptr<VQ_GlobalStructureRefBase> reference;
    if (c.holder == Holder::ByName) {
      VQ_GlobalStructureRefBase::AddGlobalStructure(kShared, &member);
      reference = std::make_unique<VQ_GLOBALSTRUCTUREREFNAME<VQ_GENERICSTRUCTURE>>();
    } else {
      reference = std::make_unique<VQ_GlobalStructureRefBase>(&member);
    }
    VQ_GENERICMODEL reader;  // goes before the reference registered in it
    reference->AddProperty(&reader, "GREF", nullptr, 0, false);
    if (c.holder == Holder::ByName) vq_rt::SetUserValueAtPath(reader, "GREF", kShared);
    switch (c.event) {
      case Event::HolderLetsGo: LetGo(c.holder, *reference); break;
      case Event::OwnerReleased:
        owner->Release();
        owner = nullptr;
        break;
      case Event::ElementLeaves:
        vq_rt::SetUserValueAtPath(*owner, "NUMBERS", "1");
        vq_rt::Driver(*owner).Run();
        break;
    }
    if (c.event != Event::HolderLetsGo) {
      EXPECT_EQ(Refusal(*reference, &member), c.refusal);
    }
    // Whole, and named as it was while part of the model.
    EXPECT_EQ(member.PropertyCount(), 2);
    if (*c.refusal == '\0') {
      EXPECT_EQ(member.DisplayName(), name);
    }
    // The holder is then the last to hold what owns the member: letting go
    // of it frees that.
    if (c.event != Event::HolderLetsGo) {
      const long long live = vq_rt::GetHeapStats().liveBlocks;
      LetGo(c.holder, *reference);
      EXPECT_LT(vq_rt::GetHeapStats().liveBlocks, live);
    }
    if (owner != nullptr) owner->Release();
  }
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, baseline);
}

INSTANTIATE_TEST_SUITE_P(, PublishedMembers, testing::ValuesIn(kPublishedCases),
                         [](const testing::TestParamInfo<PublishedCase>& info) { return std::string(info.param.name); });

// A type that publishes its own member in its assignments and withdraws it
// in its destructor: published, it is held, and its destructor runs once
// the name is withdrawn by whoever else does.
class VQ_SELFPUBLISHER : public VQ_GeneratedLevel<VQ_SELFPUBLISHER, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model SELFPUBLISHER\tV8.4"; }
  explicit VQ_SELFPUBLISHER(bool construct = true) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    Register(S, "S");
  }
  ~VQ_SELFPUBLISHER() override { VQ_GlobalStructureRefBase::RemoveGlobalStructure(kShared); }
  void AssignDefaults(int, int) { VQ_GlobalStructureRefBase::AddGlobalStructure(kShared, &S); }
  VQ_GENERICSTRUCTURE S;
};

TEST(PublishedOwnMember, ItsOwnerLivesUntilTheNameIsWithdrawn) {
  const long long baseline = vq_rt::GetHeapStats().liveBlocks;
  auto* publisher = vq_rt::New<VQ_SELFPUBLISHER>(true);
  publisher->AddRef();
  vq_rt::Driver(*publisher).Run();
  vq_rt::Driver(*publisher).Run();  // published again: held once
  publisher->Release();
  ASSERT_EQ(VQ_GlobalStructureRefBase::FindGlobalStructure(kShared), &publisher->S);
  EXPECT_EQ(publisher->S.DisplayName(), "SELFPUBLISHER.S");
  EXPECT_EQ(publisher->RefCount(), 1u);
  VQ_GlobalStructureRefBase::RemoveGlobalStructure(kShared);
  EXPECT_EQ(VQ_GlobalStructureRefBase::FindGlobalStructure(kShared), nullptr);
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, baseline);
}

// The instances of VQ_MADE ever made, by where they begin, and whether each
// still lives: a listed model, or a model in one of them, is told by its
// address alone, as it may be gone.
std::map<const char*, bool>& Made() {
  static std::map<const char*, bool> made;
  return made;
}
size_t LivingMade() {
  return static_cast<size_t>(std::count_if(Made().begin(), Made().end(), [](const auto& made) { return made.second; }));
}

// One equation, X = 7.
class VQ_MADE : public VQ_GeneratedLevel<VQ_MADE, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model MADE\tV8.4"; }
  explicit VQ_MADE(bool construct = true) {
    Made()[reinterpret_cast<const char*>(this)] = true;
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    Register(X, "X");
  }
  ~VQ_MADE() override { Made()[reinterpret_cast<const char*>(this)] = false; }
  DifferenceEquation Equation() { return {X, nullptr, 7}; }
  int CountOwnEquations(int& count) { return Equation().Count(*this, m_GroupBase + 1, count); }
  void EmitOwnEquations(int& counter, int*& p, int*& q) { Equation().Emit(*this, *this, m_GroupBase + 1, counter, p, q); }
  VQ_REALVARIABLE X;
};

bool LiesInAGoneInstance(const void* model) {
  const char* at = static_cast<const char*>(model);
  auto made = Made().upper_bound(at);
  if (made == Made().begin()) return false;
  --made;
  return at < made->first + sizeof(VQ_MADE) && !made->second;
}

enum class Pass { Assignments, Counting, Emission };

// Links its reference R to an instance of its own making in one hook of one
// pass, letting go of the instance linked before; its own equation is
// Y = 1.
class VQ_RELINKER : public VQ_GeneratedLevel<VQ_RELINKER, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model RELINKER\tV8.4"; }
  explicit VQ_RELINKER(Pass pass) : m_Pass(pass) {
    VQ_GENERICMODEL::Construct();
    Register(Y, "Y");
    Register(R, "R");
  }
  void Relink(Pass pass) {
    if (pass != m_Pass) return;
    VQ_MADE* fresh = vq_rt::New<VQ_MADE>(true);
    fresh->AddRef();
    R.Link(fresh);
    fresh->Release();
  }
  DifferenceEquation Equation() { return {Y, nullptr, 1}; }
  void AssignDefaults(int, int) { Relink(Pass::Assignments); }
  int CountOwnEquations(int& count) {
    Relink(Pass::Counting);
    return Equation().Count(*this, m_GroupBase + 1, count);
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    Relink(Pass::Emission);
    Equation().Emit(*this, *this, m_GroupBase + 1, counter, p, q);
  }
  VQ_REALVARIABLE Y;
  VQ_External<VQ_MADE> R;

 private:
  Pass m_Pass;
};

struct RelinkCase {
  const char* name;
  Pass pass;
  // The run's equations, each with its model.
  std::vector<std::string> equations;
};

// The instance relinked in the assignments is gone by the counting pass,
// which drives the new one; relinked in a later pass, the instance the run
// listed is driven to the end, under its type's name, as it no longer has
// the reference's.
const RelinkCase kRelinkCases[] = {
    {"InTheAssignments", Pass::Assignments, {"R VQ_Eqn1 [1] - R.X 7", " VQ_Eqn1 [2] - Y 1"}},
    {"InTheCountingPass", Pass::Counting, {"MADE VQ_Eqn1 [1] - MADE.X 7", " VQ_Eqn1 [2] - Y 1"}},
    {"InTheEmissionPass", Pass::Emission, {"MADE VQ_Eqn1 [1] - MADE.X 7", " VQ_Eqn1 [2] - Y 1"}},
};

void PrintTo(const RelinkCase& c, std::ostream* out) { *out << c.name; }

class RelinkingHooks : public testing::TestWithParam<RelinkCase> {};

TEST_P(RelinkingHooks, EveryModelTheRunListsLivesUntilTheRunIsDoneWithIt) {
  const RelinkCase& c = GetParam();
  const long long baseline = vq_rt::GetHeapStats().liveBlocks;
  ASSERT_EQ(LivingMade(), 0u);
  Made().clear();  // what another case's instances left, where this case's may lie
  {
    auto* root = vq_rt::New<VQ_RELINKER>(c.pass);
    root->AddRef();
    auto* first = vq_rt::New<VQ_MADE>(true);
    root->R.Link(first);  // the reference's is its only hold
    {
      vq_rt::Driver driver(*root);
      // After each pass: no model listed lies in an instance that is gone.
      const auto listedLive = [&](const char* pass) {
        for (const VQ_ModelType* model : driver.Models()) EXPECT_FALSE(LiesInAGoneInstance(model)) << pass;
      };
      for (int run = 0; run < 2; ++run) {
        driver.SetDims();
        driver.ExecuteAssignments();
        listedLive("assignments");
        driver.SetUpEquations();
        listedLive("counting");
        driver.JacPattern();
        listedLive("emission");
        EXPECT_EQ(RunEquations(*root, driver), c.equations);
      }
      EXPECT_EQ(LivingMade(), c.pass == Pass::Assignments ? 1u : 2u);
    }
    EXPECT_EQ(LivingMade(), 1u);  // the one linked
    root->Release();
  }
  EXPECT_EQ(LivingMade(), 0u);
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, baseline);
}

INSTANTIATE_TEST_SUITE_P(, RelinkingHooks, testing::ValuesIn(kRelinkCases),
                         [](const testing::TestParamInfo<RelinkCase>& info) { return std::string(info.param.name); });

}  // namespace
