#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace halvenmoor {

// A 128-bit identifier, written as 36-character hyphenated upper-case text and
// read in either case.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    static std::optional<Uuid> parse(std::string_view text);
    // A random (version 4) identifier from the secure random source; throws
    // RandomSourceError when that source fails.
    static Uuid random();
    std::string text() const;

    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::Uuid> {
    std::size_t operator()(const halvenmoor::Uuid& id) const noexcept;
};
