// TEST_SUPPORT_ASAN is defined when this program is built with AddressSanitizer, which GCC and
// clang announce in different ways.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TEST_SUPPORT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_SUPPORT_ASAN 1
#endif
#endif
