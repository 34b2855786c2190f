// A stand-in for the app's control server: it listens on the control socket
// with the core's listener and answers every request at once with a canned
// reply, so the connector can be tested end to end without the app.
//
//   halvenmoor-fake-control [--socket PATH] [--background]
//                           [--started-by-connector]
//
// The socket defaults to the one the connector uses ($XDG_DATA_HOME/Halvenmoor
// /control.sock). "--background" and "--started-by-connector" are what the
// connector passes when it starts the app, and are accepted and ignored. The
// reply to a request is ok true with the text {"arguments":…,"tool":…}, the
// request written back. It prints one line "listening PATH" once it listens,
// and stops, removing the socket, on SIGTERM or SIGINT.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string>

#include "HalvenmoorCore/control/ControlListener.h"

using namespace halvenmoor;

int main(int argc, char** argv) {
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--socket") == 0 && i + 1 < argc) {
            path = argv[++i];
        } else if (std::strcmp(argv[i], "--background") != 0 &&
                   std::strcmp(argv[i], "--started-by-connector") != 0) {
            std::fprintf(stderr, "usage: halvenmoor-fake-control [--socket PATH] [--background] "
                                 "[--started-by-connector]\n");
            return 2;
        }
    }
    try {
        if (path.empty()) {
            path = ControlChannel::defaultPath();
        }
        // The listener's threads inherit this mask, so only sigwait sees them.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGTERM);
        sigaddset(&stopSignals, SIGINT);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        ControlListener listener(path, [](ControlChannel::Request request, ControlListener::Respond respond) {
            const std::string text =
                JSONValue::object({{"tool", request.tool}, {"arguments", request.arguments}}).line();
            respond(ControlChannel::Reply{true, text});
        });
        listener.start();
        std::printf("listening %s\n", path.c_str());
        std::fflush(stdout);

        int received = 0;
        sigwait(&stopSignals, &received);
        listener.stop();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvenmoor-fake-control: %s\n", error.what());
        return 1;
    }
}
