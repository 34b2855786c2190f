#pragma once

namespace halvenmoor {

// What the program entry does before the application object exists.
enum class LaunchDecision {
    run,  // go on and start the app (with or without the instance lock)
    exit, // end with status 0: handed over to the running instance, or
          // told to terminate while waiting for it
};

// One instance per user. In window mode, a second launch hands over to the
// running instance (the show-window notification, five times over 5.5 s)
// and exits. In background mode, waits until the windowed instance has quit;
// so does the new version an update started, once it has said it runs. An
// agent whose systemd unit is registered starts that unit instead and exits.
// Started by the connector, it exits at once when another instance runs.
// When the lock can't be had for any other reason the app runs without it
// (two instances are then possible), and says so on standard error.
LaunchDecision acquireInstanceLock(int& argc, char** argv);

} // namespace halvenmoor
