#pragma once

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

} // namespace halvenmoor::testing
