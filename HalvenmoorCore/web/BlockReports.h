#pragma once

#include <map>
#include <string>

#include "HalvenmoorCore/support/Clock.h"

namespace halvenmoor {

// Which blocked sites are reported: each site at most once in 10 seconds,
// and at most eight sites in any 10 seconds, so a page that keeps reloading
// neither floods the notifications nor grows the table. Timed on the
// monotonic clock, so setting the wall clock can't silence reports.
class BlockReports {
  public:
    static constexpr double window = 10;
    static constexpr std::size_t perWindow = 8;

    // Whether the site is reported now; records it when it is.
    bool shouldReport(const std::string& site, Clock::Monotonic now);

  private:
    std::map<std::string, Clock::Monotonic> reported_;
};

} // namespace halvenmoor
