// Parameters, variables and sets: value layers, bounds and valid sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <cstdint>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "vq_container.h"
#include "vq_error.h"
#include "vq_format.h"
#include "vq_memory.h"
#include "vq_recorder.h"
#include "support/error_of.h"
#include "support/exhaustible_new.h"

namespace {

// A parameter type with default hooks, as the library's parameter types
// declare them.
class MethodParameter : public VQ_STRINGPARAMETER {
 public:
  explicit MethodParameter(bool construct) : VQ_STRINGPARAMETER(false) {
    if (construct) InitializeSystemAttributes();
  }
  VQ_Value* VQ_DefaultVALUE() const override {
    static VQ_Value value("BFD1", 0u);
    return &value;
  }
  VQ_Value* VQ_DefaultVALID() const override {
    static VQ_Value valid(VQ_StrSetValue("BFD1\"OCFE2\""), 0u);
    return &valid;
  }
};

class CountParameter : public VQ_INTEGERPARAMETER {
 public:
  CountParameter() : VQ_INTEGERPARAMETER(false) { InitializeSystemAttributes(); }
  VQ_Value* VQ_DefaultVALUE() const override {
    static VQ_Value value(1, 0u);
    return &value;
  }
  VQ_Value* VQ_DefaultLOWER() const override {
    static VQ_Value lower(1, 0u);
    return &lower;
  }
};

class Owner : public VQ_ModelTypeEx2 {
 public:
  const char* VQ_DefaultDESCRIPTION() const override { return "Model OWNER\tV8.4"; }
};

TEST(Parameters, UserValueWinsOverAssignedOverTypeDefault) {
  Owner owner;
  CountParameter sections;
  sections.AddProperty(&owner, "NUMSECTIONS", nullptr, 0, false);
  EXPECT_EQ(sections.v(), 1);
  VQ_Value assigned(3, 0u, 5u, 12);
  EXPECT_EQ(sections.Assign(&assigned), VQ_ASSIGN_OK);
  EXPECT_EQ(sections.v(), 3);
  XUValue user;
  user.SetInteger(4);
  sections.SetUserValue(user);
  EXPECT_EQ(sections.Assign(&assigned), VQ_ASSIGN_OVERRIDDEN);
  EXPECT_EQ(sections.v(), 4);
  EXPECT_EQ(sections.fv(), sections.v());
  sections.ClearUserValue();
  EXPECT_EQ(sections.v(), 3);
}

TEST(Parameters, BoundsAndValidSetsRefuseWithTheNameAndTheValue) {
  Owner owner;
  CountParameter sections;
  MethodParameter method(true);
  sections.AddProperty(&owner, "NUMSECTIONS", nullptr, 0, false);
  method.AddProperty(&owner, "DISCRETIZATIONMETHOD", nullptr, 0, false);
  EXPECT_STREQ(method.v(), "BFD1");

  XUValue zero;
  zero.SetInteger(0);
  EXPECT_EQ(ErrorOf([&] { sections.SetUserValue(zero); }), "OWNER.NUMSECTIONS: 0 is below the lower bound 1");
  VQ_Value assignedZero(0, 0u, 0u, 1);
  EXPECT_THROW(sections.Assign(&assignedZero), VQ_Error);
  EXPECT_EQ(sections.v(), 1);  // nothing half-written

  XUValue wrong;
  wrong.SetString("CFD9");
  EXPECT_EQ(ErrorOf([&] { method.SetUserValue(wrong); }),
            "OWNER.DISCRETIZATIONMETHOD: \"CFD9\" is not one of the valid values {\"BFD1\", \"OCFE2\"}");
  XUValue lower;
  lower.SetString("ocfe2");
  method.SetUserValue(lower);
  EXPECT_STREQ(method.v(), "ocfe2");

  XUValue fraction;
  fraction.SetReal(2.5);
  EXPECT_EQ(ErrorOf([&] { sections.SetUserValue(fraction); }), "OWNER.NUMSECTIONS: 2.5 is not an integer");
}

TEST(Parameters, WithoutInitialisedAttributesNothingIsProposed) {
  MethodParameter method(false);
  EXPECT_STREQ(method.v(), "");
  XUValue any;
  any.SetString("anything");
  method.SetUserValue(any);  // no valid set was read
  EXPECT_STREQ(method.v(), "anything");
}

TEST(Sets, InternalSetTakesEachPassAndStringSetTakesOneString) {
  Owner owner;
  VQ_INTEGERSET nodes;
  VQ_STRINGSET integrals(true);
  nodes.AddProperty(&owner, "VQ_VALUE_SET1", nullptr, 0, false);
  integrals.AddProperty(&owner, "INTEGRALS", nullptr, 0, false);
  EXPECT_EQ(nodes.v().SetSize(), 0);
  VQ_Value range(VQ_IntSetValue(0, 8), 0u, 1u, 1);
  owner.InitialiseInternalIndexSet(nodes, &range, 0);
  EXPECT_EQ(nodes.v().SetSize(), 9);
  VQ_Value none("None", 0u, 1u, 7);
  integrals.Assign(&none);
  EXPECT_EQ(integrals.v().SetSize(), 1);
  EXPECT_EQ(integrals.v() >= "idx", 0);
}

TEST(Variables, HoldAValueAndADerivativeIsAVariable) {
  VQ_PARTIALDERIVATIVE* derivative = vq_rt::New<VQ_PARTIALDERIVATIVE>(true);
  ASSERT_NE(derivative, nullptr);
  derivative->SetValue(2.5);
  EXPECT_EQ(derivative->Real(), 2.5);
  EXPECT_TRUE(derivative->IsSolverVariable());
  derivative->AddRef();
  long long live = vq_rt::GetHeapStats().liveBlocks;
  derivative->Release();  // back to the runtime heap
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, live - 1);
}

