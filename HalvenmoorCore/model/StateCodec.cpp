/*
 * Turns the daemon's whole state into JSON bytes and back, with encode and decode sharing
 * jsonCodec so that dates are read in the form they were written.
 */
#include "HalvenmoorCore/model/StateCodec.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor::StateCodec {

JsonCodec jsonCodec() {
    return JsonCodec::iso();
}

std::string encode(const DaemonState& state) {
    const JsonCodec codec = jsonCodec();
    return writeJson(toJson(state, codec), {.sortKeys = true, .escapeSlashes = true, .pretty = false});
}

DaemonState decode(std::string_view bytes) {
    const JsonCodec codec = jsonCodec();
    // The qualified name picks the outer template, not this function.
    return halvenmoor::decode<DaemonState>(parseJson(bytes), codec);
}

} // namespace halvenmoor::StateCodec
