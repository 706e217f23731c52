// The runtime's one-dimensional arrays and element block.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/exhaustible_new.h"
#include "vq_error.h"
#include "vq_inspect.h"
#include "vq_matrix.h"
#include "vq_memory.h"
#include "vq_params.h"

namespace {

class RealArray : public VQ_BASE_I {
 public:
  VQ_Type* NewElement() override { return vq_rt::New<VQ_REALVARIABLE>(true); }
  int CurrentOffset() const { return m_CurrentOffset; }  // the slot of the last look-up
};

class NameArray : public VQ_BASE_S {
 public:
  VQ_Type* NewElement() override { return vq_rt::New<VQ_REALVARIABLE>(true); }
};

class Owner : public VQ_ModelTypeEx2 {
 public:
  const char* VQ_DefaultDESCRIPTION() const override { return "Model OWNER\tV8.4"; }
};

TEST(ElementBlock, AddNullEntriesInsertsIntoEveryRun) {
  VQ_LongPtrVectorOwnsData block;
  block.AddNullEntries(0, 0, 6);  // an empty block gets 2 by 3 slots
  ASSERT_EQ(block.Elements(), 6);
  block.AddNullEntries(1, 3, 1);  // a value at position 1 of dimension 1
  EXPECT_EQ(block.Elements(), 8);
  block.AddNullEntries(2, 2, 4);  // a value at position 2 of dimension 0
  EXPECT_EQ(block.Elements(), 12);
  EXPECT_THROW(block.AddNullEntries(0, 5, 1), VQ_Error);  // runs of 5 do not tile 12 slots
}

TEST(OneIndexArrays, FindMakesAnElementOnceAndKeepsIndexOrder) {
  Owner owner;
  RealArray values;
  values.AddProperty(&owner, "VALUE", nullptr, 0, false);
  VQ_Type* three = values.Find(3);
  VQ_Type* one = values.Find(1);
  EXPECT_EQ(values.Find(3), three);
  EXPECT_NE(one, three);
  EXPECT_EQ(values.ElementSlots(), 2);
  EXPECT_EQ(values.ElementAtSlot(0), one);  // slots follow the index order
  EXPECT_EQ(three->DisplayName(), "OWNER.VALUE(3)");
  values.Find(2);
  EXPECT_EQ(values.ElementAtSlot(1)->DisplayName(), "OWNER.VALUE(2)");
}

TEST(OneIndexArrays, ElementByTextAndReadIndex) {
  RealArray values;
  EXPECT_EQ(&values.ElementByText("7)"), values.Find(7));
  EXPECT_THROW(values.ElementByText("x)"), VQ_Error);
  EXPECT_THROW(values.ElementByText("7"), VQ_Error);  // the closing parenthesis is required

  const char* text = " 12 , 4)";
  int first = 0, second = 0;
  ASSERT_TRUE(VQ_Matrix::ReadIndex(text, first, ','));
  ASSERT_TRUE(VQ_Matrix::ReadIndex(text, second, ')'));
  EXPECT_EQ(first, 12);
  EXPECT_EQ(second, 4);

  char buffer[8];
  const char* fits = "abcdefg)";
  EXPECT_TRUE(VQ_Matrix::ReadIndex(fits, buffer, sizeof buffer, ')'));
  EXPECT_STREQ(buffer, "abcdefg");
  const char* tooLong = "abcdefgh)";
  const char* before = tooLong;
  EXPECT_FALSE(VQ_Matrix::ReadIndex(tooLong, buffer, sizeof buffer, ')'));
  EXPECT_EQ(tooLong, before);  // nothing consumed, nothing cut
}

// OWNER.VALUE over the index set VQ_VALUE_SET1, declared as `declared`.
struct DeclaredArray {
  explicit DeclaredArray(const VQ_IntSetValue& declared) {
    nodes.AddProperty(&owner, "VQ_VALUE_SET1", nullptr, 0, false);
    values.AddProperty(&owner, "VALUE", nullptr, 0, false);
    values.SetDim(nodes);
    VQ_Value wrapped(declared, 0u, 0u, 1);
    owner.InitialiseInternalIndexSet(nodes, &wrapped, 1);
  }
  Owner owner;
  VQ_INTEGERSET nodes;
  RealArray values;
};

TEST(OneIndexArrays, StrictLookupsRefuseElementsOutsideTheDeclaredSet) {
  DeclaredArray array(VQ_IntSetValue(0, 4));
  RealArray& values = array.values;
  values.Find(9);  // outside the passes anything goes
  {
    VQ_StrictLookups strict;
    EXPECT_NE(values.Find(4), nullptr);
    EXPECT_NE(values.Find(9), nullptr);  // exists already
    try {
      values.Find(-1);
      FAIL() << "no error";
    } catch (const VQ_Error& error) {
      EXPECT_STREQ(error.what(), "OWNER.VALUE(-1) lies outside the declared index set VQ_VALUE_SET1");
    }
  }
}

// The elements whose index lies outside the declared set, and only those,
// whether the values lie in the set's runs whole or not.
TEST(OneIndexArrays, ElementsOutsideTheDeclaredSetAreFound) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> declared;  // runs
    std::vector<int> made;
    std::vector<int> outside;
  };
  const Case cases[] = {
      {"a grid inside its set", {{0, 4}}, {0, 1, 2, 3, 4}, {}},
      {"one above the set", {{0, 4}}, {2, 3, 9}, {9}},
      {"one below the set", {{0, 4}}, {-1, 0}, {-1}},
      {"two runs, each inside one", {{0, 2}, {5, 7}}, {0, 1, 2, 5, 6, 7}, {}},
      {"a run across a gap", {{0, 2}, {5, 7}}, {1, 2, 3, 4, 5, 6}, {3, 4}},
      {"runs that touch", {{0, 2}, {3, 5}}, {0, 1, 2, 3, 4, 5}, {}},
      {"nothing made", {{0, 4}}, {}, {}},
  };
  for (const Case& c : cases) {
    VQ_IntSetValue declared;
    for (const auto& [low, high] : c.declared) declared += VQ_IntSetValue(low, high);
    DeclaredArray array(declared);
    for (int index : c.made) array.values.Find(index);
    std::set<VQ_Type*> expected;
    for (int index : c.outside) expected.insert(array.values.Find(index));
    const std::vector<VQ_Type*> found = array.values.ElementsOutsideDeclaredSets();
    EXPECT_EQ(std::set<VQ_Type*>(found.begin(), found.end()), expected) << c.what;
    EXPECT_EQ(found.size(), expected.size()) << c.what;
  }
}

