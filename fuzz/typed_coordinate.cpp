// Feeds arbitrary text, as typed or pasted into the place picker, to the
// coordinate reader, and checks what the picker relies on: a spot it
// accepts lies on the globe, and writing that spot plainly reads it back
// (to the last digits a fixed notation keeps).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <variant>

#include "HalvenmoorCore/model/TypedCoordinate.h"
#include "fuzz/Require.h"

using namespace halvenmoor;
using halvenmoor::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = readCoordinate(text);
    const auto* spot = std::get_if<TypedCoordinate>(&read);
    if (spot == nullptr) {
        return 0;
    }
    require(std::isfinite(spot->latitude) && std::abs(spot->latitude) <= 90);
    require(std::isfinite(spot->longitude) && std::abs(spot->longitude) <= 180);
    char plain[96];
    std::snprintf(plain, sizeof plain, "%.17f, %.17f", spot->latitude, spot->longitude);
    const auto again = readCoordinate(plain);
    require(std::holds_alternative<TypedCoordinate>(again));
    require(std::abs(std::get<TypedCoordinate>(again).latitude - spot->latitude) <= 1e-15);
    require(std::abs(std::get<TypedCoordinate>(again).longitude - spot->longitude) <= 1e-15);
    return 0;
}
