#pragma once

// The outcome of folding a chat's additions into a block: the block, and
// what was added, what was there already and what was refused.

#include <cstddef>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/Block.h"

namespace halvenmoor {

// An entry that wasn't added, and why.
struct ControlRejected {
    std::string entry;  // as typed, trimmed of whitespace and line breaks
    std::string reason; // one sentence

    bool operator==(const ControlRejected&) const = default;
};

struct ControlMerge {
    Block block;
    // Site pattern texts, then app display names, then "SafeSearch", then
    // "adult sites", each list in that order.
    std::vector<std::string> added;
    std::vector<std::string> already;
    std::vector<ControlRejected> rejected;

    bool changed() const { return !added.empty(); }

    bool operator==(const ControlMerge&) const = default;
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::ControlRejected> {
    std::size_t operator()(const halvenmoor::ControlRejected& rejected) const {
        return std::hash<std::string>{}(rejected.entry) * 31 + std::hash<std::string>{}(rejected.reason);
    }
};