// After a run an array gives back what its set no longer holds, the
// elements outside it and their slots, but for an element with a user value:
// that one stays, found where it was, and is there when the set grows back.
// Inside a transaction, which may need them, nothing goes; nor where memory
// has run out.
TEST(OneIndexArrays, ElementsOutsideTheSetGoButThoseWithAUserValue) {
  DeclaredArray array(VQ_IntSetValue(0, 4));
  RealArray& values = array.values;
  std::vector<VQ_Type*> made;
  for (int index = 0; index <= 9; ++index) made.push_back(values.Find(index));
  XUValue given;
  given.SetReal(2.5);
  static_cast<VQ_REALVARIABLE*>(made[7])->SetUserValue(given);
  {
    VQ_AssignmentTransaction open;
    vq_rt::DropElementsOutsideIndexSets(array.owner);
    EXPECT_EQ(values.ElementSlots(), 10);
  }
  // Without memory to walk the tree, all stays as it was, and the run goes on.
  exhaustible_new::FailFrom(1);
  EXPECT_NO_THROW(vq_rt::DropElementsOutsideIndexSets(array.owner));
  exhaustible_new::Disarm();
  EXPECT_EQ(values.ElementSlots(), 10);
  const long long live = vq_rt::GetHeapStats().liveBlocks;
  vq_rt::DropElementsOutsideIndexSets(array.owner);
  EXPECT_EQ(live - vq_rt::GetHeapStats().liveBlocks, 4);  // 5, 6, 8 and 9
  ASSERT_EQ(values.ElementSlots(), 6);
  const std::vector<int> kept = {0, 1, 2, 3, 4, 7};
  for (int slot = 0; slot < 6; ++slot) {
    EXPECT_EQ(values.IndexValues(0)->IntegerAt(slot), kept[static_cast<size_t>(slot)]);
    EXPECT_EQ(values.ElementAtSlot(slot), made[static_cast<size_t>(kept[static_cast<size_t>(slot)])]);
  }
  VQ_Value grown(VQ_IntSetValue(0, 9), 0u, 0u, 1);
  array.owner.InitialiseInternalIndexSet(array.nodes, &grown, 1);
  EXPECT_EQ(values.Find(7), made[7]);
  EXPECT_EQ(static_cast<VQ_REALVARIABLE*>(made[7])->v(), 2.5);
  vq_rt::DropElementsOutsideIndexSets(array.owner);  // all inside: nothing goes
  EXPECT_EQ(values.ElementSlots(), 6);
  EXPECT_NE(values.Find(8), nullptr);
  EXPECT_EQ(values.ElementSlots(), 7);
}

