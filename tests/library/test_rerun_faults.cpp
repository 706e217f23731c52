// A model driven once, its settings then changed so that its grid moves:
// whichever single allocation of that second drive is refused, the error
// reaches the caller as out of memory, and the next drive gives exactly
// what a fresh model with the same settings gives. The refused drive has
// grown and shrunk index sets, arrays, values and equation records before
// it fails; all of it must be put back, or left whole for the next drive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "vq_error.h"
#include "vq_memory.h"
#include "support/driven_model.h"
#include "support/exhaustible_new.h"
#include "support/failing_malloc.h"
#include "support/lookup_model.h"

namespace {

struct Move {
  const char* name;
  const char* type;
  VQ_ModelType* (*factory)();
  Settings first, then;
};

void PrintTo(const Move& move, std::ostream* out) { *out << move.name; }

// Small grids: every allocation of the second drive is refused in turn.
const Move kMoves[] = {
    {"DomainAlone", "DOMAIN", DOMAINFactory, {{"LENGTH", "2.0"}},
     {{"DISCRETIZATIONMETHOD", "OCFE3"}, {"NUMSECTIONS", "2"}}},
    {"Distribution1D",
     "DISTRIBUTION1D",
     DISTRIBUTION1DFactory,
     {{"XDOMAIN.DISCRETIZATIONMETHOD", "BFD1"}, {"XDOMAIN.SPACINGPREFERENCE", "0.25"}, {"INTEGRALS", "idx"}},
     {{"XDOMAIN.DISCRETIZATIONMETHOD", "OCFE3"}, {"XDOMAIN.NUMSECTIONS", "2"}}},
    // Finer along x, coarser along y: one set grows while the other shrinks.
    {"Distribution2D",
     "DISTRIBUTION2D",
     DISTRIBUTION2DFactory,
     {{"XDOMAIN.SPACINGPREFERENCE", "0.5"}, {"YDOMAIN.SPACINGPREFERENCE", "0.25"}, {"INTEGRALS", "idx,idxdy"}},
     {{"XDOMAIN.DISCRETIZATIONMETHOD", "OCFE2"}, {"XDOMAIN.SPACINGPREFERENCE", "0.25"},
      {"YDOMAIN.SPACINGPREFERENCE", "0.5"}}},
    // A call of INTERP, described anew in each counting pass, over a table
    // that shrinks or grows; its equation is evaluated too.
    {"InterpTableShrinks", "LOOKUP", LOOKUPFactory, {{"N", "4"}, {"XA(1)", "1.0"}, {"XA(2)", "2.0"}},
     {{"N", "2"}, {"X", "1.5"}}},
    {"InterpTableGrows", "LOOKUP", LOOKUPFactory, {{"N", "2"}, {"XA(1)", "1.0"}, {"XA(2)", "2.0"}},
     {{"N", "3"}, {"XA(3)", "4.0"}, {"X", "3.0"}}},
};

// One allocation refused: the k-th from when it is armed. Of malloc, where
// this program's failing malloc is the one called; where the address
// sanitizer's comes first, of operator new, from which the runtime heap
// then takes every block too. Or of the runtime heap alone, whose small
// blocks come from its own slabs in a plain build, not from malloc.
enum class Source { Malloc, RuntimeHeap };

bool MallocIsTheFailingOne() {
  const long long before = failing_malloc_calls();
  void* volatile block = std::malloc(1);
  std::free(block);
  return failing_malloc_calls() != before;
}

class Refusal {
 public:
  explicit Refusal(Source source) : m_Source(source) {}

  void Arm(long long k) {
    m_Armed = true;
    m_K = k;
    m_Calls = Calls();
    m_Refused = vq_rt::GetHeapStats().refused;
    if (m_Source == Source::RuntimeHeap) vq_rt::RefuseAllocations(1, k - 1);
    else if (s_FailingMalloc) failing_malloc_fail_in(k);
    else exhaustible_new::FailIn(k);
  }
  void Disarm() {
    if (!m_Armed) return;
    m_Armed = false;
    if (m_Source == Source::RuntimeHeap) {
      vq_rt::RefuseAllocations(0);
      m_Reached = vq_rt::GetHeapStats().refused != m_Refused;
    } else {
      if (s_FailingMalloc) failing_malloc_fail_in(0);
      else exhaustible_new::Disarm();
      m_Reached = Calls() - m_Calls >= m_K;
    }
  }
  // Whether the armed allocation was reached, and so refused.
  bool Reached() const { return m_Reached; }

 private:
  long long Calls() const { return s_FailingMalloc ? failing_malloc_calls() : exhaustible_new::Calls(); }

  static inline const bool s_FailingMalloc = MallocIsTheFailingOne();
  Source m_Source;
  bool m_Armed = false;
  bool m_Reached = false;
  long long m_K = 0;
  long long m_Calls = 0;
  long long m_Refused = 0;
};

// The first line where two outcomes part, for a message of one line.
std::string FirstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
    const std::string a = i < got.size() ? got[i] : "(none)", b = i < want.size() ? want[i] : "(none)";
    if (a != b) return "line " + std::to_string(i + 1) + ": " + a + ", where a fresh model gives " + b;
  }
  return "";
}

// How a call ends: "" where it returns, else what it throws.
template <class Call>
std::string Ending(Call call) {
  try {
    call();
    return "";
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return e.what();
  }
}

class RefusedRerun : public testing::TestWithParam<Move> {};

TEST_P(RefusedRerun, AfterEachRefusedAllocationTheModelDrivesAsAFreshOne) {
  const Move& move = GetParam();
  const long long live = vq_rt::GetHeapStats().liveBlocks;
  std::vector<std::string> fresh;
  {
    DrivenModel model(move.type, move.factory);
    model.Set(move.first);
    fresh = model.SetAndDrive(move.then);
  }
  for (const Source source : {Source::Malloc, Source::RuntimeHeap}) {
    const char* what = source == Source::Malloc ? "malloc" : "runtime heap";
    long long refusals = 0;
    for (long long k = 1;; ++k) {
      SCOPED_TRACE(std::string(move.name) + ", " + what + " allocation " + std::to_string(k) + " of the rerun refused");
      {
        DrivenModel model(move.type, move.factory);
        model.Set(move.first);
        model.Run();
        model.Set(move.then);
        Refusal refusal(source);
        const std::string ending = Ending([&] {
          model.Run([&](auto run) {
            refusal.Arm(k);
            run();
            refusal.Disarm();
          });
        });
        refusal.Disarm();
        if (!refusal.Reached()) {
          // The whole rerun was served: every allocation of it has been refused in turn.
          ASSERT_EQ(ending, "") << "the rerun, served in full";
          break;
        }
        ++refusals;
        // Running out of memory is no refusal of the model's input.
        EXPECT_TRUE(ending.empty() || ending == "out of memory") << "out of memory reported as: " << ending;
        std::vector<std::string> again;
        ASSERT_EQ(Ending([&] { again = model.Drive(); }), "") << "the drive after; the refused one: " << ending;
        ASSERT_EQ(FirstDifference(again, fresh), "") << "the refused drive: " << ending;
      }
      ASSERT_EQ(vq_rt::GetHeapStats().liveBlocks, live) << "blocks leaked";
    }
    // A rerun that shrinks may take nothing of the runtime heap; none takes nothing of malloc.
    if (source == Source::Malloc) {
      EXPECT_GT(refusals, 0) << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(GridMoves, RefusedRerun, testing::ValuesIn(kMoves),
                         [](const testing::TestParamInfo<Move>& info) { return std::string(info.param.name); });

}  // namespace
