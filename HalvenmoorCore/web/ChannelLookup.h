#pragma once

#include <string>

#include "HalvenmoorCore/web/YouTube.h"

namespace halvenmoor {

// The video channels of the pages the web policy asks about: answers at once
// from what it knows, starting a look-up when it knows nothing yet.
class ChannelLookup {
  public:
    virtual ~ChannelLookup() = default;
    virtual YouTube::Channel cachedChannel(const std::string& ref) = 0;
};

// Knows no channel: every page is judged without one.
class NoChannelLookup final : public ChannelLookup {
  public:
    YouTube::Channel cachedChannel(const std::string&) override { return YouTube::Channel::none(); }
};

} // namespace halvenmoor
