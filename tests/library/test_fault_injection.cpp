// A refused allocation anywhere while a model is built, given its user
// values and driven is a clean error: nothing leaks, and the same instance
// then drives to exactly what a run without refusals gives. So is memory
// exhausted from some allocation on, for the runtime's own containers too,
// while the refused pass is undone.
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "vq_error.h"
#include "vq_memory.h"
#include "vq_recorder.h"
#include "support/driven_model.h"
#include "support/exhaustible_new.h"
#include "support/level_defaults.h"
#include "support/link_chain.h"

namespace {

// A holder that gives the axis it holds, registered after the distribution
// over it, its length and spacing, and the distribution its order; a
// derived domain that gives its base its length and spacing.
constexpr char kHOLD[] = "Model HOLD\tV8.4";
using VQ_HOLD = VQ_HOLDING<kHOLD, false, GiveAxisAndOrder>;
BRANTEL_DEFAULTS(AXIS, VQ_LENGTHDOMAIN, put.Assign(*d.LENGTH, 12.0, 1); put.Assign(*d.SPACINGPREFERENCE, 3.0, 2))

struct Scenario {
  const char* type;
  VQ_ModelType* (*factory)();
  Settings settings;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.type; }

// Small grids: every allocation of a run is refused in turn.
const Scenario kScenarios[] = {
    {"DOMAIN", DOMAINFactory, {{"DISCRETIZATIONMETHOD", "OCFE3"}, {"NUMSECTIONS", "2"}, {"LENGTH", "2.0"}}},
    {"DISTRIBUTION1D",
     DISTRIBUTION1DFactory,
     {{"XDOMAIN.DISCRETIZATIONMETHOD", "CFD4"}, {"HIGHESTORDERXDERIVATIVE", "2"}, {"INTEGRALS", "idx"}}},
    {"DISTRIBUTION2D",
     DISTRIBUTION2DFactory,
     {{"XDOMAIN.SPACINGPREFERENCE", "0.25"},
      {"YDOMAIN.DISCRETIZATIONMETHOD", "OCFE2"},
      {"YDOMAIN.SPACINGPREFERENCE", "0.5"},
      {"INTEGRALS", "idx,idxdy"}}},
    {"DISTRIBUTION3D",
     DISTRIBUTION3DFactory,
     {{"XDOMAIN.SPACINGPREFERENCE", "0.5"},
      {"YDOMAIN.SPACINGPREFERENCE", "0.5"},
      {"ZDOMAIN.DISCRETIZATIONMETHOD", "CFD2"},
      {"ZDOMAIN.SPACINGPREFERENCE", "0.5"},
      {"INTEGRALS", "idx,idxdydz"}}},
    {"HOLD", Make<VQ_HOLD>, {{"AX.NUMSECTIONS", "2"}}},
    {"AXIS", Make<VQ_AXIS>, {}},
};

class FaultInjection : public testing::TestWithParam<Scenario> {};

TEST_P(FaultInjection, EveryRefusedAllocationIsACleanErrorAndTheInstanceDrivesAsBefore) {
  const Scenario& scenario = GetParam();
  {
    const long long live = vq_rt::GetHeapStats().liveBlocks;
    std::vector<std::string> clean;
    long long allocations = 0;
    {
      DrivenModel model(scenario.type, scenario.factory);
      const long long before = vq_rt::GetHeapStats().allocations;
      clean = model.SetAndDrive(scenario.settings);
      allocations = vq_rt::GetHeapStats().allocations - before;
      EXPECT_EQ(model.SetAndDrive(scenario.settings), clean) << scenario.type << ": a second drive differs";
    }
    ASSERT_EQ(vq_rt::GetHeapStats().liveBlocks, live) << scenario.type << ": a clean run leaks";
    ASSERT_GT(allocations, 0) << scenario.type;

    // One allocation refused, or that one and every allocation after it,
    // the runtime's own included, until the error has reached the caller.
    struct Refusal {
      const char* what;
      int count;
    };
    for (const Refusal refusal : {Refusal{"refused", 1}, Refusal{"refused and memory exhausted from then on", INT_MAX}})
      for (long long k = 1; k <= allocations; ++k) {
        SCOPED_TRACE(std::string(scenario.type) + ", allocation " + std::to_string(k) + " of " +
                     std::to_string(allocations) + " " + refusal.what);
        {
          DrivenModel model(scenario.type, scenario.factory);
          const long long refused = vq_rt::GetHeapStats().refused;
          vq_rt::RefuseAllocations(refusal.count, k - 1);
          exhaustible_new::FailOnceTheHeapRefuses();
          std::string error;
          std::vector<std::string> outcome;
          bool exhausted = false;
          try {
            outcome = model.SetAndDrive(scenario.settings);
          } catch (const VQ_Error& e) {
            error = e.what();
          } catch (const std::bad_alloc&) {
            exhausted = true;
          }
          exhaustible_new::Disarm();
          vq_rt::RefuseAllocations(0);
          const long long refusals = vq_rt::GetHeapStats().refused - refused;
          if (refusal.count == 1) ASSERT_EQ(refusals, 1) << "the refusal was not reached";
          else ASSERT_GE(refusals, 1) << "the refusal was not reached";
          // Running out of memory is no refusal of the model's input.
          EXPECT_EQ(error, "") << "out of memory reported as a refusal";
          // A refusal the model absorbs must not change what it gives.
          if (error.empty() && !exhausted) {
            EXPECT_EQ(outcome, clean) << "no error, yet another result";
          }
          EXPECT_EQ(model.SetAndDrive(scenario.settings), clean) << "after: " << (exhausted ? "out of memory" : error);
        }
        ASSERT_EQ(vq_rt::GetHeapStats().liveBlocks, live) << "blocks leaked";
      }
  }
}

// Memory run out while a call is recorded, as the host records the passes:
// for the record itself or for an argument of the call, it reaches the
// caller as out of memory, never as an abort, and no record is kept.
TEST(RecordedCalls, MemoryRunOutWhileACallIsRecordedIsOutOfMemory) {
  struct Case {
    const char* what;
    void (*call)();
  } cases[] = {
      {"the record", [] { vq_rt::RecordCall(vq_rt::EventKind::SetDims, nullptr).Numbers(1); }},
      {"an argument", [] { vq_rt::RecordCall(vq_rt::EventKind::SetDims, nullptr).Name(std::string(64, 'x')); }},
  };
  vq_rt::Recorder::Clear();
  vq_rt::Recorder::Enable(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A full log, so that the next record must grow it.
    while (vq_rt::Recorder::Events().size() < vq_rt::Recorder::Events().capacity()) vq_rt::Recorder::Add({});
    const size_t kept = vq_rt::Recorder::Events().size();
    exhaustible_new::FailFrom(1);
    bool exhausted = false;
    try {
      c.call();
    } catch (const std::bad_alloc&) {
      exhausted = true;
    }
    exhaustible_new::Disarm();
    EXPECT_TRUE(exhausted);
    EXPECT_EQ(vq_rt::Recorder::Events().size(), kept);
  }
  vq_rt::Recorder::Enable(false);
  vq_rt::Recorder::Clear();
}

// Blocks given back while memory has run out, as objects are destroyed
// when a pass fails for want of it: a slab that regains room, or empties and
// goes back to the system, is kept track of without allocating.
TEST(HeapUnderExhaustion, BlocksGoBackWithoutAllocating) {
  constexpr std::size_t kBytes = 232;  // a size the runtime's own objects do not take
  constexpr std::size_t kSlabs = 3;
  const long long live = vq_rt::GetHeapStats().liveBlocks;
  std::vector<void*> blocks(kSlabs * (std::size_t{2} << 20) / kBytes);
  for (void*& block : blocks) {
    block = MyAllocate(kBytes);
    ASSERT_NE(block, nullptr);
  }
  exhaustible_new::FailFrom(1);
  bool exhausted = false;
  try {
    for (void* block : blocks) MyFree(block);
  } catch (const std::bad_alloc&) {
    exhausted = true;
  }
  exhaustible_new::Disarm();
  EXPECT_FALSE(exhausted) << "giving a block back allocated";
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, live);
}

