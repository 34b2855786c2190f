#pragma once

#include <string>
#include <variant>

#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// The answer to a request to end the running session early.
struct EndChallenge {
    // The session has ended.
    struct Ended {
        bool operator==(const Ended&) const = default;
    };
    // A firm session still runs: typing `typed` exactly ends it now, and the
    // requested end completes by itself at `cooldownEndsAt`.
    struct Firm {
        std::string typed;
        Date cooldownEndsAt;
        bool operator==(const Firm&) const = default;
    };

    std::variant<Ended, Firm> value;

    static EndChallenge ended() { return {Ended{}}; }
    static EndChallenge firm(std::string typed, Date cooldownEndsAt) {
        return {Firm{std::move(typed), cooldownEndsAt}};
    }

    bool operator==(const EndChallenge&) const = default;
};

// {"ended":{}} or {"firm":{"typed":...,"cooldownEndsAt":...}}.
Json toJson(const EndChallenge& challenge, const JsonCodec& codec);
void fromJson(const Json& json, EndChallenge& challenge, const JsonCodec& codec);

} // namespace halvenmoor
