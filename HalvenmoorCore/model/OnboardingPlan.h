#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/OnboardingPull.h"

namespace halvenmoor {

// How the onboarding's planned starter blocks meet the user's own blocks.
// A block matches a planned block when their website rules are equal as sets
// (pattern and exception flag; order and repeats don't matter), their
// presets are equal and their SafeSearch switches are equal; nothing else
// is compared.
struct OnboardingPlan {
    // The pulls a child's plan starts with: five below 13, three from 13 on.
    static std::set<OnboardingPull> childPulls(std::int64_t age);

    // The user's blocks, in order, that are on, unlocked and match some
    // planned block: the ones a plan lock may lock.
    static std::vector<Block> lockable(const std::vector<Block>& planned, const std::vector<Block>& blocks);

    // The planned blocks, in order, that match none of the user's blocks,
    // whether those are on, off or locked.
    static std::vector<Block> missing(const std::vector<Block>& planned, const std::vector<Block>& blocks);

    // Whether `block` is a pre-made starter the user never changed, so the
    // plan may replace it. `names` are the pre-made blocks' names.
    static bool isUntouchedStarter(const Block& block, const std::set<std::string>& names,
                                   const PresetDomains& presetDomains);

    static bool matches(const Block& block, const Block& planned);
};

} // namespace halvenmoor
