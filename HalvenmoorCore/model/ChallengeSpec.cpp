#include "HalvenmoorCore/model/ChallengeSpec.h"

#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

constexpr EnumNames<ChallengeStyle, 2> styleNames{"ChallengeStyle", {"characters", "words"}};

} // namespace

std::string_view rawValue(ChallengeStyle style) {
    return styleNames.rawText(style);
}

std::optional<ChallengeStyle> challengeStyleFromRaw(std::string_view raw) {
    return styleNames.parseRaw(raw);
}

Json toJson(ChallengeStyle style, const JsonCodec&) {
    return styleNames.toJson(style);
}

void fromJson(const Json& json, ChallengeStyle& style, const JsonCodec&) {
    style = styleNames.fromJson(json);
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
