#pragma once

// One recipe for folding values into a hash, so every value the system keeps
// in a hash set hashes alike.

#include <cstddef>
#include <functional>
#include <string_view>

namespace halvenmoor {

// Folds one more value into a running hash (the boost recipe, widened).
inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

inline std::size_t hashText(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

} // namespace halvenmoor
