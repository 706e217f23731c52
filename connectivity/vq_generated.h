#pragma once
// The pattern every model, port, stream and structure type of the library
// follows, written once. A type derives from
// VQ_GeneratedLevel<Type, Base>, where Base is its runtime base or its
// generated base, declares its property members, and supplies Construct().
// What it does beyond the pattern it supplies through the hooks below,
// which the level calls on the type itself:
//   BindArrays()                      before the base's SetDims
//   CheckAssignments(a, b)            refuses, before anything is assigned,
//                                     values the assignments cannot work with
//   AssignIndexSets(a, b, pass)       the index-set statements of one pass
//   AssignDefaults(a, b)              the default assignments (pass 0 only)
//   ElementsMadeBy(array, index)      what gives an array more elements,
//                                     such as the one at `index`
//   CountOwnEquations(n)              the counting pass of its statements;
//                                     a negative result refuses the count
//   EmitOwnEquations(c, p, q)         the emission pass of its statements
// What a hook throws is refused naming the type and the hook (see
// RunHook), as the runtime refuses it. A hook is found by its name alone,
// so a misspelt one would be a member the level never calls: the near
// misses below are refused at compile time, naming the hook meant.
#include <climits>
#include <new>
#include <span>
#include <type_traits>

#include "kyvexp.h"

// Directions of a registered property.
constexpr int kDirectionNone = 0;
constexpr int kDirectionIn = 4;
constexpr int kDirectionOut = 8;
// Host port type given to connection ports.
constexpr int kConnectionHostPortType = 4;

template <class T>
inline constexpr bool kIsGeneratedLevel = requires { typename T::VQ_GeneratedLevelTag; };

// Names a type's author may write for a hook: its singular, and either with
// a lower-case first letter. A member of one of these names is far likelier
// a misspelt hook than anything else, and a misspelt hook is silently never
// called (a type then runs with no sets, no defaults and no equations).
#define BRANTEL_HOOK_NEAR_MISSES(X)                  \
  X(BindArray, BindArrays)                           \
  X(bindArrays, BindArrays)                          \
  X(bindArray, BindArrays)                           \
  X(CheckAssignment, CheckAssignments)               \
  X(checkAssignments, CheckAssignments)              \
  X(checkAssignment, CheckAssignments)               \
  X(AssignIndexSet, AssignIndexSets)                 \
  X(assignIndexSets, AssignIndexSets)                \
  X(assignIndexSet, AssignIndexSets)                 \
  X(AssignDefault, AssignDefaults)                   \
  X(assignDefaults, AssignDefaults)                  \
  X(assignDefault, AssignDefaults)                   \
  X(ElementMadeBy, ElementsMadeBy)                   \
  X(elementsMadeBy, ElementsMadeBy)                  \
  X(elementMadeBy, ElementsMadeBy)                   \
  X(CountOwnEquation, CountOwnEquations)             \
  X(countOwnEquations, CountOwnEquations)            \
  X(countOwnEquation, CountOwnEquations)             \
  X(EmitOwnEquation, EmitOwnEquations)               \
  X(emitOwnEquations, EmitOwnEquations)              \
  X(emitOwnEquation, EmitOwnEquations)

// Each near miss as a member of its own. A class derived from a type and
// from this finds such a name twice where the type declares it too, in
// whatever form: a function, an overload set, a member template, a data
// member or a type. Its address alone would miss the overloads and the
// templates.
struct BrantelHookNearMisses {
#define BRANTEL_NEAR_MISS_MEMBER(MISS, HOOK) int MISS;
  BRANTEL_HOOK_NEAR_MISSES(BRANTEL_NEAR_MISS_MEMBER)
#undef BRANTEL_NEAR_MISS_MEMBER
};
template <class T>
struct BrantelNearMissProbe : T, BrantelHookNearMisses {};

