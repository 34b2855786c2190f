#pragma once

#include <string_view>
#include <variant>

namespace halvenmoor {

// A spot typed or pasted by a person, in decimal degrees.
struct TypedCoordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const TypedCoordinate&) const = default;
};

enum class CoordinateError {
    unreadable,     // not two numbers in decimal degrees
    latitudeRange,  // more than 90 degrees north or south
    longitudeRange, // more than 180 degrees east or west
};

// Reads a latitude and a longitude in the forms map sites copy:
// "48.85837, 2.29448", "48.85837 2.29448", "(48.85837; 2.29448)",
// "48.85837° N, 2.29448° E", "S 33.8688 E 151.2093" and "geo:48.85837,2.29448".
// Hemisphere letters give the sign and may name the longitude first; Arabic
// digits, the Arabic comma and decimal separator, the minus sign and
// direction marks, as pasted from right-to-left text, read as their Latin
// forms. Degrees with minutes or seconds are refused rather than misread.
std::variant<TypedCoordinate, CoordinateError> readCoordinate(std::string_view text);

} // namespace halvenmoor
