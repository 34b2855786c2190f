#include "HalvenmoorCore/model/BlockedEvent.h"

#include <array>

#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

constexpr EnumNames<BlockedEvent::Kind, 2> kindNames{"BlockedEvent.Kind", {"host", "app"}};

} // namespace

std::string_view rawValue(BlockedEvent::Kind kind) {
    return kindNames.rawText(kind);
}

Json toJson(BlockedEvent::Kind kind, const JsonCodec&) {
    return kindNames.toJson(kind);
}

void fromJson(const Json& json, BlockedEvent::Kind& kind, const JsonCodec&) {
    kind = kindNames.fromJson(json);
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
