// Array elements with holders besides their array: a reference, the global
// structures, a multiport that keeps a disconnected name's port. Whatever
// happens to the element or its holder, and whichever is registered first,
// a run and a holder meet a living object or a refusal, never freed memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/array_of.h"
#include "support/difference_equation.h"
#include "support/run_equations.h"
#include "vq_assignments.h"
#include "vq_driver.h"
#include "vq_inspect.h"
#include "vq_instances.h"
#include "vq_memory.h"
#include "vq_render.h"

namespace {

// An element with an equation of its own, X = 7, a reference to another
// model, and elements of its own kind over a set of its own, {1, 2}.
class VQ_ITEM : public VQ_GeneratedLevel<VQ_ITEM, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model ITEM\tV8.4"; }
  explicit VQ_ITEM(bool construct = true) {
    if (!construct) return;
    VQ_GENERICMODEL::Construct();
    Register(X, "X");
    Register(REF, "REF");
    Register(PARTS, "PARTS");
    Register(C, "C");
    C.SetDim(PARTS);
  }
  void AssignIndexSets(int a, int b, int pass) {
    brantel::AssignmentStatements put(*this, a, b);
    put.IndexSet(PARTS, VQ_IntSetValue(1, 2), 1, pass);
  }
  DifferenceEquation Equation() { return {X, nullptr, 7}; }
  int CountOwnEquations(int& count) { return Equation().Count(*this, m_GroupBase + 1, count); }
  void EmitOwnEquations(int& counter, int*& p, int*& q) { Equation().Emit(*this, *this, m_GroupBase + 1, counter, p, q); }
  VQ_REALVARIABLE X;
  VQ_External<VQ_GENERICMODEL> REF;
  VQ_INTEGERSET PARTS;
  ArrayOf<VQ_ITEM> C;
};

// A type of one's own: arrays of ports, models, structures and items over
// one set, a multiport, a domain by reference, a model by reference (R2), a
// global structure by name, and the test's reference REF, registered before
// all of them or after.
class VQ_HOLDER : public VQ_GeneratedLevel<VQ_HOLDER, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model HOLDER\tV8.4"; }
  VQ_HOLDER(VQ_ExternalBase* reference, bool referenceFirst) : REF(reference) {
    VQ_GENERICMODEL::Construct();
    if (REF != nullptr && referenceFirst) Register(*REF, "REF");
    Register(NUMBERS, "NUMBERS");
    Register(P, "P");
    Register(M, "M");
    Register(G, "G");
    Register(A, "A");
    Register(B, "B");
    Register(XDOMAIN, "XDOMAIN");
    Register(R2, "R2");
    Register(GREF, "GREF");
    Register(INLETS, "INLETS");
    if (REF != nullptr && !referenceFirst) Register(*REF, "REF");
    P.SetDim(NUMBERS);
    M.SetDim(NUMBERS);
    G.SetDim(NUMBERS);
    A.SetDim(NUMBERS);
    B.SetDim(NUMBERS);
  }
  VQ_INTEGERSET NUMBERS;
  ArrayOf<VQ_CONTROLPORT> P;
  ArrayOf<VQ_GENERICMODEL> M;
  ArrayOf<VQ_GENERICSTRUCTURE> G;
  ArrayOf<VQ_ITEM> A;
  ArrayOf<VQ_ITEM> B;
  VQ_External<VQ_DOMAIN> XDOMAIN;
  VQ_External<VQ_GENERICMODEL> R2;
  VQ_GLOBALSTRUCTUREREFNAME<VQ_GENERICSTRUCTURE> GREF;
  VQ_VQ_MICONTROLPORT INLETS;
  std::unique_ptr<VQ_ExternalBase> REF;  // destroyed first, while the rest lives
};

void Set(VQ_HOLDER& holder, const char* path, const char* value) { vq_rt::SetUserValueAtPath(holder, path, value); }

