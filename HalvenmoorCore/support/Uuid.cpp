/*
 * Converts 16-byte identifiers to and from hyphenated hex text, fills new ones from the secure
 * random source and hashes them for unordered containers. The text form has one layout, which
 * parse requires and text writes.
 */
#include "HalvenmoorCore/support/Uuid.h"

#include <span>

#include "HalvenmoorCore/support/Crypto.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

// Where the groups of 8-4-4-4-12 hex digits are separated.
constexpr bool isHyphenPosition(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

} // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    Uuid id;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const int high = hexDigitValue(text[i]);
        // Reading i + 1 stays in bounds: with 36 characters and four hyphens skipped, pairs start
        // at 0, 2, 4, 6, 9 and so on up to 34, filling exactly 16 bytes.
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        id.bytes[byte++] = static_cast<std::uint8_t>((high << 4) | low);
        i += 2;
    }
    return id;
}

Uuid Uuid::random() {
    Uuid id;
    secureRandomBytes(std::span<std::uint8_t>(id.bytes));
    // Only the high four bits are replaced, so 0xAB becomes 0x4B and the low four stay random.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40); // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return id;
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes land at characters 8, 13, 18 and 23, where parse expects
        // them.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out += '-';
        }
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

} // namespace halvenmoor

std::size_t std::hash<halvenmoor::Uuid>::operator()(const halvenmoor::Uuid& id) const noexcept {
    // FNV-1a over all sixteen bytes.
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : id.bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    // A 32-bit size_t keeps just the low half.
    return static_cast<std::size_t>(hash);
}