// Columns of the equation pattern: one per live variable, the same every
// time it is asked, whether the variable is on the heap or a member, and
// still one of its own after others were freed and their room reused; each
// column leads back to its variable.
TEST(Variables, EveryLiveVariableHasAColumnOfItsOwn) {
  const long long live = vq_rt::GetHeapStats().liveBlocks;
  std::vector<VQ_REALVARIABLE*> made;
  VQ_REALVARIABLE member(true);
  for (int i = 0; i < 20000; ++i) made.push_back(vq_rt::New<VQ_REALVARIABLE>(true));
  for (size_t i = 0; i < made.size(); i += 3) {
    made[i]->AddRef();
    made[i]->Release();
    made[i] = vq_rt::New<VQ_PARTIALDERIVATIVE>(true);
  }
  std::map<int, const VQ_REALVARIABLE*> owners;
  made.push_back(&member);
  for (VQ_REALVARIABLE* variable : made) {
    const int column = variable->PatternId();
    EXPECT_GE(column, 0);
    EXPECT_EQ(variable->PatternId(), column);
    EXPECT_EQ(vq_rt::ObjectAtColumn(column), static_cast<VQ_VarParam*>(variable)) << "column " << column;
    EXPECT_TRUE(owners.emplace(column, variable).second) << "column " << column << " given twice";
  }
  made.pop_back();
  for (VQ_REALVARIABLE* variable : made) {
    variable->AddRef();
    variable->Release();
  }
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, live);
}

