// places.sealed may be damaged, truncated or foreign. Opening any bytes must
// give the plaintext or nothing, never a crash; the plaintext of a file that
// does open is decoded leniently, and what decoded must seal, open and
// decode back unchanged. Since a fuzzer can't forge a tag, the input is also
// decoded as a plaintext on its own.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "HalvenmoorCore/stores/PlacesFile.h"
#include "fuzz/Require.h"

namespace {

void roundTrip(std::string_view plaintext, const halvenmoor::Bytes& key) {
    const auto decoded = halvenmoor::PlacesFile::decode(plaintext);
    if (!decoded) {
        return;
    }
    halvenmoor::Bytes sealed;
    try {
        sealed = halvenmoor::PlacesFile::seal(decoded->elements, key);
    } catch (const std::exception&) {
        // A number that can't be written: the save refuses and keeps the file.
        return;
    }
    const auto opened = halvenmoor::PlacesFile::open(std::string(sealed.begin(), sealed.end()), key);
    halvenmoor::fuzz::require(opened.has_value());
    const auto again = halvenmoor::PlacesFile::decode(*opened);
    halvenmoor::fuzz::require(again && !again->skipped && again->elements == decoded->elements);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const halvenmoor::Bytes key(32, 0x5a);
    if (const auto plaintext = halvenmoor::PlacesFile::open(bytes, key)) {
        roundTrip(*plaintext, key);
    }
    roundTrip(bytes, key);
    halvenmoor::PlacesFile::readMarker(bytes);
    return 0;
}
