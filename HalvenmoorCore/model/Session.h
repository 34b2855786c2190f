#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "HalvenmoorCore/model/ChallengeSpec.h"
#include "HalvenmoorCore/model/RuleSnapshot.h"
#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/JsonTypes.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// A firm session's request to end early, waiting out its cooldown.
struct PendingEnd {
    Date requestedAt;
    Date endsAt; // when the wait is over and the session may end

    bool operator==(const PendingEnd&) const = default;
};

// Both keys are required.
Json toJson(const PendingEnd& pending, const JsonCodec& codec);
void fromJson(const Json& json, PendingEnd& pending, const JsonCodec& codec);

// The running session.
struct Session {
    Uuid id;
    Uuid blockID;
    std::string blockName; // the block's name when the session started
    Tier tier = Tier::gentle;
    Date startedAt;
    Date endsAt; // the planned end
    RuleSnapshot rules;
    std::optional<PendingEnd> pendingEnd;
    ChallengeSpec challenge = ChallengeSpec::standard();
    // The user who started it; none (a scheduled session) applies to every user.
    std::optional<std::uint32_t> ownerUID;

    // Seconds left at `at`, never below 0.
    double remaining(Date at) const;
    bool isExpired(Date at) const { return at >= endsAt; }
    // The planned length in seconds (not clamped).
    double duration() const { return endsAt - startedAt; }
    // Whether the blocking applies to a process or user with this id: every
    // id when the session has no owner; otherwise the owner and the superuser,
    // never an unknown id.
    bool applies(std::optional<std::uint32_t> uid) const;

    bool operator==(const Session&) const = default;
};

// The six identifying keys are required; "rules", "pendingEnd", "challenge"
// and "ownerUID" take their defaults when missing or null, and fail the
// reading when present with the wrong type. Absent optionals aren't written.
Json toJson(const Session& session, const JsonCodec& codec);
void fromJson(const Json& json, Session& session, const JsonCodec& codec);

} // namespace halvenmoor