// Emptied slabs go back to the system and their room is taken again: the
// variables made there have columns of their own that lead back to them.
TEST(Variables, ColumnsHoldWhenTheRoomOfFreedVariablesIsTakenAgain) {
  const long long live = vq_rt::GetHeapStats().liveBlocks;
  for (int round = 0; round < 3; ++round) {
    std::vector<VQ_REALVARIABLE*> made;
    for (int i = 0; i < 40000; ++i) made.push_back(vq_rt::New<VQ_REALVARIABLE>(true));
    std::map<int, const VQ_REALVARIABLE*> owners;
    for (VQ_REALVARIABLE* variable : made) {
      const int column = variable->PatternId();
      ASSERT_EQ(vq_rt::ObjectAtColumn(column), static_cast<VQ_VarParam*>(variable)) << "round " << round;
      ASSERT_TRUE(owners.emplace(column, variable).second) << "round " << round << ", column " << column;
    }
    for (VQ_REALVARIABLE* variable : made) {
      variable->AddRef();
      variable->Release();
    }
  }
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, live);
}

// A column that no variable has leads to none: one outside every range, or
// one of a slab given back to the system with the variables it held.
TEST(Variables, AColumnOfNoVariableLeadsToNone) {
  for (int column : {-1, INT_MAX, vq_rt::kFirstPooledColumn - 1})
    EXPECT_EQ(vq_rt::ObjectAtColumn(column), nullptr) << "column " << column;
  std::vector<VQ_REALVARIABLE*> made;
  for (int i = 0; i < 200000; ++i) made.push_back(vq_rt::New<VQ_REALVARIABLE>(true));
  // In a slab of this test's own variables alone, neither the first nor the last.
  VQ_REALVARIABLE* middle = made[made.size() / 2];
  const int column = middle->PatternId();
  ASSERT_EQ(vq_rt::ObjectAtColumn(column), static_cast<VQ_VarParam*>(middle));
  for (VQ_REALVARIABLE* variable : made) {
    variable->AddRef();
    variable->Release();
  }
  std::uint64_t offset = 0;
  if (vq_rt::g_slabArena.Holds(middle, offset)) {  // the heap pools here, and gave that slab back
    EXPECT_EQ(vq_rt::ObjectAtColumn(column), nullptr);
  }
}

// The heap keeps slabs in this build: a small block lies in one.
bool KeepsSlabs(const void* block) {
  std::uint64_t offset = 0;
  return vq_rt::g_slabArena.Holds(block, offset);
}

// A column read for a stream sealed before the block over it was given back
// leads to none, though another block has taken the room since: every unit
// inside the block, its first and its last, and none of its neighbours',
// whose blocks stay. Read for a seal after that, it leads to the block there
// now. For every size of block the heap pools, whether its blocks start at
// units or between them.
TEST(Variables, AColumnSealedBeforeItsBlockWasGivenBackLeadsToNone) {
  constexpr std::uintptr_t kUnit = std::uintptr_t{1} << vq_rt::SlabArena::kColumnUnitBits;
  for (size_t bytes = 16; bytes <= 256; bytes += 8) {
    // Three blocks side by side, the middle one over a unit at least.
    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i) blocks.push_back(vq_rt::AllocateObject(bytes));
    if (!KeepsSlabs(blocks[0])) {
      for (void* block : blocks) MyFree(block);
      GTEST_SKIP() << "this build keeps no slabs: small blocks come from the C library's heap";
    }
    std::vector<std::uintptr_t> at;
    for (void* block : blocks) at.push_back(reinterpret_cast<std::uintptr_t>(block));
    std::sort(at.begin(), at.end());
    const auto fits = [&](size_t k) {
      const bool sideBySide = at[k] - at[k - 1] == bytes && at[k + 1] - at[k] == bytes;
      return sideBySide && ((at[k] + kUnit - 1) & ~(kUnit - 1)) < at[k] + bytes;
    };
    size_t middle = 1;
    while (middle + 1 < at.size() && !fits(middle)) ++middle;
    ASSERT_LT(middle + 1, at.size()) << bytes << " bytes: no three blocks side by side";
    const std::uintptr_t freed = at[middle], from = at[middle - 1], to = at[middle + 1] + bytes;
    // Each unit of the three blocks leads to its address; for `sealedAt`,
    // none in the freed block where `gone`. Unsealed, each leads to its
    // address, as ever.
    const auto expectUnits = [&](std::uint64_t sealedAt, bool gone, const char* when) {
      for (std::uintptr_t unit = (from + kUnit - 1) & ~(kUnit - 1); unit < to; unit += kUnit) {
        void* const address = reinterpret_cast<void*>(unit);
        const bool inFreed = unit >= freed && unit < freed + bytes;
        const int column = vq_rt::PooledColumn(address);
        EXPECT_EQ(vq_rt::ObjectAtColumn(column, sealedAt), gone && inFreed ? nullptr : address)
            << bytes << " bytes, " << static_cast<long long>(unit - freed) << " from the freed block, " << when;
        EXPECT_EQ(vq_rt::ObjectAtColumn(column), address) << bytes << " bytes, unsealed, " << when;
      }
    };
    const std::uint64_t sealed = vq_rt::SealFreeEpoch();
    expectUnits(sealed, false, "all three living");
    MyFree(reinterpret_cast<void*>(freed));
    expectUnits(sealed, true, "the middle one given back");
    std::vector<void*> taken;
    const auto tookIt = [&] { return !taken.empty() && reinterpret_cast<std::uintptr_t>(taken.back()) == freed; };
    while (taken.size() < (size_t{1} << 18) && !tookIt()) taken.push_back(vq_rt::AllocateObject(bytes));
    ASSERT_TRUE(tookIt()) << bytes << " bytes: its room taken again";
    expectUnits(sealed, true, "its room taken again");
    expectUnits(vq_rt::SealFreeEpoch(), false, "sealed since");
    for (void* block : blocks)
      if (reinterpret_cast<std::uintptr_t>(block) != freed) MyFree(block);
    for (void* block : taken) MyFree(block);
  }
}

