#pragma once

// Hashing for the web rules' values, so they can live in hash sets.

#include <cstddef>
#include <functional>

#include "HalvenmoorCore/model/HostRule.h"
#include "HalvenmoorCore/model/PatternRule.h"
#include "HalvenmoorCore/support/Hashing.h"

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
