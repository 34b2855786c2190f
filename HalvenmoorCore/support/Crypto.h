#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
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

// AES-256-GCM in the combined form: a 12-byte nonce, the ciphertext (as long
// as the plaintext) and the 16-byte tag, with no additional data.
inline constexpr std::size_t aesGcmKeySize = 32;
inline constexpr std::size_t aesGcmNonceSize = 12;
inline constexpr std::size_t aesGcmTagSize = 16;

// Seals under a fresh random nonce. Throws std::invalid_argument for a key
// that is not 32 bytes, RandomSourceError when no nonce can be drawn and
// std::runtime_error when the cipher fails.
Bytes aesGcmSeal(std::string_view plaintext, std::span<const std::uint8_t> key);
// The plaintext, or none when the box doesn't open under the key: a wrong
// key or length, a box shorter than nonce and tag, or any changed byte.
std::optional<std::string> aesGcmOpen(std::span<const std::uint8_t> box, std::span<const std::uint8_t> key);

// Compares every byte pair whatever it finds; false when the lengths differ.
bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

} // namespace halvenmoor
