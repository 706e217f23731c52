#pragma once
// The failing malloc linked into a test program (failing_malloc.cpp).
extern "C" {
// Calls of malloc, calloc and realloc so far; none where another malloc
// comes first, as the address sanitizer's does.
long long failing_malloc_calls();
// The `calls`-th call from now fails (the next one for 1; none for 0).
void failing_malloc_fail_in(long long calls);
}
