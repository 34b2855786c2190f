#include "HalvenmoorCore/model/BlockedEvent.h"

#include <array>

namespace halvenmoor {

namespace {

constexpr std::array<std::string_view, 2> kindNames{"host", "app"};

} // namespace

std::string_view rawValue(BlockedEvent::Kind kind) {
    return kindNames[static_cast<std::size_t>(kind)];
}

Json toJson(BlockedEvent::Kind kind, const JsonCodec&) {
    return Json(std::string(rawValue(kind)));
}

void fromJson(const Json& json, BlockedEvent::Kind& kind, const JsonCodec&) {
    kind = static_cast<BlockedEvent::Kind>(decodeRawText(json, kindNames, "BlockedEvent.Kind"));
}

Json toJson(const BlockedEvent& event, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("kind", event.kind)
        .put("identifier", event.identifier)
        .put("at", event.at)
        .putIfPresent("sourceApp", event.sourceApp)
        .done();
}

void fromJson(const Json& json, BlockedEvent& event, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "BlockedEvent");
    event.kind = reader.required<BlockedEvent::Kind>("kind");
    event.identifier = reader.required<std::string>("identifier");
    event.at = reader.required<Date>("at");
    event.sourceApp = reader.optional<std::string>("sourceApp");
}

} // namespace halvenmoor
