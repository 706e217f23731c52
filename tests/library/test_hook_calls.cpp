// What a type of one's own does in its hooks reaches the runtime as it was
// written: each equation by the name's text, whatever memory holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq_driver.h"
#include "vq_equations.h"
#include "vq_instances.h"

namespace {

// X = k for k = 0 up to kNames - 1, twice each, every equation named
// "BALANCE_k" from one string rewritten in place, then once more each from
// the last down: more names than one byte numbers.
class VQ_BALANCES : public VQ_GeneratedLevel<VQ_BALANCES, VQ_GENERICMODEL> {
 public:
  static constexpr int kNames = 300;
  static const char* VQ_ContainerId() { return "Model BALANCES\tV8.4"; }
  VQ_BALANCES() {
    VQ_GENERICMODEL::Construct();
    Register(X, "X");
  }
  static std::vector<int> Order() {
    std::vector<int> order;
    for (int k = 0; k < kNames; ++k) order.insert(order.end(), {k, k});
    for (int k = kNames - 1; k >= 0; --k) order.push_back(k);
    return order;
  }
  int CountOwnEquations(int& count) {
    for (size_t n = 0; n < Order().size(); ++n) {
      SetGroupLimits(m_GroupBase + 1);
      ++count;
      AddNonZero(X);
    }
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    VQ_ModelExtensions& stream = *this;
    std::string name;
    for (int k : Order()) {
      name = "BALANCE_" + std::to_string(k);
      AddEquation(name.c_str(), counter, m_GroupBase + 1);
      stream.AddOp(EOp_Subtract, counter - 1);
      stream.AddTerm(X, p, q, counter - 1);
      stream.AddTerm(k, counter - 1);
    }
  }
  VQ_REALVARIABLE X;
};

TEST(HookCalls, EquationsNamedFromOneReusedStringKeepTheirOwnNames) {
  VQ_BALANCES model;
  vq_rt::Driver driver(model);
  driver.Run();
  const vq_rt::ContainerState& state = model.State();
  const std::vector<int> order = VQ_BALANCES::Order();
  ASSERT_EQ(state.emitted.size(), order.size());
  size_t n = 0;
  for (const vq_rt::EmittedEquation e : state.emitted) {
    EXPECT_STREQ(state.EquationName(e), ("BALANCE_" + std::to_string(order[n])).c_str()) << "equation " << n;
    ++n;
  }
  EXPECT_EQ(state.names.size(), static_cast<size_t>(VQ_BALANCES::kNames));
}

}  // namespace
