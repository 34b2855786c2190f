#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "HalvenmoorCore/support/Base64.h"

namespace halvenmoor {

// The secure random source failed; nothing that needed it was made.
class RandomSourceError : public std::runtime_error {
  public:
    RandomSourceError() : std::runtime_error("The secure random source failed.") {}
};

// Fills out with bytes from the system's secure random source; throws
// RandomSourceError when it fails (never a weak value).
void secureRandomBytes(std::span<std::uint8_t> out);
Bytes secureRandomBytes(std::size_t count);

// PBKDF2 with HMAC-SHA256.
Bytes pbkdf2Sha256(std::string_view password, const Bytes& salt, unsigned iterations, std::size_t keyLength);

std::array<std::uint8_t, 32> sha256(std::string_view data);

// Compares every byte pair whatever it finds; false when the lengths differ.
bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

} // namespace halvenmoor