// A slab given back and its range taken by a slab of another size: a column
// of the first, read for a stream sealed before, leads to none. Read for a
// seal after the new slab was made, it leads to none until a block of the
// new slab is handed out over it, then to that memory.
TEST(Variables, AColumnSealedBeforeItsSlabWasGivenBackLeadsToNoneInTheNextSlabThere) {
  std::vector<void*> blocks;
  for (int i = 0; i < 200000; ++i) blocks.push_back(vq_rt::AllocateObject(64));
  // In a slab of this test's own blocks alone, neither the first nor the last.
  void* const middle = blocks[blocks.size() / 2];
  if (!KeepsSlabs(middle)) {
    for (void* block : blocks) MyFree(block);
    GTEST_SKIP() << "this build keeps no slabs: small blocks come from the C library's heap";
  }
  const int column = vq_rt::PooledColumn(middle);
  const std::uint64_t sealed = vq_rt::SealFreeEpoch();
  ASSERT_EQ(vq_rt::ObjectAtColumn(column, sealed), middle);
  for (void* block : blocks) MyFree(block);
  ASSERT_EQ(vq_rt::ObjectAtColumn(column), nullptr) << "its slab was given back";
  constexpr size_t kOther = 96;
  const auto covers = [&](const void* block) {
    const auto at = reinterpret_cast<std::uintptr_t>(block), m = reinterpret_cast<std::uintptr_t>(middle);
    return at <= m && m < at + kOther;
  };
  // Blocks of another size until a slab of theirs lies there, then until one
  // lies over the column.
  std::vector<void*> others;
  while (others.size() < (size_t{1} << 19) && vq_rt::ObjectAtColumn(column) == nullptr)
    others.push_back(vq_rt::AllocateObject(kOther));
  ASSERT_EQ(vq_rt::ObjectAtColumn(column), middle) << "a slab of other blocks lies there";
  EXPECT_EQ(vq_rt::ObjectAtColumn(column, sealed), nullptr);
  if (!covers(others.back())) {
    EXPECT_EQ(vq_rt::ObjectAtColumn(column, vq_rt::SealFreeEpoch()), nullptr) << "no block over it yet";
  }
  while (others.size() < (size_t{1} << 19) && !covers(others.back())) others.push_back(vq_rt::AllocateObject(kOther));
  ASSERT_TRUE(covers(others.back()));
  EXPECT_EQ(vq_rt::ObjectAtColumn(column, sealed), nullptr);
  EXPECT_EQ(vq_rt::ObjectAtColumn(column, vq_rt::SealFreeEpoch()), middle);
  for (void* block : others) MyFree(block);
}

