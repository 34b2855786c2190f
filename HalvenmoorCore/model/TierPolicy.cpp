/*
 * Holds the fixed limits of each tier, checks a session length against them, and reads and writes
 * the resulting error as JSON. The policy lookup goes to a table built once, and validate takes
 * the upper bound and the guard requirement from that entry. The error's JSON names come from a
 * list ordered like the alternatives of its variant, which ties the written tag to the stored
 * alternative.
 */
#include "HalvenmoorCore/model/TierPolicy.h"

#include <array>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

namespace {

// toJson looks names up by the variant's index, so the order must stay TooShort, ExceedsMax,
// GuardRequired.
constexpr std::array<std::string_view, 3> durationErrorCases{"tooShort", "exceedsMax", "guardRequired"};

// Entries stand in Tier order because policy indexes by the enum value. Lengths are in seconds:
// 86400 is 24 hours, 604800 is 7 days and 28800 is 8 hours. The table is built on the first call
// and then kept, so references to its entries stay valid.
const std::array<TierPolicy, 3>& policies() {
    static const std::array<TierPolicy, 3> table{
        TierPolicy{.tier = Tier::gentle,
                   .endMethods = {EndMethod::holdToEnd(30)},
                   .survivesReboot = false,
                   .allowsUninstall = true,
                   .blocksSystemTools = false,
                   .maxDuration = 86400,
                   .requiresGuard = false,
                   .confirmationThreshold = std::nullopt},
        TierPolicy{.tier = Tier::firm,
                   .endMethods = {EndMethod::typedChallenge(), EndMethod::cooldown(15)},
                   .survivesReboot = true,
                   .allowsUninstall = false,
                   .blocksSystemTools = false,
                   .maxDuration = 86400,
                   .requiresGuard = false,
                   .confirmationThreshold = std::nullopt},
        TierPolicy{.tier = Tier::locked,
                   .endMethods = {},
                   .survivesReboot = true,
                   .allowsUninstall = false,
                   .blocksSystemTools = true,
                   .maxDuration = 604800,
                   .requiresGuard = true,
                   .confirmationThreshold = 28800},
    };
    return table;
}

} // namespace

const TierPolicy& TierPolicy::policy(Tier tier) {
    return policies()[static_cast<std::size_t>(tier)];
}

// A locked session of 700000 seconds without a guard gives exceedsMax(604800), as the length is
// checked before the guard; at exactly 604800 it gives guardRequired.
std::optional<DurationValidationError> TierPolicy::validate(double duration, Tier tier, bool guardAvailable) {
    // A NaN length compares false everywhere and would pass every check.
    if (!(duration >= minimumDuration)) {
        return DurationValidationError::tooShort();
    }
    const TierPolicy& tierPolicy = policy(tier);
    if (duration > tierPolicy.maxDuration) {
        return DurationValidationError::exceedsMax(tierPolicy.maxDuration);
    }
    if (tierPolicy.requiresGuard && !guardAvailable) {
        return DurationValidationError::guardRequired();
    }
    return std::nullopt;
}

const std::set<std::string>& TierPolicy::lockedSystemToolBundleIDs() {
    static const std::set<std::string> ids{"com.apple.Terminal",        "com.googlecode.iterm2",
                                           "com.apple.ActivityMonitor", "com.apple.systempreferences",
                                           "com.apple.Console",         "com.apple.ScriptEditor2"};
    return ids;
}

Json toJson(const DurationValidationError& error, const JsonCodec& codec) {
    // ExceedsMax carries the limit and needs a payload; the other two are written by name alone.
    if (const auto* exceeds = std::get_if<DurationValidationError::ExceedsMax>(&error.value)) {
        return tagged("exceedsMax", JsonObjectWriter(codec).put("_0", exceeds->maxDuration).done());
    }
    return tagged(durationErrorCases[error.value.index()]);
}

void fromJson(const Json& json, DurationValidationError& error, const JsonCodec& codec) {
    const TaggedCase found = readTagged(json, durationErrorCases, "DurationValidationError");
    if (found.name == "tooShort") {
        error = DurationValidationError::tooShort();
    } else if (found.name == "exceedsMax") {
        JsonObjectReader reader(found.payload, codec, "DurationValidationError.exceedsMax");
        error = DurationValidationError::exceedsMax(reader.required<double>("_0"));
    } else {
        // Only guardRequired is left among the listed names; a new case needs its own branch
        // above, or it would be read as this one.
        error = DurationValidationError::guardRequired();
    }
}

} // namespace halvenmoor