// Whatever moves the run of index values (a value below it, above it, one
// apart from it, a look-up refused after its value went in), every index
// goes on finding its own element.
TEST(OneIndexArrays, ElementsKeepTheirIndicesWhenTheRunMoves) {
  const std::vector<std::pair<const char*, int>> newValues = {{"below", -2}, {"above", 7}, {"apart", 12}};
  for (const auto& [where, value] : newValues) {
    RealArray values;  // no declared set: the values go in one by one
    std::vector<VQ_Type*> made;
    for (int index = 0; index <= 4; ++index) made.push_back(values.Find(index));
    values.Find(value);
    for (int index = 0; index <= 4; ++index)
      EXPECT_EQ(values.Find(index), made[static_cast<size_t>(index)]) << where << " " << index;
  }
  DeclaredArray array(VQ_IntSetValue(0, 4));
  RealArray& values = array.values;
  std::vector<VQ_Type*> made;
  for (int index = 0; index <= 4; ++index) made.push_back(values.Find(index));
  {
    VQ_StrictLookups strict;
    EXPECT_THROW(values.Find(-1), VQ_Error);  // refused once -1 is among the values
    for (int index = 0; index <= 4; ++index) {
      EXPECT_EQ(values.Find(index), made[static_cast<size_t>(index)]) << "refused " << index;
      EXPECT_EQ(values.ElementAtSlot(values.CurrentOffset()), made[static_cast<size_t>(index)]) << index;
    }
  }
}

// An index set of many runs, as the interior of collocation elements: each
// index finds its own element whatever order the look-ups come in, and an
// index between the runs is refused during the passes.
TEST(OneIndexArrays, LookUpsInASetOfManyRunsFindTheirOwnElements) {
  VQ_IntSetValue interior;  // 1..3, 5..7, ..., 37..39: elements of four intervals
  for (int element = 0; element < 10; ++element)
    for (int node = 1; node <= 3; ++node) interior += 4 * element + node;
  DeclaredArray array(interior);
  RealArray& values = array.values;
  std::vector<VQ_Type*> first(40, nullptr);
  for (int index = 1; index < 40; ++index)
    if (index % 4 != 0) first[static_cast<size_t>(index)] = values.Find(index);
  EXPECT_EQ(values.ElementSlots(), 30);
  const std::vector<std::vector<int>> orders = {
      {1, 2, 3, 5, 6, 7, 9},           // along the runs
      {39, 38, 37, 35, 34, 33, 3},     // backwards
      {5, 37, 1, 22, 23, 6, 7, 9, 5},  // jumping about
  };
  VQ_StrictLookups strict;
  for (const auto& order : orders)
    for (int index : order) {
      EXPECT_EQ(values.Find(index), first[static_cast<size_t>(index)]) << index;
      EXPECT_EQ(values.ElementAtSlot(values.CurrentOffset()), first[static_cast<size_t>(index)]) << index;
    }
  for (int outside : {0, 4, 20, 40, -3}) EXPECT_THROW(values.Find(outside), VQ_Error) << outside;
  EXPECT_EQ(values.Find(7)->DisplayName(), "OWNER.VALUE(7)");
}

