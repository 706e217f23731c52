// Preloaded into a program (LD_PRELOAD): malloc, calloc and realloc fail
// at the call BRANTEL_FAIL_ALLOCATION names (counted from 1; none for 0),
// as the C library's fail, and serve every other. With
// BRANTEL_COUNT_ALLOCATIONS set, the count of calls is written to standard
// error at exit. It reaches what a replaced operator new cannot: the
// loader, the C library, the heap's own tables.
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

bool Fails() {
  if (g_failing < 0) {
    const char* chosen = std::getenv("BRANTEL_FAIL_ALLOCATION");
    g_failing = chosen != nullptr ? std::atoll(chosen) : 0;
  }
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
}
