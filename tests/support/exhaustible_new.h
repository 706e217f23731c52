#pragma once
// A program's global operator new that can be made to fail: memory
// exhausted for the runtime's own containers as for the models' objects.
#include <cstddef>

namespace exhaustible_new {
// From the moment the runtime heap next refuses an allocation, every
// operator new fails too.
void FailOnceTheHeapRefuses();
// Every operator new of at least `bytes` bytes fails: room for small blocks
// is left, as in an address space that is nearly full.
void FailFrom(std::size_t bytes);
// The `calls`-th operator new from now fails, that one alone (the next one
// for 1; none for 0).
void FailIn(long long calls);
// Calls of operator new so far.
long long Calls();
// Calls of operator new that failed so far.
long long Refusals();
// Blocks operator new gave that operator delete has not taken back.
long long Live();
void Disarm();
}  // namespace exhaustible_new
