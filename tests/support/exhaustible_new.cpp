/*
 * Replaces the program's global operator new and delete with versions that count calls and serve
 * blocks from malloc and free, but refuse while a failure mode is armed. Take counts every call,
 * then either a live block or a refusal. Give takes back only non-null blocks, so Live stays
 * balanced.
 */
#include "support/exhaustible_new.h"

#include <cstdlib>
#include <new>

#include "vq_memory.h"

namespace {
enum class Mode { Off, OnceTheHeapRefuses, FromSize, AtCall };
Mode g_mode = Mode::Off;
long long g_heapRefusals = 0;
std::size_t g_failFrom = 0;
long long g_calls = 0;
long long g_failingCall = 0;
long long g_refusals = 0;
long long g_live = 0;

bool Refuses(std::size_t bytes) {
  // Any change in the runtime heap's refusal count since arming makes this and every later call
  // fail.
  if (g_mode == Mode::OnceTheHeapRefuses && vq_rt::HeapRefusals() != g_heapRefusals) return true;
  if (g_mode == Mode::FromSize && bytes >= g_failFrom) return true;
  return g_mode == Mode::AtCall && g_calls == g_failingCall;
}

void* Take(std::size_t bytes) {
  ++g_calls;
  // A zero-byte request asks malloc for one byte, so that a null block always means a refusal.
  void* block = Refuses(bytes) ? nullptr : std::malloc(bytes == 0 ? 1 : bytes);
  ++(block != nullptr ? g_live : g_refusals);
  return block;
}

void Give(void* block) {
  if (block == nullptr) return;
  --g_live;
  std::free(block);
}
}  // namespace

namespace exhaustible_new {
void FailOnceTheHeapRefuses() {
  g_heapRefusals = vq_rt::HeapRefusals();
  g_mode = Mode::OnceTheHeapRefuses;
}
void FailFrom(std::size_t bytes) {
  g_failFrom = bytes;
  g_mode = Mode::FromSize;
}
void FailIn(long long calls) {
  // The target is an absolute call number. With 10 calls so far and `calls` 1, Take raises the
  // count to 11 before asking Refuses, so the next call fails.
  g_failingCall = g_calls + calls;
  g_mode = calls > 0 ? Mode::AtCall : Mode::Off;
}
long long Calls() { return g_calls; }
long long Refusals() { return g_refusals; }
long long Live() { return g_live; }
void Disarm() { g_mode = Mode::Off; }
}  // namespace exhaustible_new

void* operator new(std::size_t bytes) {
  if (void* block = Take(bytes)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return Take(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return Take(bytes); }
void operator delete(void* block) noexcept { Give(block); }
void operator delete[](void* block) noexcept { Give(block); }
void operator delete(void* block, std::size_t) noexcept { Give(block); }
void operator delete[](void* block, std::size_t) noexcept { Give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Give(block); }
