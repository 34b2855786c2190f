#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// One way a session may be ended before its time. Never stored or sent.
struct EndMethod {
    struct HoldToEnd {
        std::int64_t seconds = 0;
        bool operator==(const HoldToEnd&) const = default;
    };
    struct TypedChallenge {
        bool operator==(const TypedChallenge&) const = default;
    };
    struct Cooldown {
        std::int64_t minutes = 0;
        bool operator==(const Cooldown&) const = default;
    };

    std::variant<HoldToEnd, TypedChallenge, Cooldown> value;

    static EndMethod holdToEnd(std::int64_t seconds) { return {HoldToEnd{seconds}}; }
    static EndMethod typedChallenge() { return {TypedChallenge{}}; }
    static EndMethod cooldown(std::int64_t minutes) { return {Cooldown{minutes}}; }

    bool operator==(const EndMethod&) const = default;
};

// Why a session length doesn't suit a tier. Written as a tagged value:
// {"tooShort":{}}, {"exceedsMax":{"_0":86400}}, {"guardRequired":{}}.
struct DurationValidationError {
    struct TooShort {
        bool operator==(const TooShort&) const = default;
    };
    struct ExceedsMax {
        double maxDuration = 0; // the tier's longest length, in seconds
        bool operator==(const ExceedsMax&) const = default;
    };
    struct GuardRequired {
        bool operator==(const GuardRequired&) const = default;
    };

    std::variant<TooShort, ExceedsMax, GuardRequired> value;

    static DurationValidationError tooShort() { return {TooShort{}}; }
    static DurationValidationError exceedsMax(double maxDuration) { return {ExceedsMax{maxDuration}}; }
    static DurationValidationError guardRequired() { return {GuardRequired{}}; }

    bool operator==(const DurationValidationError&) const = default;
};

Json toJson(const DurationValidationError& error, const JsonCodec& codec);
void fromJson(const Json& json, DurationValidationError& error, const JsonCodec& codec);

// What a tier allows. The three policies are the only values it ever takes.
struct TierPolicy {
    Tier tier = Tier::gentle;
    std::vector<EndMethod> endMethods; // empty: the session can't be ended early
    bool survivesReboot = false;
    bool allowsUninstall = false;
    bool blocksSystemTools = false;
    double maxDuration = 0; // seconds
    bool requiresGuard = false;
    std::optional<double> confirmationThreshold; // longer lengths need an extra confirmation

    // The shortest session of every tier, in seconds.
    static constexpr double minimumDuration = 60;

    static const TierPolicy& policy(Tier tier);

    // Nothing when the length is acceptable; otherwise the first failing
    // check: too short, then too long for the tier, then the missing guard.
    // Both bounds are inclusive.
    [[nodiscard]] static std::optional<DurationValidationError> validate(double duration, Tier tier,
                                                                         bool guardAvailable);

    // The system tools a locked session closes as well; exact, case-sensitive.
    static const std::set<std::string>& lockedSystemToolBundleIDs();
};

} // namespace halvenmoor
