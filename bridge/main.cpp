#include <csignal>
#include <exception>
#include <string>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "bridge/BridgeRelay.h"

// Started by a browser for its companion extension, with the extension's
// origin as argument; the arguments are not needed.
int main() {
    // A browser that goes away must not end the relay with a signal halfway
    // through a write; the failed write says so instead.
    std::signal(SIGPIPE, SIG_IGN);
    halvenmoor::BridgeRelay::Options options;
    try {
        options.socketPath = halvenmoor::BridgeRelay::defaultSocketPath();
    } catch (const std::exception& error) {
        (void)halvenmoor::writeFully(2, std::string("halvenmoor-bridge: ") + error.what() + "\n");
        return 1;
    }
    return halvenmoor::BridgeRelay::run(options);
}