template <class T>
T& Referred(VQ_HOLDER& holder) {
  return *static_cast<VQ_External<T>&>(*holder.REF);
}

// What reaching the element through its holder gives: the object reached,
// or the refusal.
struct Reached {
  VQ_Containable* object = nullptr;
  std::string refusal;
};
template <class Reach>
Reached Reaching(Reach reach) {
  Reached reached;
  try {
    reached.object = reach();
  } catch (const VQ_Error& error) {
    reached.refusal = error.what();
  }
  return reached;
}

constexpr char kHeld[] = "HELD";  // the global structure's name

// An element, its holder, and how its set loses it.
struct Holder {
  const char* name;
  VQ_ExternalBase* (*newReference)();  // null where the holder is no reference of the test's
  VQ_ModelType& (*element)(VQ_HOLDER&);  // made, its set holding it, before the holder takes it
  void (*hold)(VQ_HOLDER&, VQ_ModelType&);
  void (*letGo)(VQ_HOLDER&);  // null where the holder does not let go
  void (*shrink)(VQ_HOLDER&);  // the element's set no longer has it
  Reached (*reach)(VQ_HOLDER&);
  // What reaching it gives once its set lost it and the model ran: the
  // refusal, or "" for the element itself.
  const char* refusal;
  // What the holder holds, which a refusal leaves held and living.
  VQ_Containable* (*holds)(VQ_HOLDER&);
};

template <class T>
VQ_ExternalBase* NewReference() {
  return new VQ_External<T>;
}

template <class T, ArrayOf<T> VQ_HOLDER::*array>
VQ_ModelType& Third(VQ_HOLDER& holder) {
  Set(holder, "NUMBERS", "1..3");
  return (holder.*array)(3);
}

// A(1), and A(3) with its own element C(2), which is the one returned: an
// element of an array inside an element.
VQ_ModelType& PartOfTheThird(VQ_HOLDER& holder) {
  Set(holder, "NUMBERS", "1..3");
  holder.A(1);
  vq_rt::Driver(holder).Run();  // lays A(3).PARTS
  return holder.A(3).C(2);
}

void Link(VQ_HOLDER& holder, VQ_ModelType& element) { holder.REF->Link(&element); }
void Unlink(VQ_HOLDER& holder) { holder.REF->Link(nullptr); }
void KeepOne(VQ_HOLDER& holder) { Set(holder, "NUMBERS", "1"); }
VQ_Containable* Linked(VQ_HOLDER& holder) { return holder.REF->LinkedIfAny(); }
template <class T>
Reached ThroughTheReference(VQ_HOLDER& holder) {
  return Reaching([&] { return &Referred<T>(holder); });
}