template <class Self, class Base>
class VQ_GeneratedLevel : public Base {
 public:
  using VQ_GeneratedLevelTag = void;
  // 0 for a level on a runtime base, one more for each generated level
  // below.
  static constexpr int kLevelDepth = [] {
    if constexpr (kIsGeneratedLevel<Base>) return Base::kLevelDepth + 1;
    else return 0;
  }();

  VQ_GeneratedLevel(const VQ_GeneratedLevel&) = delete;
  ~VQ_GeneratedLevel() override = default;

  void SetDims() override {
    RunHook("BindArrays", [this] { self().BindArrays(); });
    Base::SetDims();
  }

  long ExecuteAssignments(int a, int b) override { return self().ExecuteAssignments0(a, b, 0); }

  // Base assignments first (with the first argument lowered by one), then
  // the index sets with pass 0, the defaults, the index sets with pass 1.
  // The outermost level runs them all again while a derived level's
  // default for a member of its base levels changes what they read, and
  // where the base refuses such a default of an earlier run, which the
  // level may give otherwise now (see vq_levels.h). A user value left
  // outside the index sets is refused once every level of the object has
  // laid its sets, and they have settled: by the outermost level. A refusal
  // part-way puts back every value this call and the levels below it
  // assigned.
  long ExecuteAssignments0(int a, int b, long) {
    VQ_AssignmentTransaction transaction;
    long result;
    if (m_UnderDerivedLevel) {
      result = AssignLevels(a, b);
    } else {
      vq_rt::LevelAssignments levels(*this);
      for (;;) {
        try {
          result = AssignLevels(a, b);
        } catch (const vq_rt::RaisedError&) {
          // A derived level's default of an earlier run, held to what the
          // base lays now: the level may give another in this run.
          if (levels.RunAgainWithoutRefusedDefault()) continue;
          throw;
        }
        if (!levels.RunAgain()) break;
      }
      // Its sets laid, an element a user's value made names its index as
      // the set spells it.
      vq_rt::SpellElementsAsDeclaredSets(*this);
      vq_rt::RefuseValuesOutsideIndexSets(*this, [this](const VQ_Matrix& array, std::span<const int> index) {
        return RunHook("ElementsMadeBy", [&] {
          // A type may name its arrays' sources without the index, as model
          // libraries written before the index was given do.
          if constexpr (requires { self().ElementsMadeBy(array); }) return self().ElementsMadeBy(array);
          else return self().ElementsMadeBy(array, index);
        });
      });
    }
    transaction.Commit();
    return result;
  }

  int SetUpEquations() override {
    int n = Base::SetUpEquations();
    if (n < 0) return n;
    m_GroupBase = VQ_ModelType::m_stLastGroup;
    m_OwnEqnCount = 0;
    m_Counted = false;
    const int before = n;
    const int recordsBefore = this->GroupLimitRecords();
    const int status = RunHook("CountOwnEquations", [&] { return self().CountOwnEquations(n); });
    if (status < 0) return status;
    m_OwnEqnCount = n - before;
    this->ConfirmGroupLimitRecords(Self::VQ_ContainerId(), m_OwnEqnCount, this->GroupLimitRecords() - recordsBefore);
    m_Counted = true;
    return this->SetLocalEqnCount(n);
  }

  // Without a successful count there is no group base to emit with: the
  // level then emits nothing of its own.
  int JacPattern(int*& p, int*& q, VQ_EquationType** types) override {
    static_cast<VQ_ModelExtensions&>(*this).ResetExpressions();
    int counter = Base::JacPattern(p, q, types);
    int* const start = p;
    const int first = counter;
    if (m_Counted) RunHook("EmitOwnEquations", [&] { self().EmitOwnEquations(counter, p, q); });
    m_OwnNonZeroCount = static_cast<int>(p - start);
    this->ConfirmEmittedCount(m_Counted ? m_OwnEqnCount : 0, counter - first);
    return counter;
  }

