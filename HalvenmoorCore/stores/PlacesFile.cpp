#include "HalvenmoorCore/stores/PlacesFile.h"

#include <charconv>
#include <cmath>
#include <span>

#include "HalvenmoorCore/support/Crypto.h"

namespace halvenmoor {

std::string PlacesFile::encode(const std::vector<Place>& places) {
    return writeJson(halvenmoor::encode(places, JsonCodec::reference()),
                     JsonWriteOptions{.shortestDoubles = true});
}

std::optional<LenientArray<Place>> PlacesFile::decode(std::string_view plaintext) {
    Json json;
    try {
        json = parseJson(plaintext, savedFileLimits);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return decodeLenientArray<Place>(json, JsonCodec::reference());
}

Bytes PlacesFile::seal(const std::vector<Place>& places, const Bytes& key) {
    return aesGcmSeal(encode(places), key);
}

std::optional<std::string> PlacesFile::open(std::string_view sealed, const Bytes& key) {
    const std::span<const std::uint8_t> box(reinterpret_cast<const std::uint8_t*>(sealed.data()),
                                            sealed.size());
    return aesGcmOpen(box, key);
}

std::string PlacesFile::markerText(Date firstFailure) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, firstFailure.unix());
    if (error != std::errc()) {
        return {};
    }
    return std::string(buffer, end);
}

std::optional<Date> PlacesFile::readMarker(std::string_view text) {
    double seconds = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, seconds);
    if (text.empty() || error != std::errc() || end != last || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    return Date::fromUnix(seconds);
}

} // namespace halvenmoor
