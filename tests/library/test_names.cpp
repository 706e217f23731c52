// Names of any depth: a chain of instances, each held by the reference of
// the one before, is named, listed, driven and freed with no stack as deep
// as the chain and in time that grows with it, not with its square.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/link_chain.h"
#include "vq_driver.h"
#include "vq_inspect.h"
#include "vq_render.h"

namespace {

// Deeper than a stack holds frames of a recursive walk of the chain.
constexpr int kLinks = 30000;

// The path of link `k`'s X from the first link: NEXT k times, then X.
std::string PathOfX(int k) {
  std::string path;
  for (int n = 0; n < k; ++n) path += "NEXT.";
  return path + "X";
}

// Linked from the head or from the tail; open, or closed into a ring.
class Chains : public testing::TestWithParam<std::tuple<bool, bool>> {};

// Open, or closed into a ring by the last link's reference to the first:
// the first is then not named after it, as its name would go round. Linked
// from either end: each link is named after the reference that links it,
// whatever was linked above it.
TEST_P(Chains, AreNamedDrivenAndFreedAtAnyDepth) {
  const auto [fromHead, ring] = GetParam();
  const long long baseline = vq_rt::GetHeapStats().liveBlocks;
  {
    // The test holds the first; each other link is held by the one before.
    const std::vector<VQ_LINK*> links = NewLinks(kLinks);
    LinkChain(links, fromHead);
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

INSTANTIATE_TEST_SUITE_P(, Chains, testing::Combine(testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                           return std::string(std::get<0>(info.param) ? "FromHead" : "FromTail") +
                                  (std::get<1>(info.param) ? "Ring" : "Open");
                         });

// How the names of a chain linked from its head change below its second
// link, and where those of the links below end then.
struct NamesBelow {
  const char* name;
  VQ_LINK& (*change)(const std::vector<VQ_LINK*>& links, VQ_LINK& other);
  std::string lastX;  // the last link's X, named then
};
void PrintTo(const NamesBelow& c, std::ostream* out) { *out << c.name; }

const NamesBelow kNamesBelow[] = {
    {"Cut",
     [](const std::vector<VQ_LINK*>& links, VQ_LINK&) -> VQ_LINK& {
       links[1]->NEXT.Link(nullptr);
       return *links[2];
     },
     PathOfX(3)},
    {"NamedAfterAnother",
     [](const std::vector<VQ_LINK*>& links, VQ_LINK& other) -> VQ_LINK& {
       links[2]->NameAfter(&other.NEXT);
       return other;
     },
     PathOfX(4)},
};

class ChainNames : public testing::TestWithParam<NamesBelow> {};

// The chain is closed from its last link onto where its names end now: that
// instance is not named after the last link, as its names would go round.
// What was found of the names before they changed counts no more.
TEST_P(ChainNames, ClosedOntoWhereTheirNamesEndNowDoNotGoRound) {
  const NamesBelow& c = GetParam();
  const long long baseline = vq_rt::GetHeapStats().liveBlocks;
  {
    const std::vector<VQ_LINK*> links = NewLinks(6);
    for (size_t k = 1; k < links.size(); ++k) links[k]->AddRef();  // the test's, whatever changes
    VQ_LINK* other = vq_rt::New<VQ_LINK>(true);
    other->AddRef();
    LinkChain(links, true);
    EXPECT_EQ(links[5]->X.DisplayName(), PathOfX(5));
    VQ_LINK& end = c.change(links, *other);
    links[5]->NEXT.Link(&end);
    EXPECT_EQ(end.NamedAfter(), nullptr);
    EXPECT_EQ(end.X.DisplayName(), "LINK.X");
    EXPECT_EQ(links[5]->X.DisplayName(), c.lastX);
    EXPECT_EQ(links[1]->X.DisplayName(), PathOfX(1));
    links[5]->NEXT.Link(nullptr);
    links[2]->NameAfter(nullptr);  // after no reference that goes before it
    for (VQ_LINK* link : links) link->Release();
    other->Release();
  }
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, baseline);
}

INSTANTIATE_TEST_SUITE_P(, ChainNames, testing::ValuesIn(kNamesBelow),
                         [](const testing::TestParamInfo<NamesBelow>& info) { return std::string(info.param.name); });

}  // namespace
