// Instances that nothing holds any more are leaks the leak checker reports,
// whatever the runtime's own tables know of them. A program of its own,
// built with the address sanitizer: it asks for a leak check while it runs,
// and gives back what it leaked before it ends, whose own check then finds
// nothing.
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "support/link_chain.h"
#include "vq_driver.h"

namespace {

// A member with a description and a direction: rare fields of its own.
class VQ_DESCRIBED : public VQ_GeneratedLevel<VQ_DESCRIBED, VQ_ModelTypeEx2> {
 public:
  static const char* VQ_ContainerId() { return "Model DESCRIBED\tV8.4"; }
  explicit VQ_DESCRIBED(bool construct = true) {
    if (construct) Register(X, "X", "a variable with a description", kDirectionOut);
  }
  VQ_REALVARIABLE X;
};

// The instances a case leaked, by their addresses complemented: no word of
// this program keeps one reachable.
std::vector<std::uintptr_t> g_Leaked;
void Leak(VQ_ModelType* instance) { g_Leaked.push_back(~reinterpret_cast<std::uintptr_t>(instance)); }
template <class T = VQ_LINK>
T* Leaked(size_t k) {
  return static_cast<T*>(reinterpret_cast<VQ_ModelType*>(~g_Leaked[k]));
}

struct Case {
  const char* what;
  std::function<void()> leak;     // leaks instances, each passed to Leak
  std::function<void()> giveBack;  // frees them
};

TEST(LeakChecks, AnInstanceNothingHoldsIsReportedWhateverTheRuntimeKnowsOfIt) {
  const Case cases[] = {
      {"an instance with no rare fields",
       [] {
         VQ_LINK* link = vq_rt::New<VQ_LINK>(true);
         link->AddRef();
         Leak(link);
       },
       [] { Leaked(0)->Release(); }},
      {"an instance whose member has rare fields",
       [] {
         auto* described = vq_rt::New<VQ_DESCRIBED>(true);
         described->AddRef();
         Leak(described);
       },
       [] { Leaked<VQ_DESCRIBED>(0)->Release(); }},
      // The instance the reference holds is named after it.
      {"a chain of two, its head held once too often",
       [] {
         const std::vector<VQ_LINK*> links = NewLinks(2);
         links[0]->NEXT.Link(links[1]);
         Leak(links[0]);
       },
       [] { Leaked(0)->Release(); }},
      // Its variables have columns of the equation pattern.
      {"the same chain driven",
       [] {
         const std::vector<VQ_LINK*> links = NewLinks(2);
         links[0]->NEXT.Link(links[1]);
         vq_rt::Driver(*links[0]).Run();
         Leak(links[0]);
       },
       [] { Leaked(0)->Release(); }},
      {"two top-level instances whose references link each other",
       [] {
         const std::vector<VQ_LINK*> links = NewLinks(2);
         links[0]->NEXT.Link(links[1]);
         links[1]->NEXT.Link(links[0]);
         Leak(links[0]);
         Leak(links[1]);
         links[0]->Release();
       },
       [] {
         VQ_LINK* first = Leaked(0);
         first->AddRef();
         first->NEXT.Link(nullptr);
         first->Release();
       }},
  };
  ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a leak before any case";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made in a thread of its own, whose stack is gone when the checker
    // reads the program's memory.
    std::thread(c.leak).join();
    std::fprintf(stderr, "The leak check below is to report %s:\n", c.what);
    EXPECT_NE(__lsan_do_recoverable_leak_check(), 0) << "not reported";
    c.giveBack();
    g_Leaked.clear();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "not given back";
  }
}

}  // namespace