  // Residuals and Jacobians come from the equation streams.
  int Residuals(double*, int, int) override { return 0; }
  int Jacobian(double*, int, int) override { return 0; }

  const char* VQ_DefaultDESCRIPTION() const override { return Self::VQ_ContainerId(); }

  bool ContainerDerivesFrom(const char* signature) override {
    if (signature == nullptr) return false;
    if (XUValue::CompareCI(signature, Self::VQ_ContainerId()) == 0) return true;
    if constexpr (kIsGeneratedLevel<Base>) return Base::ContainerDerivesFrom(signature);
    return false;
  }

  // A level states what its type declares a hook for; the hooks of the
  // frame above state nothing.
  bool StatesAssignments() const override {
    constexpr bool own =
        !requires { requires std::is_same_v<decltype(&Self::AssignDefaults), void (VQ_GeneratedLevel::*)(int, int)>; } ||
        !requires {
          requires std::is_same_v<decltype(&Self::AssignIndexSets), void (VQ_GeneratedLevel::*)(int, int, int)>;
        } ||
        !requires { requires std::is_same_v<decltype(&Self::CheckAssignments), void (VQ_GeneratedLevel::*)(int, int)>; };
    if constexpr (own) return true;
    else if constexpr (kIsGeneratedLevel<Base>) return Base::StatesAssignments();
    else return false;
  }

  // Hooks of the frames above; a type hides the ones it needs (public, so
  // the level reaches them).
  void BindArrays() {}
  void CheckAssignments(int, int) {}
  void AssignIndexSets(int, int, int) {}
  void AssignDefaults(int, int) {}
  int CountOwnEquations(int&) { return 0; }
  void EmitOwnEquations(int&, int*&, int*&) {}
  // What a user changes to give an array of the object more elements, for
  // the refusal of a value on the element `index` (an integer per
  // dimension) outside them; "" when no input gives the array that element
  // (advice that cannot help is left out); null: the array's index sets. A
  // type that names its own asks its base for the others.
  const char* ElementsMadeBy(const VQ_Matrix& array, std::span<const int> index) {
    if constexpr (kIsGeneratedLevel<Base>) return Base::ElementsMadeBy(array, index);
    static_cast<void>(array);
    static_cast<void>(index);
    return nullptr;
  }

  // The bookkeeping of this class level.
  int m_GroupBase = 0;
  int m_OwnEqnCount = 0;
  int m_OwnNonZeroCount = 0;
  // Whether the latest counting pass of this level succeeded.
  bool m_Counted = false;
  // While a derived level's assignments run this level's.
  bool m_UnderDerivedLevel = false;

 protected:
  // Self is complete where this is instantiated, so its members are known.
  // A final type cannot be derived from: only a near miss it can take the
  // address of is found there.
  VQ_GeneratedLevel() : VQ_GeneratedLevel(std::bool_constant<kIsGeneratedLevel<Base>>{}) {
#define BRANTEL_NEAR_MISS_MESSAGE(MISS, HOOK) #MISS " is no hook, and the level would never call it: the hook is " #HOOK
    if constexpr (std::is_final_v<Self>) {
#define BRANTEL_REFUSE_NEAR_MISS(MISS, HOOK) \
  static_assert(!requires { &Self::MISS; }, BRANTEL_NEAR_MISS_MESSAGE(MISS, HOOK));
      BRANTEL_HOOK_NEAR_MISSES(BRANTEL_REFUSE_NEAR_MISS)
#undef BRANTEL_REFUSE_NEAR_MISS
    } else {
#define BRANTEL_REFUSE_NEAR_MISS(MISS, HOOK) \
  static_assert(requires { &BrantelNearMissProbe<Self>::MISS; }, BRANTEL_NEAR_MISS_MESSAGE(MISS, HOOK));
      BRANTEL_HOOK_NEAR_MISSES(BRANTEL_REFUSE_NEAR_MISS)
#undef BRANTEL_REFUSE_NEAR_MISS
    }
#undef BRANTEL_NEAR_MISS_MESSAGE
  }

