#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// One verse of the Qur'an as the block page and the notch show it.
struct Verse {
    std::string arabic;
    std::string transliteration;
    std::string english;
    std::string source;

    bool operator==(const Verse&) const = default;
};

Json toJson(const Verse& verse, const JsonCodec& codec);
// All four keys are required; other keys are ignored.
void fromJson(const Json& json, Verse& verse, const JsonCodec& codec);

// The rotation of verses from the verses.json resource.
struct Verses {
    // Read once on first use (safely from several threads) and kept for the
    // life of the process; empty when the resource is missing or doesn't
    // decode. Nothing is reported.
    static const std::vector<Verse>& all();

    // The reading behind all(), for the bytes of one file: empty when they
    // aren't JSON, aren't an array, or any element isn't a verse.
    static std::vector<Verse> parse(std::string_view bytes);

    // The verse shown during a minute (whole minutes since 1970): the list is
    // walked in order, one verse every five minutes. None when the list is
    // empty; negative minutes wrap like any other.
    static std::optional<Verse> verse(std::int64_t minute, const std::vector<Verse>& list);
    static std::optional<Verse> verse(std::int64_t minute) { return verse(minute, all()); }
};

} // namespace halvenmoor