// Elements made out of order in a set of many runs, each look-up far from
// the last, land in their own slots under their own names.
TEST(OneIndexArrays, ElementsMadeFarApartInASetOfManyRunsTakeTheirOwnSlots) {
  VQ_IntSetValue interior;
  for (int element = 0; element < 10; ++element)
    for (int node = 1; node <= 3; ++node) interior += 4 * element + node;
  DeclaredArray array(interior);
  RealArray& values = array.values;
  const std::vector<std::pair<int, int>> indexAndSlot = {{37, 27}, {1, 0}, {22, 16}, {6, 4}, {39, 29}};
  for (const auto& [index, slot] : indexAndSlot) {
    VQ_Type* made = values.Find(index);
    ASSERT_NE(made, nullptr) << index;
    EXPECT_EQ(values.CurrentOffset(), slot) << index;
    EXPECT_EQ(values.ElementAtSlot(slot), made) << index;
    EXPECT_EQ(made->DisplayName(), "OWNER.VALUE(" + std::to_string(index) + ")");
  }
  EXPECT_EQ(values.ElementSlots(), 30);
  int made = 0;
  for (int slot = 0; slot < values.ElementSlots(); ++slot) made += values.ElementAtSlot(slot) != nullptr;
  EXPECT_EQ(made, 5);
}

// A grid's block, laid whole, takes its pages apart from the heap's, and
// gives them all back with the array: a mid-sized block its small pages, a
// larger one a whole huge page.
TEST(OneIndexArrays, ALargeLaidBlockGivesItsMemoryBack) {
  DeclaredArray warm(VQ_IntSetValue(0, 3));
  ASSERT_NE(warm.values.Find(0), nullptr);  // the slabs an array needs are there from now on
  const struct {
    int slots;
    long long mapped;
  } kCases[] = {{10000, 81920}, {100000, 2 << 20}};
  for (const auto& c : kCases) {
    const long long before = vq_rt::GetHeapStats().mappedBytes;
    long long during = 0;
    {
      DeclaredArray array(VQ_IntSetValue(0, c.slots - 1));
      ASSERT_NE(array.values.Find(c.slots / 2), nullptr);
      EXPECT_EQ(array.values.ElementSlots(), c.slots);
      EXPECT_EQ(array.values.ElementAtSlot(c.slots - 1), nullptr);
      during = vq_rt::GetHeapStats().mappedBytes;
    }
    if (during == before) GTEST_SKIP() << "this build keeps such blocks on the ordinary heap";
    EXPECT_EQ(during - before, c.mapped) << c.slots;
    EXPECT_EQ(vq_rt::GetHeapStats().mappedBytes, before) << c.slots;
  }
}

TEST(OneIndexArrays, CopiesGetTheirOwnBlockOfTheSameShape) {
  RealArray values;
  values.Find(1);
  values.Find(2);
  RealArray copy(values);
  EXPECT_EQ(copy.ElementSlots(), 2);
  EXPECT_EQ(copy.ElementAtSlot(0), nullptr);
  VQ_Type* made = copy.Find(2);
  EXPECT_NE(made, values.Find(2));
  EXPECT_EQ(copy.ElementSlots(), 2);
  RealArray assigned;
  assigned.Find(5);
  assigned = values;
  EXPECT_EQ(assigned.ElementSlots(), 2);
  EXPECT_EQ(assigned.NewElements(), 2);
  EXPECT_EQ(assigned.NewElements(), 0);
}

