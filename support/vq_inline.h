#pragma once
// Look-ups and stream items forced inline into each compiled row of a walk.
// A sanitizer's build leaves that to the compiler, and compiles a row once
// for all its axes (kBrantelSanitized): its instrumented rows, forced inline
// and once per axis, take minutes to compile, and its tests want no speed.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRANTEL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(BRANTEL_SANITIZED)
#define BRANTEL_HOT_INLINE inline
#define BRANTEL_HOT_LAMBDA
inline constexpr bool kBrantelSanitized = true;
#else
#define BRANTEL_HOT_INLINE [[gnu::always_inline]] inline
// The same for a lambda, after its parameters.
#define BRANTEL_HOT_LAMBDA __attribute__((always_inline))
inline constexpr bool kBrantelSanitized = false;
#endif
