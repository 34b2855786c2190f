#pragma once

// The native-messaging host between a browser's companion extension and the
// app. The browser starts it and talks to it through its standard input and
// output; it relays each message, unchanged, to the app's browsers.sock and
// each message of the app back to the browser. Both sides use the same frames
// (MessageFrameReader.h), and both are checked: a bad frame from the browser
// ends the relay, a bad frame from the app ends that socket connection. While
// the app isn't listening the relay keeps trying, so the browser's end stays
// open and the app finds the browser connected as soon as it starts.

#include <chrono>
#include <string>

namespace halvenmoor {

class BridgeRelay {
  public:
    struct Options {
        int input = 0;  // the browser's messages
        int output = 1; // to the browser
        int log = 2;    // one line per event worth a look
        std::string socketPath;
        // The pause between attempts to reach the app.
        std::chrono::milliseconds retry{1000};
    };

    // <data folder>/browsers.sock.
    static std::string defaultSocketPath();

    // Relays until the browser closes its end. 0 when it closed it between
    // two messages; 1 after a bad frame from the browser or when its end
    // can't be read or written.
    static int run(const Options& options);
};

} // namespace halvenmoor