TEST(OneIndexArrays, StringIndices) {
  NameArray ports;
  VQ_Type* a = ports.Find("Inlet");
  EXPECT_EQ(ports.Find("inlet"), a);  // string indices ignore case
  ports.CreateMissingArrayElement("outlet)");
  EXPECT_EQ(ports.ElementSlots(), 2);
  // An index of any length is read whole: not refused, not cut short.
  const std::string longName(200, 'x');
  ports.CreateMissingArrayElement((longName + ")").c_str());
  EXPECT_EQ(ports.ElementSlots(), 3);
  ports.Find(longName.c_str());
  EXPECT_EQ(ports.ElementSlots(), 3);
}

// A transaction that is not committed puts back the values it replaced and
// takes away the elements it made, however often they were assigned.
TEST(OneIndexArrays, AFailedTransactionUndoesAssignmentsAndMadeElements) {
  RealArray values;
  auto* kept = static_cast<VQ_REALVARIABLE*>(values.Find(1));
  VQ_Value before(1.5, 0, 0, 1);
  kept->Assign(&before);
  for (const bool commit : {false, true}) {
    {
      VQ_AssignmentTransaction transaction;
      VQ_Value changed(2.5, 0, 0, 2);
      kept->Assign(&changed);
      auto* made = static_cast<VQ_REALVARIABLE*>(values.Find(2));
      for (double x : {3.5, 4.5}) {
        VQ_Value v(x, 0, 0, 3);
        made->Assign(&v);
      }
      {
        VQ_AssignmentTransaction nested;  // the outermost one does the work
        VQ_Value again(5.5, 0, 0, 4);
        made->Assign(&again);
        kept->Assign(&again);
      }
      if (commit) transaction.Commit();
    }
    EXPECT_EQ(kept->Real(), commit ? 5.5 : 1.5);
    // The slot the failed one grew goes with its element.
    ASSERT_EQ(values.ElementSlots(), commit ? 2 : 1);
    EXPECT_EQ(values.ElementAtSlot(0), kept);
    if (commit) {
      EXPECT_EQ(static_cast<VQ_REALVARIABLE*>(values.ElementAtSlot(1))->Real(), 5.5);
    }
  }
}

// Each transaction puts back what it replaced, whatever the ones before it
// kept: a value a committed transaction assigned, and an element it made
// and assigned, come back when a later one fails.
TEST(OneIndexArrays, ALaterFailedTransactionPutsBackWhatACommittedOneLeft) {
  RealArray values;
  auto* kept = static_cast<VQ_REALVARIABLE*>(values.Find(1));
  auto assign = [](VQ_REALVARIABLE& variable, double x) {
    VQ_Value value(x, 0, 0, 1);
    variable.Assign(&value);
  };
  assign(*kept, 1.5);
  VQ_REALVARIABLE* made = nullptr;
  {
    VQ_AssignmentTransaction transaction;
    assign(*kept, 2.5);
    made = static_cast<VQ_REALVARIABLE*>(values.Find(2));
    assign(*made, 3.5);
    transaction.Commit();
  }
  for (int round = 0; round < 2; ++round) {
    {
      VQ_AssignmentTransaction transaction;
      assign(*kept, 4.5);
      assign(*made, 5.5);
    }
    EXPECT_EQ(kept->Real(), 2.5) << "round " << round;
    EXPECT_EQ(made->Real(), 3.5) << "round " << round;
    ASSERT_EQ(values.ElementAtSlot(1), made) << "round " << round;
  }
}