// Columns for variables outside the heap's range come in pages: a page that
// cannot be had is memory exhausted, not a pattern out of columns, and the
// variable gets its column once memory is there again.
TEST(Variables, APageOfColumnsThatCannotBeHadIsOutOfMemory) {
  std::vector<char> objects(size_t{1} << 17);
  size_t used = 0;
  // Takes columns up to the last of a page.
  while ((vq_rt::NewColumn(&objects[used++]) & ((1 << 17) - 1)) != (1 << 17) - 1) ASSERT_LT(used, objects.size());
  const void* next = &objects[used];
  exhaustible_new::FailFrom(size_t{1} << 19);
  try {
    vq_rt::NewColumn(next);
    ADD_FAILURE() << "a column without a page";
  } catch (const std::bad_alloc&) {
  } catch (const VQ_Error& error) {
    ADD_FAILURE() << error.what();
  }
  exhaustible_new::Disarm();
  EXPECT_EQ(vq_rt::SingleColumn(next), -1);
  const int column = vq_rt::NewColumn(next);
  EXPECT_EQ(vq_rt::ObjectAtColumn(column), next);
  for (size_t i = 0; i <= used; ++i) vq_rt::ForgetColumn(&objects[i]);
}

// A variable inside a heap block, not at its start, is not the block's
// object: it takes a column of its own, apart from its block's and its
// neighbours', in every block size the heap pools (runtime objects in
// steps of 8 bytes, other blocks in steps of 16).
TEST(Variables, AVariableInsideABlockHasAColumnOfItsOwn) {
  for (size_t bytes = sizeof(VQ_REALVARIABLE) + 8; bytes <= 256; bytes += 8) {
    for (size_t offset = 8; offset + sizeof(VQ_REALVARIABLE) <= bytes; offset += 8) {
      void* blocks[3] = {vq_rt::AllocateObject(bytes), vq_rt::AllocateObject(bytes), vq_rt::AllocateObject(bytes)};
      auto* inside = new (static_cast<char*>(blocks[1]) + offset) VQ_REALVARIABLE(true);
      const int column = inside->PatternId();
      EXPECT_EQ(vq_rt::ObjectAtColumn(column), static_cast<VQ_VarParam*>(inside)) << bytes << " bytes, at " << offset;
      for (void* block : blocks) EXPECT_NE(column, vq_rt::PooledColumn(block)) << bytes << " bytes, at " << offset;
      inside->~VQ_REALVARIABLE();
      for (void* block : blocks) MyFree(block);
    }
  }
}

