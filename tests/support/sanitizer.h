#pragma once

// True when the build runs under AddressSanitizer, with GCC or with Clang
// (Clang does not define __SANITIZE_ADDRESS__).
#if defined(__SANITIZE_ADDRESS__)
#define F7_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define F7_TEST_ASAN 1
#endif
#endif
#ifndef F7_TEST_ASAN
#define F7_TEST_ASAN 0
#endif