const Holder kHolders[] = {
    {"ReferenceToASection", NewReference<VQ_SECTIONDATAMODEL>,
     [](VQ_HOLDER& holder) -> VQ_ModelType& {
       VQ_ModelType* domain = DOMAINFactory();
       holder.XDOMAIN.Link(domain);
       domain->Release();
       Set(holder, "XDOMAIN.NUMSECTIONS", "3");
       vq_rt::Driver(holder).Run();
       return (*(*holder.XDOMAIN).SECTION)(3);
     },
     Link, Unlink, [](VQ_HOLDER& holder) { Set(holder, "XDOMAIN.NUMSECTIONS", "1"); },
     ThroughTheReference<VQ_SECTIONDATAMODEL>,
     "HOLDER.REF refers to XDOMAIN.SECTION(3), which is no longer part of the model: it left when "
     "XDOMAIN.VQ_SECTION_SET1 was {1}",
     Linked},
    {"ReferenceToAPortInAnArray", NewReference<VQ_CONTROLPORT>, Third<VQ_CONTROLPORT, &VQ_HOLDER::P>, Link, Unlink,
     KeepOne, ThroughTheReference<VQ_CONTROLPORT>,
     "HOLDER.REF refers to HOLDER.P(3), which is no longer part of the model: it left when HOLDER.NUMBERS was {1}",
     Linked},
    {"ReferenceToAModelInAnArray", NewReference<VQ_GENERICMODEL>, Third<VQ_GENERICMODEL, &VQ_HOLDER::M>, Link, Unlink,
     KeepOne, ThroughTheReference<VQ_GENERICMODEL>,
     "HOLDER.REF refers to HOLDER.M(3), which is no longer part of the model: it left when HOLDER.NUMBERS was {1}",
     Linked},
    // The element's own array goes with the element that held it.
    {"ReferenceToAPartOfAnElement", NewReference<VQ_GENERICMODEL>, PartOfTheThird, Link, Unlink, KeepOne,
     ThroughTheReference<VQ_GENERICMODEL>,
     "HOLDER.REF refers to HOLDER.A(3).C(2), which is no longer part of the model: its array is gone", Linked},
    // The element that holds it is held too, and leaves the model whole.
    {"ReferenceToAPartOfAHeldElement", NewReference<VQ_GENERICMODEL>, PartOfTheThird,
     [](VQ_HOLDER& holder, VQ_ModelType& part) {
       holder.REF->Link(&part);
       holder.R2.Link(&holder.A(3));
     },
     [](VQ_HOLDER& holder) {
       holder.REF->Link(nullptr);
       holder.R2.Link(nullptr);
     },
     KeepOne, ThroughTheReference<VQ_GENERICMODEL>,
     "HOLDER.REF refers to HOLDER.A(3).C(2), which is no longer part of the model: it left when HOLDER.NUMBERS was "
     "{1}",
     Linked},
    {"GlobalStructure", nullptr, Third<VQ_GENERICSTRUCTURE, &VQ_HOLDER::G>,
     [](VQ_HOLDER&, VQ_ModelType& element) { VQ_GlobalStructureRefBase::AddGlobalStructure(kHeld, &element); },
     [](VQ_HOLDER&) { VQ_GlobalStructureRefBase::RemoveGlobalStructure(kHeld); }, KeepOne,
     [](VQ_HOLDER&) {
       return Reaching([] { return static_cast<VQ_Containable*>(VQ_GlobalStructureRefBase::FindGlobalStructure(kHeld)); });
     },
     "", nullptr},
    // A reference by name reads the entry as a reference reads its link.
    {"GlobalStructureByName", nullptr, Third<VQ_GENERICSTRUCTURE, &VQ_HOLDER::G>,
     [](VQ_HOLDER& holder, VQ_ModelType& element) {
       VQ_GlobalStructureRefBase::AddGlobalStructure(kHeld, &element);
       Set(holder, "GREF", kHeld);
     },
     [](VQ_HOLDER&) { VQ_GlobalStructureRefBase::RemoveGlobalStructure(kHeld); }, KeepOne,
     [](VQ_HOLDER& holder) { return Reaching([&] { return static_cast<VQ_Containable*>(holder.GREF.Dereference()); }); },
     "HOLDER.GREF refers to HOLDER.G(3), which is no longer part of the model: it left when HOLDER.NUMBERS was {1}",
     [](VQ_HOLDER&) { return static_cast<VQ_Containable*>(VQ_GlobalStructureRefBase::FindGlobalStructure(kHeld)); }},
    {"PortOfADisconnectedName", nullptr,
     [](VQ_HOLDER& holder) -> VQ_ModelType& {
       holder.INLETS.Connect("b", 0);
       return *holder.INLETS.Connect("a", 0);
     },
     [](VQ_HOLDER&, VQ_ModelType&) {}, nullptr, [](VQ_HOLDER& holder) { holder.INLETS.Disconnect("a"); },
     [](VQ_HOLDER& holder) { return Reaching([&] { return static_cast<VQ_Containable*>(holder.INLETS.Connect("a", 0)); }); },
     "", nullptr},
};

