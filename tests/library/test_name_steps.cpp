// The steps a link takes up the names, counted rather than timed: each step
// reads an object's rare fields under the runtime's lock on their table, so
// the locks this thread takes count them. The program puts its own
// pthread_mutex_lock before the C library's, which the runtime calls.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <vector>

#include "support/link_chain.h"

namespace {

// The locks this thread took while counting; null while not counting.
thread_local long long* t_Locks = nullptr;

using LockFunction = int (*)(pthread_mutex_t*);
std::atomic<LockFunction> g_Lock{nullptr};

// The locks the thread takes while `body` runs.
template <class Body>
long long LocksTaken(Body body) {
  long long locks = 0;
  t_Locks = &locks;
  body();
  t_Locks = nullptr;
  return locks;
}

}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
  if (t_Locks != nullptr) ++*t_Locks;
  LockFunction lock = g_Lock.load(std::memory_order_relaxed);
  if (lock == nullptr) {
    lock = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    g_Lock.store(lock, std::memory_order_relaxed);
  }
  return lock(mutex);
}

namespace {

// As long as the chains the names tests drive: a walk up the names from
// every link would take hundreds of millions of steps.
constexpr int kLinks = 30000;

// Linked from the head, each link is named below all those linked before
// it; from the tail, above them. Both take a few steps a link, not steps
// that grow with the chain: the head at most a few times the tail's. So
// too with a name taken back elsewhere between each two links, which the
// chain's names do not go through.
TEST(NameSteps, LinkingAChainFromItsHeadTakesAsFewStepsALinkAsFromItsTail) {
  for (const bool unrelated : {false, true}) {
    SCOPED_TRACE(unrelated ? "an unrelated link and unlink between links" : "the chain alone");
    long long locks[2] = {};
    for (const bool fromHead : {false, true}) {
      const std::vector<VQ_LINK*> links = NewLinks(kLinks);
      const std::vector<VQ_LINK*> other = NewLinks(2);
      other[1]->AddRef();
      locks[fromHead] = LocksTaken([&] { LinkChain(links, fromHead, unrelated ? other : std::vector<VQ_LINK*>{}); });
      links[0]->Release();
      for (VQ_LINK* link : other) link->Release();
    }
    const long long fromTail = locks[false], fromHead = locks[true];
    // A name is kept under the lock: the count sees the table.
    ASSERT_GE(fromTail, kLinks - 1);
    EXPECT_LE(fromHead, 8 * fromTail) << fromHead << " locks from the head, " << fromTail << " from the tail";
  }
}

}  // namespace
