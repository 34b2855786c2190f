#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "HalvenmoorCore/model/ClosedRange.h"
#include "HalvenmoorCore/support/JsonTypes.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// A place the user saved; locks name places by their identifier.
struct Place {
    Uuid id;
    std::string name;
    double latitude = 0;  // degrees
    double longitude = 0; // degrees
    double radius = 0;    // metres around the point that count as being there

    // What the place editors offer; the record stores any radius it is given.
    static constexpr ClosedRange<double> radiusRange{100, 1000};

    bool operator==(const Place&) const = default;
};

Json toJson(const Place& place, const JsonCodec& codec);
void fromJson(const Json& json, Place& place, const JsonCodec& codec);

// How a place rule uses its places: in force only at one of them, or
// everywhere except at them.
enum class PlaceMode { only, except };

inline constexpr std::array<PlaceMode, 2> allPlaceModes{PlaceMode::only, PlaceMode::except};

std::string_view rawValue(PlaceMode mode);
std::optional<PlaceMode> placeModeFromRaw(std::string_view raw);

Json toJson(PlaceMode mode, const JsonCodec&);
void fromJson(const Json& json, PlaceMode& mode, const JsonCodec&);

} // namespace halvenmoor
