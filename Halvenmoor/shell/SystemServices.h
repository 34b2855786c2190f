#pragma once

#include <memory>

#include "Halvenmoor/enforcement/DaemonClient.h"

namespace halvenmoor {

class BrowserBlocker;
class ChannelLookup;

// The one place that knows which real implementation stands behind each of
// the daemon's collaborators and enforcers; everything else is handed them.
namespace SystemServices {

// The wall clock, state.json in the data folder, secure random texts, the
// process scanner over the installed apps, the user's calendar and the
// kernel's boot time. Without a data folder (no home folder) the state is
// kept in memory only, and a warning is logged.
DaemonClient::Collaborators daemonCollaborators();

// Makes the browser blocker the daemon's web enforcer, sends the pages it
// blocks to the daemon and starts the daemon ticking. A client that was
// started already is left as it is, blocker and all.
void startDaemon(DaemonClient& client, const std::shared_ptr<BrowserBlocker>& browsers);

// The video-channel look-up of the browser blocker: requests over the
// network with no cookies and no cache, waits on the system's monotonic
// clock.
std::unique_ptr<ChannelLookup> channelLookup();

} // namespace SystemServices

} // namespace halvenmoor