enum class Event { SetShrinks, HolderLetsGo, ReferenceDestroyed };

struct Case {
  const Holder* holder;
  Event event;
  bool referenceFirst;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Holder& holder : kHolders)
    for (Event event : {Event::SetShrinks, Event::HolderLetsGo, Event::ReferenceDestroyed}) {
      if (event == Event::HolderLetsGo && holder.letGo == nullptr) continue;
      if (event == Event::ReferenceDestroyed && holder.newReference == nullptr) continue;
      for (bool first : {true, false}) {
        if (!first && holder.newReference == nullptr) continue;  // no reference to register
        cases.push_back({&holder, event, first});
      }
    }
  return cases;
}

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.holder->name << ", event " << static_cast<int>(c.event) << (c.referenceFirst ? ", reference first" : "");
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  static const char* const kEvents[] = {"SetShrinks", "HolderLetsGo", "ReferenceDestroyed"};
  const Case& c = info.param;
  return std::string(c.holder->name) + "_" + kEvents[static_cast<int>(c.event)] +
         (c.holder->newReference == nullptr ? "" : c.referenceFirst ? "_ReferenceFirst" : "_ReferenceLast");
}

bool Drives(const vq_rt::Driver& driver, const VQ_ModelType& model) {
  return std::find(driver.Models().begin(), driver.Models().end(), &model) != driver.Models().end();
}
bool Lists(VQ_HOLDER& holder, const VQ_ModelType& model) {
  const std::vector<VQ_Containable*> reachable = vq_rt::Reachable(holder);
  return std::find(reachable.begin(), reachable.end(), &model) != reachable.end();
}

// What a holder that never held the element gives with the same settings.
std::vector<std::string> FreshEquations(const Holder& h, bool referenceFirst) {
  VQ_HOLDER fresh(nullptr, referenceFirst);
  h.element(fresh);
  h.shrink(fresh);
  vq_rt::Driver driver(fresh);
  driver.Run();
  return RunEquations(fresh, driver);
}

class Holders : public testing::TestWithParam<Case> {
 protected:
  // The global name goes with the test, whatever it left.
  ~Holders() override { VQ_GlobalStructureRefBase::RemoveGlobalStructure(kHeld); }
};

