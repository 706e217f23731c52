// Array elements with holders besides their array: a reference, the global
// structures, a multiport that keeps a disconnected name's port. Whatever
// happens to the element or its holder, and whichever is registered first,
// a run and a holder meet a living object or a refusal, never freed memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "vq_driver.h"
#include "vq_inspect.h"
#include "vq_instances.h"
#include "vq_memory.h"

namespace {

template <class T>
class ArrayOf : public VQ_BASE_I {
 public:
  VQ_Type* NewElement() override { return vq_rt::New<T>(true); }
  T& operator()(int index) { return static_cast<T&>(*Find(index)); }
};

// A type of one's own: arrays of ports, models and structures over one set,
// a multiport, a domain by reference, and the test's reference REF,
// registered before all of them or after.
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
    Register(XDOMAIN, "XDOMAIN");
    Register(INLETS, "INLETS");
    if (REF != nullptr && !referenceFirst) Register(*REF, "REF");
    P.SetDim(NUMBERS);
    M.SetDim(NUMBERS);
    G.SetDim(NUMBERS);
  }
  VQ_INTEGERSET NUMBERS;
  ArrayOf<VQ_CONTROLPORT> P;
  ArrayOf<VQ_GENERICMODEL> M;
  ArrayOf<VQ_GENERICSTRUCTURE> G;
  VQ_External<VQ_DOMAIN> XDOMAIN;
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

void Link(VQ_HOLDER& holder, VQ_ModelType& element) { holder.REF->Link(&element); }
void Unlink(VQ_HOLDER& holder) { holder.REF->Link(nullptr); }
void KeepOne(VQ_HOLDER& holder) { Set(holder, "NUMBERS", "1"); }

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
     [](VQ_HOLDER& holder) { return Reaching([&] { return &Referred<VQ_SECTIONDATAMODEL>(holder); }); },
     "HOLDER.REF refers to XDOMAIN.SECTION(3), which is no longer part of the model: it lies outside "
     "XDOMAIN.VQ_SECTION_SET1 = {1}"},
    {"ReferenceToAPortInAnArray", NewReference<VQ_CONTROLPORT>, Third<VQ_CONTROLPORT, &VQ_HOLDER::P>, Link, Unlink,
     KeepOne, [](VQ_HOLDER& holder) { return Reaching([&] { return &Referred<VQ_CONTROLPORT>(holder); }); },
     "HOLDER.REF refers to HOLDER.P(3), which is no longer part of the model: it lies outside HOLDER.NUMBERS = {1}"},
    {"ReferenceToAModelInAnArray", NewReference<VQ_GENERICMODEL>, Third<VQ_GENERICMODEL, &VQ_HOLDER::M>, Link, Unlink,
     KeepOne, [](VQ_HOLDER& holder) { return Reaching([&] { return &Referred<VQ_GENERICMODEL>(holder); }); },
     "HOLDER.REF refers to HOLDER.M(3), which is no longer part of the model: it lies outside HOLDER.NUMBERS = {1}"},
    {"GlobalStructure", nullptr, Third<VQ_GENERICSTRUCTURE, &VQ_HOLDER::G>,
     [](VQ_HOLDER&, VQ_ModelType& element) { VQ_GlobalStructureRefBase::AddGlobalStructure(kHeld, &element); },
     [](VQ_HOLDER&) { VQ_GlobalStructureRefBase::RemoveGlobalStructure(kHeld); }, KeepOne,
     [](VQ_HOLDER&) {
       return Reaching([] { return static_cast<VQ_Containable*>(VQ_GlobalStructureRefBase::FindGlobalStructure(kHeld)); });
     },
     ""},
    {"PortOfADisconnectedName", nullptr,
     [](VQ_HOLDER& holder) -> VQ_ModelType& {
       holder.INLETS.Connect("b", 0);
       return *holder.INLETS.Connect("a", 0);
     },
     [](VQ_HOLDER&, VQ_ModelType&) {}, nullptr, [](VQ_HOLDER& holder) { holder.INLETS.Disconnect("a"); },
     [](VQ_HOLDER& holder) { return Reaching([&] { return static_cast<VQ_Containable*>(holder.INLETS.Connect("a", 0)); }); },
     ""},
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
      const Reached reached = h.reach(holder);
      EXPECT_EQ(reached.refusal, h.refusal);
      if (*h.refusal == '\0') {
        EXPECT_EQ(reached.object, &element);
      } else {
        ASSERT_NE(holder.REF, nullptr);
        EXPECT_EQ(holder.REF->LinkedIfAny(), &element);  // still held, and living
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

}  // namespace
