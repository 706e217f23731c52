// Linking a chain of references: instances 1 to n, the reference of each
// linked to the next, from the first link on (the head) and from the last
// (the tail). Each link names the instance it links after the reference,
// and no link may walk the names above it: both orders grow with the chain,
// not with its square. Compare the medians of the two at each size. So
// does the head with an unrelated link and unlink between each two links:
// a name taken back elsewhere changes nothing the chain's names go through.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/link_chain.h"

namespace {

// Times the links alone: the instances are made before and freed after.
void LinkChainFrom(benchmark::State& state, bool fromHead, bool unrelated = false) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<VQ_LINK*> links = NewLinks(n);
    const std::vector<VQ_LINK*> other = NewLinks(2);
    other[1]->AddRef();
    state.ResumeTiming();
    LinkChain(links, fromHead, unrelated ? other : std::vector<VQ_LINK*>{});
    state.PauseTiming();
    links[0]->Release();
    other[0]->Release();
    other[1]->Release();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (n - 1));
}

void LinkChainFromHead(benchmark::State& state) { LinkChainFrom(state, true); }
void LinkChainFromTail(benchmark::State& state) { LinkChainFrom(state, false); }
void LinkChainFromHeadUnlinkingElsewhere(benchmark::State& state) { LinkChainFrom(state, true, true); }

}  // namespace

BENCHMARK(LinkChainFromHead)->Arg(4000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(LinkChainFromTail)->Arg(4000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(LinkChainFromHeadUnlinkingElsewhere)->Arg(4000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
