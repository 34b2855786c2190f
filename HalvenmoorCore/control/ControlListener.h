#pragma once

// The app's end of the control socket. It makes the socket file, accepts on a
// thread of its own, answers only peers of its own user, reads one request
// line per connection and hands it to the handler; whatever the handler
// answers goes back as the reply line, and the connection is closed.
//
// Plugging a server in:
//
//     ControlListener listener(ControlChannel::defaultPath(),
//         [](ControlChannel::Request request, ControlListener::Respond respond) {
//             // Any thread, any time later (post to the main thread, work,
//             // then call respond once from wherever the answer is ready).
//             respond(ControlChannel::Reply{true, "…"});
//         });
//     listener.start();   // throws; see start()
//     ...
//     listener.stop();    // or let it go out of scope
//
// The handler runs on a connection thread and should return quickly; it
// answers through respond, which may be copied and called from any thread.
// Only the first call writes; a request nobody answers is closed without a
// reply once the last copy of respond is gone. Handlers for different
// connections may run at the same time. Once stop() (or the destructor) has
// returned, the handler is never called again, so it may refer to things
// that go away with the listener.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <thread>

#include "HalvenmoorCore/control/ControlChannel.h"
#include "HalvenmoorCore/support/PrivateListener.h"

namespace halvenmoor {

// The socket's folder could not be made.
class ControlFolderError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ControlListener {
  public:
    using Respond = std::function<void(ControlChannel::Reply)>;
    using Handler = std::function<void(ControlChannel::Request request, Respond respond)>;

    struct Options {
        // The time a client has, in seconds, from being accepted to a whole
        // request line: one that hasn't sent it by then is dropped
        // unanswered, however its bytes trickle in, so a slow client can't
        // hold a connection thread past it. Also the send timeout of the
        // reply.
        double timeout = 10;
        // The pause after an accept failure such as running out of
        // descriptors, before accepting again.
        std::chrono::milliseconds acceptBackoff{100};
    };

    ControlListener(std::string path, Handler handler);
    ControlListener(std::string path, Handler handler, Options options);
    // Stops listening, as stop() does.
    ~ControlListener();
    ControlListener(const ControlListener&) = delete;
    ControlListener& operator=(const ControlListener&) = delete;

    // Makes the folder (new folders 0700, the folder itself set to 0700),
    // replaces a socket file left by an earlier run, binds the socket with
    // mode 0600, listens and starts the accept thread. Throws
    // ControlFolderError when the folder can't be made,
    // ControlChannelError(pathTooLong) for a path over 103 bytes, and
    // ControlChannelError(broken) for anything else, including a file that
    // is not a socket at the path (left untouched). Does nothing while
    // already listening.
    void start();

    // Stops accepting, waits for the accept thread and for handler calls
    // under way to end, and removes the socket file. The handler is not
    // called again afterwards (requests read but not yet handed over are
    // closed unanswered); answers to calls already made are still written
    // when respond is called. Harmless when not listening.
    void stop();

    const std::string& path() const { return listener_.path(); }
    bool isListening() const { return listener_.isListening(); }

  private:
    struct Shared;
    struct Pool;

    std::shared_ptr<const Shared> shared_;
    std::shared_ptr<Pool> pool_;
    PrivateListener listener_;
};

} // namespace halvenmoor
