#pragma once

#include <cstdint>
#include <string>

#include "HalvenmoorCore/model/ChallengeSpec.h"

namespace halvenmoor {

// Makes the texts a user types to end a firm session early.
class RandomSource {
  public:
    virtual ~RandomSource() = default;

    // A new random text on every call. Throws (RandomSourceError) when no
    // unpredictable text can be made; never hands back a weak one.
    virtual std::string make(ChallengeStyle style, std::int64_t count) = 0;
};

} // namespace halvenmoor