  // The parts of operator=: the base first, the bookkeeping last, the
  // type's own members in between.
  void AssignBase(const VQ_GeneratedLevel& other) { Base::operator=(other); }
  void AssignBookkeeping(const VQ_GeneratedLevel& other) {
    m_GroupBase = other.m_GroupBase;
    m_OwnEqnCount = other.m_OwnEqnCount;
    m_OwnNonZeroCount = other.m_OwnNonZeroCount;
    m_Counted = other.m_Counted;
  }

  // Registration of one member in Construct.
  template <class Member>
  void Register(Member& member, const char* name, const char* description = nullptr,
                int direction = kDirectionNone) {
    member.AddProperty(this, name, description, direction, false);
  }
  // A signal port: registered, then kept out of the exported interface.
  void RegisterControlPort(VQ_Type& port, const char* name, int direction) {
    port.AddProperty(this, name, nullptr, direction, false)->UnsetIsToBeExported();
  }
  // A connection port: registered, then given the connection host port type.
  void RegisterConnectionPort(VQ_Type& port, const char* name, int direction) {
    port.AddProperty(this, name, nullptr, direction, false)->HostPortType(kConnectionHostPortType);
  }

 private:
  explicit VQ_GeneratedLevel(std::true_type) : Base(false) {}
  explicit VQ_GeneratedLevel(std::false_type) : Base() {}

  Self& self() { return static_cast<Self&>(*this); }

  // Runs a hook of the type: what it throws is raised naming the type and
  // the hook the library wrote, not the frame call that ran it, whose own
  // refusal passes the error on as raised.
  template <class Call>
  decltype(auto) RunHook(const char* hook, Call call) {
    return vq_rt::RefuseForeignThrows([this] { return this->DisplayName(); }, hook, call);
  }

  // The runtime receives the first argument lowered by one per level; the
  // lowest value stays where it is rather than overflow.
  static int Lowered(int a) { return a == INT_MIN ? INT_MIN : a - 1; }

  // The levels below, then this level's statements.
  long AssignLevels(int a, int b) {
    long result;
    if constexpr (kIsGeneratedLevel<Base>) {
      struct Nested {
        bool& flag;
        ~Nested() { flag = false; }
      } nested{this->Base::m_UnderDerivedLevel = true};
      result = Base::ExecuteAssignments(Lowered(a), b);
    } else {
      result = Base::ExecuteAssignments(Lowered(a), b);
    }
    RunStatements("CheckAssignments", [&] { self().CheckAssignments(a, b); });
    RunStatements("AssignIndexSets", [&] { self().AssignIndexSets(a, b, 0); });
    RunStatements("AssignDefaults", [&] { self().AssignDefaults(a, b); });
    RunStatements("AssignIndexSets", [&] { self().AssignIndexSets(a, b, 1); });
    return result;
  }
  // A hook that states defaults or index sets, as this level's.
  template <class Call>
  void RunStatements(const char* hook, Call call) {
    const vq_rt::LevelStatements statements(
        {kLevelDepth, Self::VQ_ContainerId(), static_cast<const Base*>(this), sizeof(Base)}, hook);
    RunHook(hook, call);
  }
};

// A top-level type's factory: a new instance with one reference for the
// host, or null when the runtime's heap refuses.
template <class T>
VQ_ModelType* VQ_MakeTopLevel() {
  T* instance = new (std::nothrow) T(true);
  if (instance == nullptr) return nullptr;
  instance->AddRef();
  return instance;
}

#define BRANTEL_DECLARE_FACTORY(TYPE) extern "C" __attribute__((visibility("default"))) VQ_ModelType* TYPE##Factory();
#define BRANTEL_DEFINE_FACTORY(TYPE) \
  extern "C" VQ_ModelType* TYPE##Factory() { return VQ_MakeTopLevel<VQ_##TYPE>(); }