// The heap's own blocks keep the 16-byte alignment operator new promises;
// runtime objects, which need no more than 8, take their size in steps of
// 8: an object of 40 bytes takes 40, not 48, and an element exactly its
// size. (Where the heap does not pool, as under the sanitizers or on
// Windows, blocks are the C heap's.)
TEST(Heap, ObjectsTakeStepsOfEightOtherBlocksKeepSixteen) {
  for (size_t bytes = 0; bytes <= 300; ++bytes) {
    void* block = MyAllocate(bytes);
    void* object = vq_rt::AllocateObject(bytes);
    std::uint64_t offset = 0;
    if (vq_rt::g_slabArena.Holds(block, offset)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << bytes << " bytes";
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object) % 8, 0u) << bytes << " bytes";
    MyFree(block);
    MyFree(object);
  }
  auto* element = vq_rt::New<VQ_REALVARIABLE>(true);
  std::uint64_t offset = 0;
  if (vq_rt::g_slabArena.Holds(element, offset)) {  // the heap pools here (not under the sanitizers)
    // Blocks of one size lie a whole block apart: the nearest two of a few
    // elements are exactly an element apart.
    std::vector<VQ_REALVARIABLE*> more;
    std::vector<std::uintptr_t> at{reinterpret_cast<std::uintptr_t>(element)};
    for (int i = 0; i < 64; ++i) {
      more.push_back(vq_rt::New<VQ_REALVARIABLE>(true));
      at.push_back(reinterpret_cast<std::uintptr_t>(more.back()));
    }
    std::sort(at.begin(), at.end());
    std::uintptr_t nearest = UINTPTR_MAX;
    for (size_t i = 1; i < at.size(); ++i) nearest = std::min(nearest, at[i] - at[i - 1]);
    EXPECT_EQ(nearest, sizeof(VQ_REALVARIABLE));
    for (VQ_REALVARIABLE* variable : more) {
      variable->AddRef();
      variable->Release();
    }
    // A request too large for any block is refused, not rounded into a small one.
    for (size_t bytes : {SIZE_MAX, SIZE_MAX - 7}) {
      EXPECT_EQ(MyAllocate(bytes), nullptr) << bytes;
      EXPECT_EQ(vq_rt::AllocateObject(bytes), nullptr) << bytes;
    }
  }
  element->AddRef();
  element->Release();
}

// Names are kept in place up to 2 characters and in the runtime's table
// beyond; each reads back whole whatever it replaced, its own text included.
TEST(Registration, ANameReadsBackWholeWhateverItsLength) {
  const std::string longer(40, 'L');
  const std::vector<std::string> texts = {"", "(3)", "(100,100,100)", "12", "123", longer, "X", longer + "M", "", "XY"};
  vq_rt::CompactName name;
  EXPECT_STREQ(name.c_str(), "");
  for (const std::string& text : texts) {
    name.Assign(text.c_str());
    EXPECT_EQ(name.c_str(), text);
    EXPECT_EQ(name.empty(), text.empty());
    name.Assign(name.c_str());
    EXPECT_EQ(name.c_str(), text) << "assigned its own text";
  }
}

// An element's integer indices are kept in place while they are not
// negative and fit one of the layouts their count may take (one index: 30
// bits; two: 14 and 14, 20 and 8, 8 and 20, 24 and 4; three: 10, 9 and 9,
// or 14 bits for any one and 7 for the others), and read back as the text
// they stand for; those that do not fit are refused, leaving the name as it
// was.
TEST(Registration, IndicesInPlaceReadBackAsTheirText) {
  struct Case {
    std::vector<int> indices;
    bool inPlace;
  } cases[] = {
      {{0}, true},
      {{3}, true},
      {{(1 << 30) - 1}, true},
      {{1 << 30}, false},
      {{INT_MAX}, false},
      {{-1}, false},
      {{(1 << 14) - 1, (1 << 14) - 1}, true},
      {{(1 << 20) - 1, 255}, true},  // a long, narrow grid
      {{255, (1 << 20) - 1}, true},
      {{(1 << 24) - 1, 15}, true},
      {{1 << 14, 1 << 8}, false},
      {{1 << 24, 0}, false},
      {{0, -1}, false},
      {{1023, 511, 511}, true},
      {{(1 << 14) - 1, 127, 127}, true},
      {{127, (1 << 14) - 1, 127}, true},
      {{127, 127, (1 << 14) - 1}, true},
      {{100, 100, 100}, true},
      {{1024, 128, 0}, false},
      {{512, 512, 0}, false},
      {{1, 2, 1 << 14}, false},
      {{-1, 0, 0}, false},
      {{1, 2, 3, 4}, false},
  };
  for (const Case& c : cases) {
    std::string text = "(";
    for (size_t i = 0; i < c.indices.size(); ++i) text += (i ? "," : "") + std::to_string(c.indices[i]);
    text += ")";
    vq_rt::CompactName name;
    name.Assign("before");
    EXPECT_EQ(name.AssignIndices(c.indices.data(), static_cast<int>(c.indices.size())), c.inPlace) << text;
    EXPECT_EQ(name.c_str(), c.inPlace ? text : std::string("before"));
  }
  // Two names read at once each keep their own text.
  vq_rt::CompactName a, b;
  const int one[] = {1, 2}, two[] = {3, 4};
  ASSERT_TRUE(a.AssignIndices(one, 2) && b.AssignIndices(two, 2));
  EXPECT_EQ(std::string(a.c_str()) + b.c_str(), "(1,2)(3,4)");
  EXPECT_STREQ(a.c_str(), "(1,2)");
}

