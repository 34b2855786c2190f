#pragma once

#include <chrono>
#include <filesystem>

namespace halvenmoor {

// The hand-over from an app that installed an update to its new version.
// The old app starts the new executable with the after-update switch and a
// pipe as its descriptor 3; the new one writes one byte into it as soon as
// it runs, then waits for the old one to quit.

// Starts the executable with the after-update switch, in a session of its
// own, and waits up to `limit` for its word. True when it came: the new
// version runs on by itself. Otherwise the process is killed and reaped.
// Blocks: never called on the GUI thread.
bool startNewVersion(const std::filesystem::path& executable,
                     std::chrono::milliseconds limit = std::chrono::seconds(30));

// In a process started with the after-update switch: tells the app that
// started it that it runs, once. Does nothing in any other process, or when
// descriptor 3 is no pipe.
void confirmStartedAfterUpdate();

} // namespace halvenmoor
