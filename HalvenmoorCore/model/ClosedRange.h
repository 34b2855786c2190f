#pragma once

#include <algorithm>

namespace halvenmoor {

// An inclusive range of allowed values, as the editors offer them.
template <class T> struct ClosedRange {
    T lowerBound;
    T upperBound;

    constexpr bool contains(T value) const { return lowerBound <= value && value <= upperBound; }
    constexpr T clamp(T value) const { return std::clamp(value, lowerBound, upperBound); }

    bool operator==(const ClosedRange&) const = default;
};

} // namespace halvenmoor
