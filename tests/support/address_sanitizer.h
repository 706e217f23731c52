#pragma once
// BRANTEL_ADDRESS_SANITIZER is defined in an address-sanitized build, which
// g++ and clang each tell in their own way.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRANTEL_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(BRANTEL_ADDRESS_SANITIZER)
#define BRANTEL_ADDRESS_SANITIZER 1
#endif
