#pragma once

#include <string>
#include <string_view>

#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// The bytes of state.json: one compact object, keys sorted at every depth,
// ISO 8601 dates in whole UTC seconds, "/" escaped, "activeSession" left out
// when no session runs.
namespace StateCodec {

// The codec that state.json's records are read and written with.
JsonCodec jsonCodec();

// Throws JsonError only when a value can't be written as JSON.
std::string encode(const DaemonState& state);
// Throws JsonError for anything that isn't a readable state.
DaemonState decode(std::string_view bytes);

} // namespace StateCodec

} // namespace halvenmoor
