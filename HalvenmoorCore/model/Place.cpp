/*
 * Converts a saved place to and from a JSON object with five required keys, and a place mode to
 * and from the text "only" or "except". Coordinates and radius pass through as given, so a radius
 * of 50 is kept although the editors start at 100.
 */
#include "HalvenmoorCore/model/Place.h"

#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

constexpr EnumNames<PlaceMode, 2> modeNames{"PlaceMode", {"only", "except"}};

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
    // The identifier must survive a round trip unchanged, because locks refer to a place by it; a
    // new one would cut them off from their place.
    place.id = reader.required<Uuid>("id");
    place.name = reader.required<std::string>("name");
    place.latitude = reader.required<double>("latitude");
    place.longitude = reader.required<double>("longitude");
    place.radius = reader.required<double>("radius");
}

std::string_view rawValue(PlaceMode mode) {
    return modeNames.rawText(mode);
}

std::optional<PlaceMode> placeModeFromRaw(std::string_view raw) {
    return modeNames.parseRaw(raw);
}

Json toJson(PlaceMode mode, const JsonCodec&) {
    return modeNames.toJson(mode);
}

void fromJson(const Json& json, PlaceMode& mode, const JsonCodec&) {
    mode = modeNames.fromJson(json);
}

} // namespace halvenmoor
