#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/model/Place.h"
#include "HalvenmoorCore/support/Base64.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/LenientArray.h"

namespace halvenmoor {

// The byte forms of places.sealed and of its unreadable marker. The sealed
// file is AES-256-GCM in the combined form (nonce, ciphertext, tag) over the
// compact JSON array of the places; the marker holds the moment of the first
// failed read as seconds since 1970.
struct PlacesFile {
    static constexpr const char* fileName = "places.sealed";
    static constexpr const char* markerName = "places.sealed.unreadable";

    // The plaintext of the places: one compact JSON array.
    static std::string encode(const std::vector<Place>& places);
    // The places of a plaintext, leaving out entries that don't decode; none
    // when it is not a JSON array.
    static std::optional<LenientArray<Place>> decode(std::string_view plaintext);

    // The sealed bytes of the places; throws what aesGcmSeal throws.
    static Bytes seal(const std::vector<Place>& places, const Bytes& key);
    // The plaintext when the key opens the file (27 bytes or fewer never open).
    static std::optional<std::string> open(std::string_view sealed, const Bytes& key);

    // The marker's content: the shortest decimal text that reads back to the
    // same seconds since 1970, with no line break.
    static std::string markerText(Date firstFailure);
    // The moment in a marker; none unless the whole text is one finite
    // decimal number, so no marker can switch the place rules off at once.
    static std::optional<Date> readMarker(std::string_view text);
};

} // namespace halvenmoor
