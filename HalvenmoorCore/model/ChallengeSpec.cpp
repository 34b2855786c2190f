#include "HalvenmoorCore/model/ChallengeSpec.h"

namespace halvenmoor {

namespace {

constexpr std::array<std::string_view, 2> styleNames{"characters", "words"};

} // namespace

std::string_view rawValue(ChallengeStyle style) {
    return styleNames[static_cast<std::size_t>(style)];
}

std::optional<ChallengeStyle> challengeStyleFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < styleNames.size(); ++i) {
        if (styleNames[i] == raw) {
            return static_cast<ChallengeStyle>(i);
        }
    }
    return std::nullopt;
}

Json toJson(ChallengeStyle style, const JsonCodec&) {
    return Json(std::string(rawValue(style)));
}

void fromJson(const Json& json, ChallengeStyle& style, const JsonCodec&) {
    style = static_cast<ChallengeStyle>(decodeRawText(json, styleNames, "ChallengeStyle"));
}

std::string ChallengeSpec::description() const {
    const char* noun = style == ChallengeStyle::words ? " random words" : " random characters";
    return std::to_string(clamped().count) + noun;
}

Json toJson(const ChallengeSpec& spec, const JsonCodec& codec) {
    return JsonObjectWriter(codec).put("style", spec.style).put("count", spec.count).done();
}

void fromJson(const Json& json, ChallengeSpec& spec, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "ChallengeSpec");
    spec.style = reader.required<ChallengeStyle>("style");
    spec.count = reader.required<std::int64_t>("count");
}

} // namespace halvenmoor
