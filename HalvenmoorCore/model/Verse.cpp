#include "HalvenmoorCore/model/Verse.h"

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor {

Json toJson(const Verse& verse, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("arabic", verse.arabic)
        .put("transliteration", verse.transliteration)
        .put("english", verse.english)
        .put("source", verse.source)
        .done();
}

void fromJson(const Json& json, Verse& verse, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "Verse");
    verse.arabic = reader.required<std::string>("arabic");
    verse.transliteration = reader.required<std::string>("transliteration");
    verse.english = reader.required<std::string>("english");
    verse.source = reader.required<std::string>("source");
}

std::vector<Verse> Verses::parse(std::string_view bytes) {
    try {
        return decode<std::vector<Verse>>(parseJson(bytes), JsonCodec::reference());
    } catch (const JsonError&) {
        // One bad verse spoils the file: better no verses than a miscited one.
        return {};
    }
}

const std::vector<Verse>& Verses::all() {
    static const std::vector<Verse> verses = [] {
        const auto bytes = readResource("verses.json");
        return bytes ? parse(*bytes) : std::vector<Verse>{};
    }();
    return verses;
}

std::optional<Verse> Verses::verse(std::int64_t minute, const std::vector<Verse>& list) {
    if (list.empty()) {
        return std::nullopt;
    }
    const auto count = static_cast<std::int64_t>(list.size());
    auto index = (minute / 5) % count;
    if (index < 0) {
        index += count;
    }
    return list[static_cast<std::size_t>(index)];
}

} // namespace halvenmoor
