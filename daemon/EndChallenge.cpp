/*
 * Turns the answer to an early-end request into JSON and back, with the case's name as the key
 * around its fields.
 */
#include "daemon/EndChallenge.h"

#include <array>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

namespace {

// The same two tags toJson writes. A new case needs a branch in fromJson too, which takes any name
// but "ended" as firm.
constexpr std::array<std::string_view, 2> caseNames{"ended", "firm"};

} // namespace

Json toJson(const EndChallenge& challenge, const JsonCodec& codec) {
    if (const auto* firm = std::get_if<EndChallenge::Firm>(&challenge.value)) {
        return tagged("firm", JsonObjectWriter(codec)
                                  .put("typed", firm->typed)
                                  .put("cooldownEndsAt", firm->cooldownEndsAt)
                                  .done());
    }
    return tagged("ended");
}

void fromJson(const Json& json, EndChallenge& challenge, const JsonCodec& codec) {
    const TaggedCase found = readTagged(json, caseNames, "EndChallenge");
    if (found.name == "ended") {
        challenge = EndChallenge::ended();
        return;
    }
    JsonObjectReader reader(found.payload, codec, "EndChallenge.firm");
    // Both fields are read before the challenge is assigned, so a read that throws leaves it
    // unchanged.
    auto typed = reader.required<std::string>("typed");
    const auto cooldownEndsAt = reader.required<Date>("cooldownEndsAt");
    challenge = EndChallenge::firm(std::move(typed), cooldownEndsAt);
}

} // namespace halvenmoor