// A link refused an allocation at any point, naming the instance or taking
// its entry of rare fields, leaves every count and name as it was and none of
// its memory behind; the same link then holds and names the instance. The
// first of three links links the second, in place of nothing or of the
// third.
TEST(RefusedLink, EveryRefusedAllocationLeavesTheInstancesAsTheyWere) {
  // The runtime's table of rare fields, made by the first link of the
  // program, lives as long as the program.
  {
    const std::vector<VQ_LINK*> links = NewLinks(2);
    links[0]->NEXT.Link(links[1]);
    links[0]->Release();
  }
  struct Case {
    const char* what;
    bool relink;
  };
  for (const Case c : {Case{"a first link", false}, Case{"a link in place of another", true}}) {
    const long long heapLive = vq_rt::GetHeapStats().liveBlocks;
    long long refusedPoints = 0;
    for (long long k = 1;; ++k) {
      SCOPED_TRACE(std::string(c.what) + ", allocation " + std::to_string(k) + " refused");
      const std::vector<VQ_LINK*> links = NewLinks(3);
      VQ_LINK& head = *links[0];
      if (c.relink) head.NEXT.Link(links[2]);
      unsigned long counts[3];
      for (int i = 0; i < 3; ++i) counts[i] = links[i]->RefCount();
      const VQ_Containable* const linked = head.NEXT.LinkedIfAny();
      const long long live = exhaustible_new::Live();
      const long long refusals = exhaustible_new::Refusals();
      exhaustible_new::FailIn(k);
      bool refused = false;
      try {
        head.NEXT.Link(links[1]);
      } catch (const std::bad_alloc&) {
        refused = true;
      }
      exhaustible_new::Disarm();
      const bool reached = exhaustible_new::Refusals() != refusals;
      EXPECT_EQ(refused, reached) << "a refusal the link absorbed, or an error without one";
      if (refused) {
        ++refusedPoints;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(links[i]->RefCount(), counts[i]) << "the count of link " << i;
        EXPECT_EQ(head.NEXT.LinkedIfAny(), linked);
        EXPECT_EQ(links[1]->NamedAfter(), nullptr);
        EXPECT_EQ(links[2]->NamedAfter(), c.relink ? &head.NEXT : nullptr);
        EXPECT_EQ(exhaustible_new::Live(), live) << "blocks of the link left behind";
      } else {
        // The third, let go of, is gone where it was linked.
        EXPECT_EQ(links[1]->RefCount(), 1u);
        EXPECT_EQ(links[1]->NamedAfter(), &head.NEXT);
      }
      // The head lets go of what it holds; what nothing held goes here.
      head.Release();
      for (VQ_LINK* unheld : {refused ? links[1] : nullptr, c.relink ? nullptr : links[2]})
        if (unheld != nullptr) {
          unheld->AddRef();
          unheld->Release();
        }
      ASSERT_EQ(vq_rt::GetHeapStats().liveBlocks, heapLive) << "instances leaked";
      if (!reached) break;
    }
    // Its entry of rare fields and the name in it, at least.
    EXPECT_GE(refusedPoints, 2) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDistributionAndTheDomain, FaultInjection, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.type); });

}  // namespace
