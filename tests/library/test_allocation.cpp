// Every object the library creates lives on the runtime's heap; the
// library's replacement allocator stays inside the library.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vq_driver.h"
#include "vq_generic.h"
#include "vq_instances.h"
#include "vq_interp.h"
#include "vq_links.h"
#include "vq_memory.h"
#include "vq_procedures.h"
#include "vq_recorder.h"
#include "vq_toplevel_types.h"
#if !defined(_WIN32)
#include "support/own_allocators.h"
#endif

namespace {

TEST(Allocation, LibraryObjectsComeFromTheRuntimeHeapAndGoBack) {
  vq_rt::HeapStats before = vq_rt::GetHeapStats();
  VQ_ModelType* model = GENERICMODELFactory();
  ASSERT_NE(model, nullptr);
  vq_rt::HeapStats made = vq_rt::GetHeapStats();
  EXPECT_EQ(made.allocations, before.allocations + 1);
  EXPECT_EQ(made.liveBlocks, before.liveBlocks + 1);
  EXPECT_EQ(model->RefCount(), 1u);  // the factory's one reference
  model->Release();
  EXPECT_EQ(vq_rt::GetHeapStats().liveBlocks, before.liveBlocks);
}

TEST(Allocation, ARefusedAllocationGivesNullAndRunsNoConstructor) {
  vq_rt::Recorder::Clear();
  vq_rt::Recorder::Enable(true);
  vq_rt::HeapStats before = vq_rt::GetHeapStats();
  vq_rt::RefuseAllocations(1);
  VQ_ModelType* model = GENERICMODELFactory();
  vq_rt::Recorder::Enable(false);
  EXPECT_EQ(model, nullptr);
  EXPECT_TRUE(vq_rt::Recorder::Events().empty()) << "a constructor or AddRef ran";
  vq_rt::HeapStats after = vq_rt::GetHeapStats();
  EXPECT_EQ(after.refused, before.refused + 1);
  EXPECT_EQ(after.liveBlocks, before.liveBlocks);
  // The next allocation is served again.
  model = GENERICMODELFactory();
  ASSERT_NE(model, nullptr);
  model->Release();
}

TEST(Allocation, ARefusalCanWaitForTheKthAllocation) {
  vq_rt::RefuseAllocations(1, 2);
  std::vector<VQ_ModelType*> made;
  for (int i = 0; i < 4; ++i) made.push_back(GENERICMODELFactory());
  EXPECT_NE(made[0], nullptr);
  EXPECT_NE(made[1], nullptr);
  EXPECT_EQ(made[2], nullptr);
  EXPECT_NE(made[3], nullptr);
  vq_rt::RefuseAllocations(1, 5);
  vq_rt::RefuseAllocations(0);  // withdrawn before it was reached
  for (int i = 0; i < 7; ++i) made.push_back(GENERICMODELFactory());
  for (VQ_ModelType* model : made)
    if (model) model->Release();
  EXPECT_EQ(std::count(made.begin(), made.end(), nullptr), 1);
}

// Blocks given back in older slabs, here and there, serve the next ones:
// as many made again as were freed take no memory more. Every third block of
// several slabs goes, so that no slab empties and none is released.
TEST(Allocation, BlocksFreedInOlderSlabsAreMadeAgainWithoutGrowing) {
  constexpr int kBlocks = 150000;  // of 48 bytes: three slabs and more
  std::vector<void*> blocks(kBlocks);
  const long long start = vq_rt::GetHeapStats().mappedBytes;
  for (void*& block : blocks) ASSERT_NE(block = vq_rt::AllocateObject(48), nullptr);
  const long long full = vq_rt::GetHeapStats().mappedBytes;
  if (full == start) {
    for (void* block : blocks) MyFree(block);
    GTEST_SKIP() << "this build keeps no slabs: small blocks come from the C library's heap";
  }
  for (int i = 0; i < kBlocks; i += 3) MyFree(blocks[static_cast<size_t>(i)]);
  EXPECT_EQ(vq_rt::GetHeapStats().mappedBytes, full);
  for (int i = 0; i < kBlocks; i += 3) ASSERT_NE(blocks[static_cast<size_t>(i)] = vq_rt::AllocateObject(48), nullptr);
  EXPECT_EQ(vq_rt::GetHeapStats().mappedBytes, full);
  for (void* block : blocks) MyFree(block);
}

TEST(Allocation, TheHostsAndTheRuntimesOwnAllocationsStayOffTheRuntimeHeap) {
  vq_rt::HeapStats before = vq_rt::GetHeapStats();
  {
    int* number = new int(3);
    std::vector<int> numbers(1000, 1);
    std::string text(500, 'x');
    VQ_STRINGPARAMETER notes(true);  // the runtime's own storage of a long value
    XUValue value;
    value.SetString(text.c_str());
    notes.SetUserValue(value);
    delete number;
  }
  EXPECT_EQ(vq_rt::GetHeapStats().allocations, before.allocations);
}

// A top-level type made by its factory, a domain linked to each reference
// to a domain, driven as the host drives it, released.
void Drive(VQ_ModelType* (*factory)()) {
  VQ_ModelType* model = factory();
  ASSERT_NE(model, nullptr);
  for (int i = 0; i < model->PropertyCount(); ++i)
    if (auto* reference = dynamic_cast<VQ_ExternalBase*>(model->PropertyAt(i));
        reference != nullptr && std::string(reference->ExternalTypeName()) == VQ_DOMAIN::VQ_ContainerId()) {
      VQ_ModelType* domain = DOMAINFactory();
      reference->Link(domain);
      domain->Release();
    }
  vq_rt::Driver(*model).Run();
  model->Release();
}

// An INTERP call over a table of three points, bound as a model binds it and
// evaluated, so that it holds its derivative index arrays; a copy and an
// assigned one build their own.
void EvaluateInterp() {
  vq_rt::SetProcedureLibraryDirectory(BRANTEL_LIBRARY_DIR);
  VQ_REALVARIABLE x, y;
  std::vector<VQ_REALVARIABLE> xs(3), ys(3);
  VQ_INTEGERPARAMETER n;
  XUValue points;
  points.SetInteger(3);
  n.SetUserValue(points);
  x.SetValue(1.5);
  for (int i = 0; i < 3; ++i) {
    xs[static_cast<size_t>(i)].SetValue(i);
    ys[static_cast<size_t>(i)].SetValue(2.0 * i);
  }
  auto describe = [&](VQProc_INTERPOLATE& call) {
    call.Argument(x);
    for (auto* table : {&xs, &ys}) {
      call.Argument();
      call.SetDimensionSize(3);
      for (VQ_REALVARIABLE& element : *table) call.Element(element);
    }
    call.Argument(n);
    call.Argument(y);
  };
  auto evaluate = [](VQProc_INTERPOLATE& call) {
    double residual = 0.0;
    int count = 0;
    EXPECT_EQ(call.Residuals(&residual, count), 0) << call.ErrorText();
  };
  VQProc_INTERPOLATE call(false, 0);
  describe(call);
  call.LastArgument();
  describe(call);
  evaluate(call);
  VQProc_INTERPOLATE copy(call), assigned(false, 0);
  evaluate(copy);
  assigned = copy;
  evaluate(assigned);
  vq_rt::SetProcedureLibraryDirectory(nullptr);
}

// Every type that takes blocks from the runtime's heap, made, used as a
// model uses it and destroyed, gives every block back.
TEST(Allocation, EveryTypeGivesBackWhatItTookFromTheRuntimeHeap) {
  struct Row {
    std::string what;
    std::function<void()> use;
  };
  std::vector<Row> rows = {
#define BRANTEL_ROW(TYPE) {#TYPE " driven", [] { Drive(TYPE##Factory); }},
      BRANTEL_TOPLEVEL_TYPES(BRANTEL_ROW)
#undef BRANTEL_ROW
      {"an INTERP call, evaluated, copied and assigned", EvaluateInterp},
      {"a multiport's connections, assigned",
       [] {
         VQ_VQ_MIOGENERICPORT multiport, assigned;
         multiport.Connect("inlet", 0);
         multiport.Connect("outlet", 0);
         assigned.Connect("other", 0);
         assigned = multiport;
       }},
      {"array elements, copied and assigned",
       [] {
         VQ_ARRAY_III<VQ_PARTIALDERIVATIVE, VQ_PARTIALDERIVATIVE> cube, assigned;
         VQ_ARRAY_S<VQ_CONNECTIONPORT, VQ_CONNECTIONPORT> ports;
         for (int i = 0; i < 4; ++i) cube(i, i + 1, 2 * i);
         ports.CreateMissingArrayElement("\"a\")");
         auto copy = cube;
         assigned(9, 9, 9);
         assigned = copy;
       }},
      {"a replaceable member's default instance",
       [] {
         VQ_Virtual<VQ_DOMAIN> member;
         EXPECT_EQ((*member).PropertyCount(), 18);
       }},
      {"a global structure reference's dummy",
       [] {
         VQ_GLOBALSTRUCTUREREFNAME<VQ_GENERICSTRUCTURE> reference;
         EXPECT_EQ((*reference).PropertyCount(), 2);
       }},
  };
  for (const Row& row : rows) {
    const vq_rt::HeapStats before = vq_rt::GetHeapStats();
    row.use();
    const vq_rt::HeapStats after = vq_rt::GetHeapStats();
    EXPECT_GT(after.allocations, before.allocations) << row.what << ": nothing came from the runtime's heap";
    EXPECT_EQ(after.liveBlocks, before.liveBlocks) << row.what;
  }
}

// On Windows each module binds its operator new when it is linked; that the
// DLL does not export the library's own is checked on the PE file
// (tests/windows).
#if !defined(_WIN32)
TEST(Allocation, TheLibraryDoesNotExportItsAllocator) {
  void* library = dlopen(BRANTEL_LIBRARY_LOADED_NAME, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(OwnAllocatorExports(library, "GENERICMODELFactory"), std::vector<std::string>{});
  dlclose(library);
}
#endif

}  // namespace
