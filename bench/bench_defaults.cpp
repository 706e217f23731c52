// Withdrawing a derived level's default from N members. The base gives each
// P(k), k in 1..N, the default 1, its derived level gives 2 while GIVE is 1;
// the run after GIVE goes to 0 drops every one of those defaults, and its
// time per member should not grow with N. Beside it the floor: the run after
// that, which drops nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "vq_assignments.h"
#include "vq_driver.h"
#include "vq_inspect.h"
#include "vq_module_frame.h"

namespace {

class VQ_PBASE : public VQ_GeneratedLevel<VQ_PBASE, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model PBASE\tV8.4"; }
  explicit VQ_PBASE(bool construct = true) {
    if (construct) Construct();
  }
  void Construct() {
    VQ_GENERICMODEL::Construct();
    Register(N, "N");
    Register(PS, "PS");
    Register(P, "P");
  }
  void BindArrays() { P.SetDim(PS); }
  void AssignIndexSets(int a, int b, int pass) {
    brantel::AssignmentStatements(*this, a, b).IndexSet(PS, VQ_IntSetValue(1, N.v()), 1, pass);
  }
  void AssignDefaults(int a, int b) {
    const brantel::AssignmentStatements put(*this, a, b);
    for (int k = 1; k <= N.v(); ++k) put.Assign(P(k), 1.0, 2);
  }
  VQ_INTEGERPARAMETER N;
  VQ_INTEGERSET PS;
  VQ_ARRAY_I<VQ_REALPARAMETER, VQ_REALPARAMETER> P;
};

class VQ_PGIVE : public VQ_GeneratedLevel<VQ_PGIVE, VQ_PBASE> {
 public:
  static const char* VQ_ContainerId() { return "Model PGIVE\tV8.4"; }
  explicit VQ_PGIVE(bool construct = true) {
    if (!construct) return;
    VQ_PBASE::Construct();
    Register(GIVE, "GIVE");
  }
  void AssignDefaults(int a, int b) {
    if (GIVE.v() == 0) return;
    const brantel::AssignmentStatements put(*this, a, b);
    for (int k = 1; k <= N.v(); ++k) put.Assign(P(k), 2.0, 1);
  }
  VQ_INTEGERPARAMETER GIVE;
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WithdrawDefault(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  double floor = 0.0;
  for (auto _ : state) {
    VQ_ModelType* root = VQ_MakeTopLevel<VQ_PGIVE>();
    vq_rt::SetUserValueAtPath(*root, "N", std::to_string(members));
    vq_rt::SetUserValueAtPath(*root, "GIVE", "1");
    vq_rt::Driver driver(*root);
    driver.Run();
    vq_rt::SetUserValueAtPath(*root, "GIVE", "0");
    auto start = std::chrono::steady_clock::now();
    driver.Run();
    state.SetIterationTime(Seconds(start));
    start = std::chrono::steady_clock::now();
    driver.Run();
    floor = Seconds(start);
    root->Release();
  }
  state.counters["floor_s"] = floor;
  state.SetItemsProcessed(state.iterations() * members);
}

}  // namespace

BENCHMARK(WithdrawDefault)->Arg(20000)->Arg(40000)->Arg(80000)->Arg(160000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
