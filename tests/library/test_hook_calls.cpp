// What a type of one's own does in its hooks reaches the runtime as it was
// written: each equation by the name's text, whatever memory holds it, and
// what a hook throws under the hook's own name.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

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

// Equations X - k = 0 in a type's first group: counted all alike, and
// emitted one at a time under the name given.
struct EquationsOnX {
  VQ_ModelType& model;
  VQ_ModelExtensions& stream;
  VQ_VarParam& x;
  int group;
  void Count(size_t equations, int& count) const {
    for (size_t n = 0; n < equations; ++n) {
      model.SetGroupLimits(group);
      ++count;
      model.AddNonZero(x);
    }
  }
  void Emit(const char* name, int k, int& counter, int*& p, int*& q) const {
    model.AddEquation(name, counter, group);
    stream.AddOp(EOp_Subtract, counter - 1);
    stream.AddTerm(x, p, q, counter - 1);
    stream.AddTerm(k, counter - 1);
  }
};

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
  EquationsOnX OnX() { return {*this, *this, X, m_GroupBase + 1}; }
  int CountOwnEquations(int& count) {
    OnX().Count(Order().size(), count);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    std::string name;
    for (int k : Order()) {
      name = "BALANCE_" + std::to_string(k);
      OnX().Emit(name.c_str(), k, counter, p, q);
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

#if !defined(_WIN32)
// X = k for k = 0 up to kEach - 1, twice, the equations named from the two
// literals of a module loaded for them and unloaded after: a name of 4
// characters, and one of 15. Then as many again from another module loaded
// next.
class VQ_MODULENAMES : public VQ_GeneratedLevel<VQ_MODULENAMES, VQ_GENERICMODEL> {
 public:
  // More than a name is met at one address before the address is judged.
  static constexpr int kEach = 20;
  static constexpr int kEquations = 2 * 2 * kEach;
  static const char* VQ_ContainerId() { return "Model MODULENAMES\tV8.4"; }
  VQ_MODULENAMES() {
    VQ_GENERICMODEL::Construct();
    Register(X, "X");
  }
  EquationsOnX OnX() { return {*this, *this, X, m_GroupBase + 1}; }
  int CountOwnEquations(int& count) {
    OnX().Count(kEquations, count);
    return 0;
  }
  void EmitOwnEquations(int& counter, int*& p, int*& q) {
    literals.clear();
    for (const char* path : {NAME_MODULE_A, NAME_MODULE_B}) {
      void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
      if (module == nullptr) throw std::runtime_error(dlerror());
      const auto name = reinterpret_cast<const char* (*)(int)>(dlsym(module, "EquationName"));
      if (name == nullptr) throw std::runtime_error(dlerror());
      for (int which : {0, 1}) {
        literals.push_back(name(which));
        for (int k = 0; k < kEach; ++k) OnX().Emit(name(which), k, counter, p, q);
      }
      dlclose(module);
    }
  }
  VQ_REALVARIABLE X;
  std::vector<const void*> literals;  // where each module's two lay
};

// Within one pass, a module whose literals named equations is unloaded and
// another is loaded where it lay: its literals, at the same addresses, name
// the equations after it by their own text.
TEST(HookCalls, AModuleLoadedWhereAnotherWasUnloadedNamesByItsOwnText) {
  VQ_MODULENAMES model;
  vq_rt::Driver driver(model);
  driver.Run();
  ASSERT_EQ(model.literals.size(), 4u);
  if (model.literals[0] != model.literals[2] || model.literals[1] != model.literals[3])
    GTEST_SKIP() << "the second module was not loaded where the first lay";
  const vq_rt::ContainerState& state = model.State();
  ASSERT_EQ(state.emitted.size(), static_cast<size_t>(VQ_MODULENAMES::kEquations));
  const char* const expected[] = {"EqnA", "EQN_OF_MODULE_A", "EqnB", "EQN_OF_MODULE_B"};
  int n = 0;
  for (const vq_rt::EmittedEquation e : state.emitted) {
    EXPECT_STREQ(state.EquationName(e), expected[n / VQ_MODULENAMES::kEach]) << "equation " << n;
    ++n;
  }
  // Each literal was met often enough to be known by its address at last,
  // as the first module's were before.
  for (const void* literal : model.literals)
    EXPECT_TRUE(state.recentNames[vq_rt::ContainerState::RecentNameSlot(static_cast<const char*>(literal))].Fixed());
}
#endif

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