TEST_P(Holders, ARunAndTheHolderMeetALivingElementOrARefusal) {
  const Case& c = GetParam();
  const Holder& h = *c.holder;
  VQ_HOLDER holder(h.newReference ? h.newReference() : nullptr, c.referenceFirst);
  VQ_ModelType& element = h.element(holder);
  const std::string name = element.DisplayName();
  const int properties = element.PropertyCount();
  h.hold(holder, element);
  vq_rt::Driver(holder).Run();
  vq_rt::Driver driver(holder);
  switch (c.event) {
    case Event::SetShrinks: {
      h.shrink(holder);
      driver.Run();
      EXPECT_FALSE(Drives(driver, element));
      EXPECT_FALSE(Lists(holder, element));
      // Nothing of what left is driven: the equations are a fresh model's.
      EXPECT_EQ(RunEquations(holder, driver), FreshEquations(h, c.referenceFirst));
      const Reached reached = h.reach(holder);
      EXPECT_EQ(reached.refusal, h.refusal);
      if (*h.refusal == '\0') {
        EXPECT_EQ(reached.object, &element);
      } else {
        EXPECT_EQ(h.holds(holder), &element);  // still held, and living
      }
      EXPECT_EQ(element.PropertyCount(), properties);
      driver.Run();
      // A port served again is part of the model again; an element whose
      // set no longer has it stays out, and goes with its last holder.
      const bool servedAgain = h.letGo == nullptr;
      EXPECT_EQ(Drives(driver, element), servedAgain);
      if (h.letGo != nullptr) {
        const long long live = vq_rt::GetHeapStats().liveBlocks;
        h.letGo(holder);
        EXPECT_LT(vq_rt::GetHeapStats().liveBlocks, live);
        driver.Run();
      }
      break;
    }
    case Event::HolderLetsGo:
    case Event::ReferenceDestroyed:
      if (c.event == Event::HolderLetsGo) h.letGo(holder);
      else holder.REF.reset();
      driver.Run();
      // The array still holds it: still part of the model.
      EXPECT_TRUE(Drives(driver, element));
      EXPECT_TRUE(Lists(holder, element));
      EXPECT_EQ(element.DisplayName(), name);
      EXPECT_EQ(element.PropertyCount(), properties);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(, Holders, testing::ValuesIn(Cases()), CaseName);

// An array that goes (with the domain its holder let go of) leaves a held
// element behind it: living, no part of the model, refused to the reference.
TEST(ElementHolders, AnElementOutlivesItsArrayWhileHeld) {
  VQ_HOLDER holder(NewReference<VQ_SECTIONDATAMODEL>(), true);
  VQ_ModelType& section = kHolders[0].element(holder);
  holder.REF->Link(&section);
  holder.XDOMAIN.Link(nullptr);
  vq_rt::Driver driver(holder);
  driver.Run();
  EXPECT_FALSE(Drives(driver, section));
  EXPECT_EQ(kHolders[0].reach(holder).refusal,
            "HOLDER.REF refers to DOMAIN.SECTION(3), which is no longer part of the model: its array is gone");
  EXPECT_EQ(section.DisplayName(), "REF");  // named after the reference that holds it
  const long long live = vq_rt::GetHeapStats().liveBlocks;
  holder.REF->Link(nullptr);
  EXPECT_LT(vq_rt::GetHeapStats().liveBlocks, live);
}

// A domain with three sections, linked to the holder's XDOMAIN.
VQ_DOMAIN& DomainOfThreeSections(VQ_HOLDER& holder) {
  kHolders[0].element(holder);
  return *holder.XDOMAIN;
}

// A reference to a member of another instance keeps the member's owner
// alive, or is refused once that owner left the model; never does it reach
// an owner that is gone.
struct MemberCase {
  const char* name;
  VQ_INTEGERPARAMETER& (*member)(VQ_DOMAIN&);
  void (*ownerGoes)(VQ_HOLDER&);
  // Reading through the reference then: the refusal, or "" for the member.
  const char* refusal;
};

const MemberCase kMemberCases[] = {
    {"ADomainsMemberAfterTheDomainsHolderLetGo", [](VQ_DOMAIN& domain) -> VQ_INTEGERPARAMETER& { return domain.NUMSECTIONS; },
     [](VQ_HOLDER& holder) { holder.XDOMAIN.Link(nullptr); }, ""},
    {"ASectionsMemberOnceTheSectionLeft",
     [](VQ_DOMAIN& domain) -> VQ_INTEGERPARAMETER& { return (*domain.SECTION)(3).NODECOUNT; },
     [](VQ_HOLDER& holder) {
       Set(holder, "XDOMAIN.NUMSECTIONS", "1");
       vq_rt::Driver(holder).Run();
     },
     "HOLDER.REF refers to XDOMAIN.SECTION(3).NODECOUNT, which is no longer part of the model: it left when "
     "XDOMAIN.VQ_SECTION_SET1 was {1}"},
    {"ASectionsMemberOnceItsDomainWent",
     [](VQ_DOMAIN& domain) -> VQ_INTEGERPARAMETER& { return (*domain.SECTION)(3).NODECOUNT; },
     [](VQ_HOLDER& holder) { holder.XDOMAIN.Link(nullptr); },
     "HOLDER.REF refers to DOMAIN.SECTION(3).NODECOUNT, which is no longer part of the model: its array is gone"},
};

void PrintTo(const MemberCase& c, std::ostream* out) { *out << c.name; }

class MemberReferences : public testing::TestWithParam<MemberCase> {};

TEST_P(MemberReferences, HoldWhatOwnsTheMemberOrAreRefused) {
  const MemberCase& c = GetParam();
  const long long baseline = vq_rt::GetHeapStats().liveBlocks;
  {
    VQ_HOLDER holder(NewReference<VQ_INTEGERPARAMETER>(), true);
    VQ_INTEGERPARAMETER& member = c.member(DomainOfThreeSections(holder));
    const int value = member.v();
    holder.REF->Link(&member);
    c.ownerGoes(holder);
    vq_rt::Driver(holder).Run();
    const Reached reached = ThroughTheReference<VQ_INTEGERPARAMETER>(holder);
    EXPECT_EQ(reached.refusal, c.refusal);
    if (*c.refusal == '\0') {
      ASSERT_EQ(reached.object, &member);
      EXPECT_EQ(member.v(), value);
    }
    // The reference is the owner's last holder: letting go frees it.
    const long long live = vq_rt::GetHeapStats().liveBlocks;
    holder.REF->Link(nullptr);
    EXPECT_LT(vq_rt::GetHeapStats().liveBlocks, live);
    vq_rt::Driver(holder).Run();
  }
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, baseline);
}

INSTANTIATE_TEST_SUITE_P(, MemberReferences, testing::ValuesIn(kMemberCases),
                         [](const testing::TestParamInfo<MemberCase>& info) { return std::string(info.param.name); });

// The runtime's own reference into a domain, a section's MINNODECOUNT: the
// section outlives its domain, held by another reference directly or
// through its array, and reaches nothing of the domain; it goes with its
// holder.
using SectionArray = VQ_ARRAY_I<VQ_SECTIONDATAMODEL, VQ_SECTIONDATAMODEL>;
struct SectionHolder {
  const char* name;
  VQ_ExternalBase* (*newReference)();
  VQ_Containable& (*held)(VQ_DOMAIN&);
  const char* refusal;  // of a read through the section's MINNODECOUNT
};
const SectionHolder kSectionHolders[] = {
    {"TheSection", NewReference<VQ_SECTIONDATAMODEL>,
     [](VQ_DOMAIN& domain) -> VQ_Containable& { return (*domain.SECTION)(3); },
     "REF.MINNODECOUNT is part of DOMAIN.SECTION(3), which is no longer part of the model: its array is gone"},
    // The array lives on its own, as a member's instance that outlives it.
    {"ItsArray", NewReference<SectionArray>, [](VQ_DOMAIN& domain) -> VQ_Containable& { return *domain.SECTION; },
     "REF(3).MINNODECOUNT is not linked to an instance"},
};
void PrintTo(const SectionHolder& c, std::ostream* out) { *out << c.name; }

class SectionsOutlivingTheirDomain : public testing::TestWithParam<SectionHolder> {};

TEST_P(SectionsOutlivingTheirDomain, ReachNothingOfIt) {
  const SectionHolder& c = GetParam();
  const long long baseline = vq_rt::GetHeapStats().liveBlocks;
  {
    VQ_HOLDER holder(c.newReference(), true);
    VQ_DOMAIN& domain = DomainOfThreeSections(holder);
    VQ_SECTIONDATAMODEL& section = (*domain.SECTION)(3);
    section.MINNODECOUNT.Link(&domain.MINNODECOUNT);
    holder.REF->Link(&c.held(domain));
    holder.XDOMAIN.Link(nullptr);
    vq_rt::Driver(holder).Run();
    EXPECT_EQ(Reaching([&] { return &*section.MINNODECOUNT; }).refusal, c.refusal);
    holder.REF->Link(nullptr);
  }
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, baseline);
}