// A member registered again is told by the name it has, a name taken again
// by the name asked for.
TEST(Registration, APropertyIsRegisteredOnceUnderAUniqueName) {
  Owner owner;
  VQ_STRINGPARAMETER a(true), b(true);
  a.AddProperty(&owner, "USERNOTES", nullptr, 0, false);
  struct Case {
    VQ_STRINGPARAMETER& member;
    VQ_Container* owner;
    const char* name;
    const char* error;
  } cases[] = {
      {a, &owner, "OTHER", "OWNER: the member OWNER.USERNOTES is registered again as \"OTHER\""},
      {a, &owner, "USERNOTES", "OWNER: the member OWNER.USERNOTES is registered again as \"USERNOTES\""},
      {b, &owner, "usernotes", "OWNER: a property named \"usernotes\" is already registered"},
      {b, nullptr, "X", "property \"X\" registered without an owner"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { c.member.AddProperty(c.owner, c.name, nullptr, 0, false); }), c.error);
  EXPECT_EQ(owner.PropertyCount(), 1);
  EXPECT_EQ(owner.FindProperty("userNotes"), &a);
}

// A name is refused where no property path could reach it: a path's steps
// end at '.', '(' and ')', and lose the blanks around them, and --set ends
// the path at its first '=' outside an index.
TEST(Registration, APropertyNameIsOneAPathCanReach) {
  struct Case {
    const char* name;
    bool reachable;
  } cases[] = {
      {"A", true},     {"A B", true},    {"A_B2", true},  {"A.B", false}, {"X(1)", false},
      {"X)", false},   {"(", false},     {" A", false},   {"A\t", false}, {"A ", false},
      {"A=B", false},  {"=", false},
  };
  for (const Case& c : cases) {
    Owner owner;
    VQ_STRINGPARAMETER property(true);
    try {
      property.AddProperty(&owner, c.name, nullptr, 0, false);
      EXPECT_TRUE(c.reachable) << c.name;
      EXPECT_EQ(owner.FindProperty(c.name), &property) << c.name;
    } catch (const VQ_Error& e) {
      EXPECT_FALSE(c.reachable) << c.name;
      const std::string expected = "a property named \"" + vq_rt::UserText(c.name) + "\" cannot be reached by a path";
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
      EXPECT_EQ(owner.PropertyCount(), 0) << c.name;
    }
  }
}

}  // namespace

