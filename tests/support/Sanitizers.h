#pragma once

#include <chrono>

// Whether this test program runs under AddressSanitizer, whose runtime opens
// descriptors of its own and makes memory-heavy work several times slower.

namespace halvenmoor::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

// How long a read of a large input may take: far beyond the second or two it
// takes on a busy machine, and under the sanitizers, which make it some ten
// times slower; a read in the square of its size takes hours either way.
inline constexpr std::chrono::seconds largeInputDeadline{sanitized ? 300 : 30};

} // namespace halvenmoor::testing
