// malloc, calloc and realloc that fail at a chosen call, as the C library's
// fail, and serve every other. It reaches what a replaced operator new
// cannot: the loader, the C library, the heap's own tables.
//
// Preloaded into a program (LD_PRELOAD), they fail at the call
// BRANTEL_FAIL_ALLOCATION names (counted from 1; none for 0); with
// BRANTEL_COUNT_ALLOCATIONS set, the count of calls is written to standard
// error at exit. Linked into a test program, the test arms them around a
// call of its own (failing_malloc.h). Under the address sanitizer its
// malloc comes first, and these are never reached.
#include "support/failing_malloc.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}

namespace {
long long g_calls = 0;
long long g_failing = -1;  // read at the first call: getenv allocates nothing

void ReadChoice() {
  if (g_failing >= 0) return;
  const char* chosen = std::getenv("BRANTEL_FAIL_ALLOCATION");
  g_failing = chosen != nullptr ? std::atoll(chosen) : 0;
}

bool Fails() {
  ReadChoice();
  if (++g_calls != g_failing) return false;
  errno = ENOMEM;
  return true;
}

__attribute__((destructor)) void ReportCount() {
  if (std::getenv("BRANTEL_COUNT_ALLOCATIONS") == nullptr) return;
  char line[64];
  const int length = std::snprintf(line, sizeof line, "allocations: %lld\n", g_calls);
  if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<std::size_t>(length));
}
}  // namespace

extern "C" {
void* malloc(std::size_t bytes) { return Fails() ? nullptr : __libc_malloc(bytes); }
void* calloc(std::size_t count, std::size_t bytes) { return Fails() ? nullptr : __libc_calloc(count, bytes); }
void* realloc(void* block, std::size_t bytes) { return Fails() ? nullptr : __libc_realloc(block, bytes); }

long long failing_malloc_calls() { return g_calls; }
void failing_malloc_fail_in(long long calls) {
  ReadChoice();  // now, so that the environment cannot overrule the test later
  g_failing = calls > 0 ? g_calls + calls : 0;
}
}
