#include "HalvenmoorCore/model/Place.h"

namespace halvenmoor {

namespace {

constexpr std::array<std::string_view, 2> modeNames{"only", "except"};

} // namespace

Json toJson(const Place& place, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("id", place.id)
        .put("name", place.name)
        .put("latitude", place.latitude)
        .put("longitude", place.longitude)
        .put("radius", place.radius)
        .done();
}

void fromJson(const Json& json, Place& place, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "Place");
    place.id = reader.required<Uuid>("id");
    place.name = reader.required<std::string>("name");
    place.latitude = reader.required<double>("latitude");
    place.longitude = reader.required<double>("longitude");
    place.radius = reader.required<double>("radius");
}

std::string_view rawValue(PlaceMode mode) {
    return modeNames[static_cast<std::size_t>(mode)];
}

std::optional<PlaceMode> placeModeFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < modeNames.size(); ++i) {
        if (modeNames[i] == raw) {
            return static_cast<PlaceMode>(i);
        }
    }
    return std::nullopt;
}

Json toJson(PlaceMode mode, const JsonCodec&) {
    return Json(std::string(rawValue(mode)));
}

void fromJson(const Json& json, PlaceMode& mode, const JsonCodec&) {
    mode = static_cast<PlaceMode>(decodeRawText(json, modeNames, "PlaceMode"));
}

} // namespace halvenmoor