INSTANTIATE_TEST_SUITE_P(, SectionsOutlivingTheirDomain, testing::ValuesIn(kSectionHolders),
                         [](const testing::TestParamInfo<SectionHolder>& info) { return std::string(info.param.name); });

// Elements that left name one another's references: the names stop where
// they would go round, the refusal names the reference and the element, and
// what only they held goes with them.
TEST(NamingCycles, ElementsThatLeftAndHeldEachOtherAreNamedAndFreed) {
  const long long baseline = vq_rt::GetHeapStats().liveBlocks;
  {
    VQ_HOLDER holder(nullptr, true);
    Set(holder, "NUMBERS", "1..2");
    VQ_ITEM& a = holder.A(2);
    VQ_ITEM& b = holder.B(2);
    a.REF.Link(&b);
    b.REF.Link(&a);
    a.AddRef();  // the test's own hold keeps A(2) to read
    KeepOne(holder);
    vq_rt::Driver driver(holder);
    driver.Run();
    EXPECT_FALSE(Drives(driver, a));
    EXPECT_EQ(Reaching([&] { return &*a.REF; }).refusal,
              "HOLDER.A(2).REF is part of HOLDER.A(2), which is no longer part of the model: it left when "
              "HOLDER.NUMBERS was {1}");
    a.Release();
    driver.Run();
  }
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, baseline);
}