// Whatever order a failed transaction made elements in (along the slots,
// against them, apart, past the block's end alone, or in two arrays by
// turns, growing a block between elements already made), it takes away
// exactly those, and no memory stays.
TEST(OneIndexArrays, AFailedTransactionTakesAwayEveryElementItMadeInAnyOrder) {
  struct Case {
    const char* what;
    std::vector<int> first, second;  // indices looked up, in turn, in two arrays
  };
  const Case cases[] = {
      {"along the slots", {1, 2, 3, 4, 5, 6}, {}},
      {"past the end alone", {10, 11, 12}, {}},
      {"against the slots", {6, 5, 4, 3, 2, 1}, {}},
      {"apart and back", {2, 4, 3, 8, 7, 1}, {}},
      {"two arrays by turns", {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"a block grown between", {10, 11, 12, 5, 13, 6}, {20, 19, 30}},
  };
  for (const Case& c : cases)
    for (const bool commit : {false, true}) {
      RealArray first, second;
      VQ_Type* kept = first.Find(9);
      const long long before = vq_rt::GetHeapStats().liveBlocks;
      {
        VQ_AssignmentTransaction transaction;
        for (size_t k = 0; k < std::max(c.first.size(), c.second.size()); ++k) {
          if (k < c.first.size()) first.Find(c.first[k]);
          if (k < c.second.size()) second.Find(c.second[k]);
        }
        if (commit) transaction.Commit();
      }
      auto held = [](const RealArray& array) {
        std::vector<VQ_Type*> elements;
        for (int slot = 0; slot < array.ElementSlots(); ++slot)
          if (array.ElementAtSlot(slot) != nullptr) elements.push_back(array.ElementAtSlot(slot));
        return elements;
      };
      if (commit) {
        EXPECT_EQ(held(first).size(), c.first.size() + (first.Find(9) == kept ? 1u : 0u)) << c.what;
        EXPECT_EQ(held(second).size(), c.second.size()) << c.what;
      } else {
        EXPECT_EQ(held(first), std::vector<VQ_Type*>{kept}) << c.what;
        EXPECT_TRUE(held(second).empty()) << c.what;
        EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, before) << c.what;
        // The blocks and their values are as they were, and grow again as
        // they did.
        EXPECT_EQ(first.ElementSlots(), 1) << c.what;
        EXPECT_EQ(first.IndexValues(0)->SetSize(), 1) << c.what;
        EXPECT_EQ(second.ElementSlots(), 0) << c.what;
        EXPECT_EQ(second.IndexValues(0)->SetSize(), 0) << c.what;
        for (const int index : c.first) first.Find(index);
        EXPECT_EQ(first.Find(9), kept) << c.what;
        EXPECT_EQ(first.ElementSlots(), static_cast<int>(c.first.size() + 1)) << c.what;
        EXPECT_EQ(held(first).size(), c.first.size() + 1) << c.what;
      }
    }
}

}  // namespace

// A failed transaction of a grid's size (its log of made elements spans
// several chunks) takes away every element it made, also where one of the
// arrays it made them in goes away before it ends: that array's part of the
// log is dropped and the rest stays in order.
TEST(OneIndexArrays, AFailedTransactionOfAGridsSizeTakesAwayWhatItMade) {
  constexpr int kNodes = 300000;  // 2.4 MB of pointers: more than one chunk
  struct Case {
    const char* what;
    bool dropMiddle;  // the middle of three arrays goes away inside the transaction
  };
  for (const Case c : {Case{"three arrays", false}, Case{"the middle one gone", true}}) {
    const long long before = vq_rt::GetHeapStats().liveBlocks;
    RealArray first, last;
    auto* middle = new RealArray;
    const long long mappedBefore = vq_rt::GetHeapStats().mappedBytes;
    {
      VQ_AssignmentTransaction transaction;
      for (RealArray* array : {&first, middle, &last})
        for (int i = 1; i <= kNodes; ++i) array->Find(i);
      if (c.dropMiddle) {
        delete middle;
        middle = nullptr;
      }
      for (int i = kNodes; i > kNodes - 10; --i) first.Find(i + 10);  // a run against the slots after the gap
    }
    for (const RealArray* array : {&first, &last}) {
      int held = 0;
      for (int slot = 0; slot < array->ElementSlots(); ++slot) held += array->ElementAtSlot(slot) != nullptr;
      EXPECT_EQ(held, 0) << c.what;
      EXPECT_EQ(array->ElementSlots(), 0) << c.what;
    }
    // Nor does the room of the slots: the blocks it grew, 2.4 MB each, are
    // given back. The heap may keep a slab of the elements' size.
    EXPECT_LE(vq_rt::GetHeapStats().mappedBytes - mappedBefore, 2 << 20) << c.what;
    delete middle;
    EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, before) << c.what;  // every element freed
  }
}