namespace {

// Every error is one line; text a user gave is escaped and cut.
TEST(Errors, OneLineWithUserTextEscapedAndCut) {
  std::string message;
  try {
    vq_rt::Raise("P: \"%s\" is refused", "a\tb\nc\x01");
  } catch (const VQ_Error& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "P: \"a\\tb\\nc\\x01\" is refused");
  EXPECT_EQ(vq_rt::UserText(std::string(100, 'x')), std::string(100, 'x'));
  EXPECT_EQ(vq_rt::UserText(std::string(101, 'x')), std::string(100, 'x') + "...");
  // A character of several bytes is not cut in two.
  EXPECT_EQ(vq_rt::UserText(std::string(99, 'x') + "\xc3\xa9" + "y"), std::string(99, 'x') + "...");
  // Quotes and backslashes cannot close the quotes or fake an escape; bytes
  // that are not UTF-8 are escapes, characters that are stay as they are.
  EXPECT_EQ(vq_rt::UserText("a\"b\\n\xff\xc3\xa9"), "a\\\"b\\\\n\\xff\xc3\xa9");
  EXPECT_EQ(vq_rt::UserText("a\"b\\n", false), "a\"b\\\\n");
  EXPECT_EQ(vq_rt::OneLine("x\xed\xa0\x80y\\"), "x\\xed\\xa0\\x80y\\");
  // Nor can a Unicode line break begin a line; the characters beside them
  // stay as they are.
  EXPECT_EQ(vq_rt::OneLine("a\xc2\x85" "b\xe2\x80\xa8" "c\xe2\x80\xa9" "d\xe2\x80\xa7\xe2\x80\xaa"),
            "a\\u0085b\\u2028c\\u2029d\xe2\x80\xa7\xe2\x80\xaa");
  EXPECT_EQ(vq_rt::UserText("\"\xe2\x80\xa8"), "\\\"\\u2028");
  // Nor can a C1 control begin a terminal's command (U+009B, the 8-bit CSI):
  // U+0080 to U+009F are escaped; DEL below them is an ASCII control, U+00A0 passes.
  EXPECT_EQ(vq_rt::OneLine("\x7f" "a\xc2\x80" "b\xc2\x9b" "31mc\xc2\x9f" "d\xc2\xa0"),
            "\\x7fa\\u0080b\\u009b31mc\\u009fd\xc2\xa0");
  // A set of the model's own strings is quoted whole, escaped alike.
  VQ_StrSetValue names;
  for (const std::string& name : {std::string("a\"b"), std::string("c\\d\xe2\x80\xa9"), std::string(120, 'n')})
    names += name.c_str();
  EXPECT_EQ(vq_rt::QuotedValue(names), "{\"a\\\"b\", \"c\\\\d\\u2029\", \"" + std::string(120, 'n') + "\"}");
  XUValue said;
  said.SetString("say \"no\" \\");
  EXPECT_EQ(vq_rt::UserValue(said), "\"say \\\"no\\\" \\\\\"");
  MethodParameter method(true);
  XUValue longText;
  longText.SetString(std::string(500, 'Q').c_str());
  try {
    method.SetUserValue(longText);
  } catch (const VQ_Error& e) {
    message = e.what();
  }
  EXPECT_EQ(message.find(std::string(101, 'Q')), std::string::npos) << message;
  EXPECT_NE(message.find(std::string(100, 'Q') + "...\" is not one of the valid values"), std::string::npos) << message;
}

// What a library throws is named with its place, its text cut as a user's
// is; what the runtime raised passes as it is.
TEST(Errors, ALibrarysThrowsAreNamedAndCut) {
  auto thrown = [](std::function<void()> call) {
    try {
      vq_rt::RefuseForeignThrows([] { return std::string("M"); }, "Hook", call);
    } catch (const VQ_Error& e) {
      return std::string(e.what());
    }
    return std::string("nothing");
  };
  const std::string hundred(100, 'x');
  EXPECT_EQ(thrown([&] { throw std::runtime_error(hundred); }), "M: Hook threw std::runtime_error: " + hundred);
  EXPECT_EQ(thrown([&] { throw std::runtime_error(hundred + "y"); }),
            "M: Hook threw std::runtime_error: " + hundred + "...");
  EXPECT_EQ(thrown([] { throw VQ_Error("no table"); }), "M: Hook threw VQ_Error: no table");
  // No text ends the line at the type; one byte is text.
  EXPECT_EQ(thrown([] { throw std::runtime_error(""); }), "M: Hook threw std::runtime_error");
  EXPECT_EQ(thrown([] { throw std::runtime_error("x"); }), "M: Hook threw std::runtime_error: x");
  EXPECT_EQ(thrown([] { vq_rt::Raise("X: refused"); }), "X: refused");
}

}  // namespace
