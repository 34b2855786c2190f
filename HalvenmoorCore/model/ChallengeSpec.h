#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "HalvenmoorCore/model/ClosedRange.h"
#include "HalvenmoorCore/model/Words.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// What a typed challenge is made of.
enum class ChallengeStyle { characters, words };

inline constexpr std::array<ChallengeStyle, 2> allChallengeStyles{ChallengeStyle::characters,
                                                                  ChallengeStyle::words};

std::string_view rawValue(ChallengeStyle style);
std::optional<ChallengeStyle> challengeStyleFromRaw(std::string_view raw);

Json toJson(ChallengeStyle style, const JsonCodec&);
void fromJson(const Json& json, ChallengeStyle& style, const JsonCodec&);

// The style and length of a typed challenge. The count is kept as given;
// clamped() brings it into its style's range where it is used.
struct ChallengeSpec {
    ChallengeStyle style = ChallengeStyle::characters;
    std::int64_t count = 128;

    static constexpr ClosedRange<std::int64_t> characterRange{16, 512};
    static constexpr ClosedRange<std::int64_t> wordRange{3, 50};

    // Characters, 128: the challenge of a new block and the default wherever
    // a stored record lacks one.
    static constexpr ChallengeSpec standard() { return ChallengeSpec{ChallengeStyle::characters, 128}; }

    static constexpr ClosedRange<std::int64_t> range(ChallengeStyle style) {
        return style == ChallengeStyle::words ? wordRange : characterRange;
    }

    ChallengeSpec clamped() const { return ChallengeSpec{style, range(style).clamp(count)}; }

    // "128 random characters", "5 random words" (the clamped count).
    std::string description() const;

    bool operator==(const ChallengeSpec&) const = default;
};

Json toJson(const ChallengeSpec& spec, const JsonCodec& codec);
void fromJson(const Json& json, ChallengeSpec& spec, const JsonCodec& codec);

} // namespace halvenmoor
