// Names of any depth: a chain of instances, each held by the reference of
// the one before, is named, listed, driven and freed with no stack as deep
// as the chain and in time that grows with it, not with its square.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/difference_equation.h"
#include "vq_driver.h"
#include "vq_inspect.h"
#include "vq_instances.h"
#include "vq_memory.h"
#include "vq_render.h"

namespace {

// X = NEXT.X where NEXT holds an instance, X = 1 where it does not: a model
// of its own per link, and no other.
class VQ_LINK : public VQ_GeneratedLevel<VQ_LINK, VQ_ModelTypeEx2> {
 public:
  static const char* VQ_ContainerId() { return "Model LINK\tV8.4"; }
  explicit VQ_LINK(bool construct = true) {
    if (!construct) return;
    Register(X, "X");
    Register(NEXT, "NEXT");
  }
  DifferenceEquation Equation() {
    VQ_LINK* next = static_cast<VQ_LINK*>(NEXT.LinkedIfAny());
    return {X, next != nullptr ? &next->X : nullptr, 1};
  }
  int CountOwnEquations(int& count) { return Equation().Count(*this, m_GroupBase + 1, count); }
  void EmitOwnEquations(int& counter, int*& p, int*& q) { Equation().Emit(*this, *this, m_GroupBase + 1, counter, p, q); }
  VQ_REALVARIABLE X;
  VQ_External<VQ_LINK> NEXT;
};

// Deeper than a stack holds frames of a recursive walk of the chain.
constexpr int kLinks = 30000;

// The path of link `k`'s X from the first link: NEXT k times, then X.
std::string PathOfX(int k) {
  std::string path;
  for (int n = 0; n < k; ++n) path += "NEXT.";
  return path + "X";
}

class Chains : public testing::TestWithParam<bool> {};

// Open, or closed into a ring by the last link's reference to the first:
// the first is then not named after it, as its name would go round.
TEST_P(Chains, AreNamedDrivenAndFreedAtAnyDepth) {
  const bool ring = GetParam();
  const long long baseline = vq_rt::GetHeapStats().liveBlocks;
  {
    std::vector<VQ_LINK*> links;
    for (int k = 0; k < kLinks; ++k) links.push_back(vq_rt::New<VQ_LINK>(true));
    links[0]->AddRef();  // the test's; each other link is held by the one before
    for (int k = kLinks - 1; k > 0; --k) links[k - 1]->NEXT.Link(links[k]);
    VQ_LINK& first = *links[0];
    VQ_LINK& last = *links[kLinks - 1];
    if (ring) last.NEXT.Link(&first);

    const int middle = kLinks / 2;
    EXPECT_EQ(first.X.DisplayName(), "LINK.X");
    for (int k : {1, middle, kLinks - 1}) EXPECT_EQ(links[k]->X.DisplayName(), PathOfX(k)) << "link " << k;

    vq_rt::Driver driver(first);
    driver.Run();
    // Each link after the one it refers to: the last first.
    ASSERT_EQ(driver.Models().size(), static_cast<size_t>(kLinks));
    for (int k = 0; k < kLinks; ++k) ASSERT_EQ(driver.Models()[kLinks - 1 - k], links[k]) << "link " << k;
    EXPECT_EQ(driver.EquationCount(), kLinks);

    const vq_rt::PathNamer namer(first);
    const auto name = [&](const VQ_VarParam& v) { return namer.Path(v); };
    for (int k : {0, middle, kLinks - 1}) {
      const vq_rt::ContainerState& state = links[k]->State();
      ASSERT_EQ(state.emitted.size(), 1u) << "link " << k;
      const vq_rt::EmittedEquation e = state.emitted[0];
      const std::string right = k + 1 < kLinks ? PathOfX(k + 1) : ring ? "X" : "1";
      EXPECT_EQ(vq_rt::Render(state.stream, e.firstToken, state.StreamLength(e), name), "- " + PathOfX(k) + " " + right)
          << "link " << k;
    }
    if (ring) last.NEXT.Link(nullptr);  // so that the first goes with the test's hold
    first.Release();
  }
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, baseline);
}

INSTANTIATE_TEST_SUITE_P(, Chains, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Ring" : "Open"; });

}  // namespace
