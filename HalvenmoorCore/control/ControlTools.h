#pragma once

// The two fixed texts that tell an AI client what the connector offers: the
// instructions of the handshake and the ten tool descriptions.

#include <string_view>

#include "HalvenmoorCore/control/JSONValue.h"

namespace halvenmoor {

struct ControlTools {
    // The instructions returned by "initialize".
    static const std::string_view rule;
    // The tool list returned by "tools/list": an array of ten objects, read
    // once on first use.
    static const JSONValue& list();
};

} // namespace halvenmoor