// Another instance holds an element whose reference holds that instance;
// the element's model goes.
TEST(NamingCycles, AnInstanceAndTheElementItHoldsNameEachOtherOnceTheElementsModelWent) {
  const long long baseline = vq_rt::GetHeapStats().liveBlocks;
  {
    VQ_HOLDER* holder = vq_rt::New<VQ_HOLDER>(nullptr, true);
    holder->AddRef();
    VQ_ITEM* other = vq_rt::New<VQ_ITEM>(true);
    other->AddRef();
    Set(*holder, "NUMBERS", "1..3");
    other->REF.Link(&holder->A(3));
    holder->A(3).REF.Link(other);
    holder->Release();
    EXPECT_EQ(Reaching([&] { return &*other->REF; }).refusal,
              "ITEM.REF refers to HOLDER.A(3), which is no longer part of the model: its array is gone");
    vq_rt::Driver(*other).Run();
    other->Release();
  }
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, baseline);
}

// A member's instance names an instance through its reference, then lives
// on its own once the member lets go of it: the instance it named cannot
// name it back, as the names would go round. Where the names ended before
// it left the member counts no more.
TEST(NamingCycles, AMembersInstanceThatLivesOnIsNotNamedAfterWhatItNamed) {
  const long long baseline = vq_rt::GetHeapStats().liveBlocks;
  {
    VQ_GENERICMODEL owner;
    VQ_Virtual<VQ_GENERICMODEL> member;
    member.AddProperty(&owner, "PART", nullptr, 0, false);
    VQ_ITEM* part = vq_rt::New<VQ_ITEM>(true);
    member.Link(part);
    VQ_ITEM* named = vq_rt::New<VQ_ITEM>(true);
    part->REF.Link(named);
    EXPECT_EQ(named->X.DisplayName(), "PART.REF.X");
    part->AddRef();  // the test's, so that it lives on
    member.Link(nullptr);
    named->REF.Link(part);
    EXPECT_EQ(part->NamedAfter(), nullptr);
    EXPECT_EQ(part->X.DisplayName(), "ITEM.X");
    EXPECT_EQ(named->X.DisplayName(), "REF.X");
    named->REF.Link(nullptr);
    part->Release();
  }
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, baseline);
}

// A structure registered and never removed stays held to the program's
// end: its memory is no leak then.
TEST(GlobalStructures, OneNeverRemovedIsHeldToTheEnd) {
  VQ_ModelType* structure = GENERICSTRUCTUREFactory();
  VQ_GlobalStructureRefBase::AddGlobalStructure("NEVERREMOVED", structure);
  structure->Release();
  EXPECT_EQ(VQ_GlobalStructureRefBase::FindGlobalStructure("NEVERREMOVED"), structure);
}

}  // namespace
