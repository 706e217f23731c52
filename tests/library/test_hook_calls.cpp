// What a type of one's own does in its hooks reaches the runtime as it was
// written: each equation by the name's text, whatever memory holds it, and
// what a hook throws under the hook's own name.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "vq_assignments.h"
#include "vq_driver.h"
#include "vq_equations.h"
#include "vq_inspect.h"
#include "vq_instances.h"

// A library's own exception that gives no text at all.
struct NullWhat : std::exception {
  const char* what() const noexcept override { return nullptr; }
};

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

// Throws `thrown` from the hook named `hook`, and nothing from the others.
// U over {0} gives ElementsMadeBy its call once a value lies on U(5).
class VQ_THROWER : public VQ_GeneratedLevel<VQ_THROWER, VQ_GENERICMODEL> {
 public:
  static const char* VQ_ContainerId() { return "Model THROWER\tV8.4"; }
  VQ_THROWER(const char* hook, void (*thrown)()) : m_Hook(hook), m_Thrown(thrown) {
    VQ_GENERICMODEL::Construct();
    Register(X, "X");
    Register(S, "S");
    Register(U, "U");
  }
  void Throw(const char* hook) {
    if (std::strcmp(hook, m_Hook) == 0) m_Thrown();
  }
  void BindArrays() {
    Throw("BindArrays");
    U.SetDim(S);
  }
  void CheckAssignments(int, int) { Throw("CheckAssignments"); }
  void AssignIndexSets(int a, int b, int pass) {
    Throw("AssignIndexSets");
    brantel::AssignmentStatements(*this, a, b).IndexSet(S, VQ_IntSetValue(0, 0), 1, pass);
  }
  void AssignDefaults(int, int) { Throw("AssignDefaults"); }
  const char* ElementsMadeBy(const VQ_Matrix&, std::span<const int>) {
    Throw("ElementsMadeBy");
    return "";
  }
  int CountOwnEquations(int& count) {
    Throw("CountOwnEquations");
    SetGroupLimits(m_GroupBase + 1);
    ++count;
    AddNonZero(X);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    Throw("EmitOwnEquations");
    AddEquation("VQ_Eqn1", counter, m_GroupBase + 1);
    static_cast<VQ_ModelExtensions&>(*this).AddTerm(X, p, q, counter - 1);
  }
  VQ_REALVARIABLE X;
  VQ_INTEGERSET S;
  VQ_ARRAY_I<VQ_REALVARIABLE, VQ_REALVARIABLE> U;

 private:
  const char* m_Hook;
  void (*m_Thrown)();
};

// A throw is named by the hook the type wrote, not by the frame call that
// ran it; one whose what() gives null or "" is a throw without text, whose
// line ends at its type.
TEST(HookCalls, AThrowIsNamedByItsHook) {
  const auto runtimeError = [] { throw std::runtime_error("no table"); };
  const auto nullWhat = [] { throw NullWhat(); };
  const auto emptyWhat = [] { throw std::runtime_error(""); };
  struct Case {
    const char* hook;
    void (*thrown)();
    std::string error;
  } cases[] = {
      {"BindArrays", runtimeError, "THROWER: BindArrays threw std::runtime_error: no table"},
      {"CheckAssignments", runtimeError, "THROWER: CheckAssignments threw std::runtime_error: no table"},
      {"AssignIndexSets", runtimeError, "THROWER: AssignIndexSets threw std::runtime_error: no table"},
      {"AssignDefaults", runtimeError, "THROWER: AssignDefaults threw std::runtime_error: no table"},
      {"ElementsMadeBy", runtimeError, "THROWER: ElementsMadeBy threw std::runtime_error: no table"},
      {"CountOwnEquations", runtimeError, "THROWER: CountOwnEquations threw std::runtime_error: no table"},
      {"EmitOwnEquations", runtimeError, "THROWER: EmitOwnEquations threw std::runtime_error: no table"},
      {"CheckAssignments", nullWhat, "THROWER: CheckAssignments threw NullWhat"},
      {"EmitOwnEquations", nullWhat, "THROWER: EmitOwnEquations threw NullWhat"},
      {"CountOwnEquations", emptyWhat, "THROWER: CountOwnEquations threw std::runtime_error"},
      {"none", runtimeError, "(no error)"},
  };
  for (const Case& c : cases) {
    VQ_THROWER model(c.hook, c.thrown);
    // A value outside U's set, which the refusal asks ElementsMadeBy about;
    // elsewhere it would end the run before the counting pass.
    if (std::strcmp(c.hook, "ElementsMadeBy") == 0) vq_rt::SetUserValueAtPath(model, "U(5)", "1");
    EXPECT_EQ(ErrorOf([&] { vq_rt::Driver(model).Run(); }), c.error) << c.hook;
  }
}

}  // namespace
