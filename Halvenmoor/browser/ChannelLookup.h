#pragma once

// The enforce pass's channel resolver: the channel behind a video page or
// an ambiguous channel path, answered at once.

#include <string>

#include "HalvenmoorCore/web/YouTube.h"

namespace halvenmoor {

class ChannelLookup {
  public:
    virtual ~ChannelLookup() = default;

    // The channel of a look-up reference ("v:<video id>" or "p:<path>"):
    // known, none, or unknown while it is being looked up, in which case the
    // page is decided again on a later pass. Never waits for the network;
    // may start a look-up. Main thread.
    virtual YouTube::Channel cachedChannel(const std::string& ref) = 0;
};

} // namespace halvenmoor
