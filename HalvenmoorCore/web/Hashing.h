#pragma once

// Hashing for the web rules' values, so they can live in hash sets.

#include <cstddef>
#include <functional>
#include <string_view>

#include "HalvenmoorCore/model/HostRule.h"
#include "HalvenmoorCore/model/PatternRule.h"

namespace halvenmoor {

// Folds one more value into a running hash (the boost recipe, widened).
inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

inline std::size_t hashText(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

} // namespace halvenmoor

// Memberwise, in field order.
template <> struct std::hash<halvenmoor::HostRule> {
    std::size_t operator()(const halvenmoor::HostRule& rule) const {
        return halvenmoor::hashCombine(halvenmoor::hashText(rule.host), std::hash<bool>{}(rule.isException));
    }
};

template <> struct std::hash<halvenmoor::PatternRule> {
    std::size_t operator()(const halvenmoor::PatternRule& rule) const {
        return halvenmoor::hashCombine(halvenmoor::hashText(rule.pattern),
                                       std::hash<bool>{}(rule.isException));
    }
};
