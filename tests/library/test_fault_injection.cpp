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

#include "vq_driver.h"
#include "vq_error.h"
#include "vq_render.h"
#include "vq_format.h"
#include "vq_inspect.h"
#include "vq_instances.h"
#include "vq_links.h"
#include "vq_memory.h"
#include "vq_recorder.h"
#include "support/exhaustible_new.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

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
};

// A model as a runtime holds it: the root and a domain linked to each of its
// references, released at the end.
class Model {
 public:
  explicit Model(const Scenario& scenario) : m_Scenario(scenario) {}
  ~Model() {
    if (m_Root) m_Root->Release();
  }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Builds what is not built yet, gives every user value and drives it;
  // what was done before is kept, as a runtime keeps an instance.
  std::vector<std::string> BuildSetAndDrive() {
    if (m_Root == nullptr) m_Root = m_Scenario.factory();
    if (m_Root == nullptr) vq_rt::Raise("%s: the factory made no instance", m_Scenario.type);
    for (int i = 0; i < m_Root->PropertyCount(); ++i) {
      auto* reference = dynamic_cast<VQ_ExternalBase*>(m_Root->PropertyAt(i));
      if (reference == nullptr || reference->LinkedIfAny() != nullptr) continue;
      VQ_ModelType* domain = DOMAINFactory();
      if (domain == nullptr) vq_rt::Raise("%s: no domain was made", reference->DisplayName().c_str());
      reference->Link(domain);
      domain->Release();
    }
    for (const auto& [path, value] : m_Scenario.settings)
      vq_rt::SetUserValueFromText(vq_rt::ResolvePath(*m_Root, path), path, value);
    vq_rt::KeepCountedEquations keep;  // Outcome reads them
    vq_rt::Driver driver(*m_Root);
    driver.Run();
    return Outcome(driver);
  }

 private:
  // Every value the runtime holds and every equation each model counted (its
  // group and how many references; the run checked them against the
  // stream) and emitted, references by their path.
  std::vector<std::string> Outcome(const vq_rt::Driver& driver) {
    std::vector<std::string> lines;
    for (const vq_rt::ValueEntry& entry : vq_rt::CollectValues(*m_Root))
      lines.push_back(entry.path + " = " + vq_rt::FormatValue(entry.value));
    vq_rt::PathNamer namer(*m_Root);
    auto name = [&](const VQ_VarParam& v) { return namer.Path(v); };
    for (VQ_ModelType* model : driver.Models()) {
      const vq_rt::ContainerState& state = model->State();
      for (const vq_rt::CountedEquation& c : state.counted)
        lines.push_back(namer.Path(*model) + " counted group " + std::to_string(c.group) + ": " +
                        std::to_string(state.ReferenceCount(c)) + " references");
      for (const vq_rt::EmittedEquation& e : state.emitted)
        lines.push_back(namer.Path(*model) + " " + state.EquationName(e) + " [group " + std::to_string(e.group) +
                        "] " + vq_rt::Render(state.stream, e.firstToken, state.StreamLength(e), name));
    }
    lines.push_back("equations " + std::to_string(driver.EquationCount()) + ", non-zeros " +
                    std::to_string(driver.NonZeroCount()));
    return lines;
  }

  const Scenario& m_Scenario;
  VQ_ModelType* m_Root = nullptr;
};

class FaultInjection : public testing::TestWithParam<Scenario> {};

TEST_P(FaultInjection, EveryRefusedAllocationIsACleanErrorAndTheInstanceDrivesAsBefore) {
  const Scenario& scenario = GetParam();
  {
    const long long live = vq_rt::GetHeapStats().liveBlocks;
    std::vector<std::string> clean;
    long long allocations = 0;
    {
      Model model(scenario);
      const long long before = vq_rt::GetHeapStats().allocations;
      clean = model.BuildSetAndDrive();
      allocations = vq_rt::GetHeapStats().allocations - before;
      EXPECT_EQ(model.BuildSetAndDrive(), clean) << scenario.type << ": a second drive differs";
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
          Model model(scenario);
          const long long refused = vq_rt::GetHeapStats().refused;
          vq_rt::RefuseAllocations(refusal.count, k - 1);
          exhaustible_new::FailOnceTheHeapRefuses();
          std::string error;
          std::vector<std::string> outcome;
          bool exhausted = false;
          try {
            outcome = model.BuildSetAndDrive();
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
          EXPECT_EQ(model.BuildSetAndDrive(), clean) << "after: " << (exhausted ? "out of memory" : error);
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

INSTANTIATE_TEST_SUITE_P(EveryDistributionAndTheDomain, FaultInjection, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.type); });

}  // namespace
