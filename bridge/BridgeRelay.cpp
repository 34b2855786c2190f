/*
 * Moves message frames between two ends on one thread. The poll loop in Relay::run waits on the
 * browser's input and the app's socket, and hands whichever stirs to fromBrowser or fromTheApp;
 * each feeds its own MessageFrameReader and encodes the complete bodies again for the other end.
 * An empty app_ stands for "not connected", which the loop answers by trying again after the retry
 * pause. Trouble on the app's socket only drops that connection, while a failed poll or the end of
 * the browser's side gives the exit code.
 */
#include "bridge/BridgeRelay.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "HalvenmoorCore/support/DataDirectory.h"
#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/MessageFrameReader.h"
#include "HalvenmoorCore/support/UnixSocket.h"

namespace halvenmoor {

namespace {

constexpr std::size_t readChunk = 65536;

void logLine(int fd, const std::string& line) {
    (void)writeFully(fd, "halvenmoor-bridge: " + line + "\n");
}

// A connection to the app, or nothing while it isn't listening or the socket
// belongs to someone else.
FileDescriptor connectToApp(const std::string& path) {
    const auto address = unixSocketAddress(path);
    if (!address) {
        return {};
    }
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        return {};
    }
    if (retryOnInterrupt([&] {
            return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
        }) != 0) {
        return {};
    }
    const auto peer = peerCredentials(fd.get());
    if (!peer || peer->uid != ::getuid()) {
        return {};
    }
    return fd;
}

// Reads what is waiting; nothing at end of stream or on an error.
std::optional<std::string> readSome(int fd) {
    std::string bytes(readChunk, '\0');
    const ssize_t got = retryOnInterrupt([&] { return ::read(fd, bytes.data(), bytes.size()); });
    if (got <= 0) {
        return std::nullopt;
    }
    // Cut to what was read, or the zero padding would reach the frame reader as message bytes.
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

class Relay {
  public:
    explicit Relay(const BridgeRelay::Options& options) : options_(options) {}

    int run() {
        auto nextTry = std::chrono::steady_clock::now();
        for (;;) {
            if (!app_ && std::chrono::steady_clock::now() >= nextTry) {
                app_ = connectToApp(options_.socketPath);
                // A fresh reader, so half a message left from the last connection isn't joined to
                // the first bytes of this one.
                fromApp_ = MessageFrameReader();
                // Counted from the end of the attempt. With a pause of 1000 ms, a connection lost
                // after 200 ms is tried again 800 ms later, one lost after 5 s at once.
                nextTry = std::chrono::steady_clock::now() + options_.retry;
            }
            std::array<pollfd, 2> waits{pollfd{options_.input, POLLIN, 0}, pollfd{app_.get(), POLLIN, 0}};
            int timeout = -1;
            if (!app_) {
                // Rounded up, so a remainder of 0.4 ms waits 1 ms instead of spinning with a
                // timeout of 0. The floor of 0 matters too: a negative timeout would make poll
                // wait without limit.
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(nextTry - std::chrono::steady_clock::now());
                timeout = static_cast<int>(std::max<long long>(left.count(), 0));
            }
            if (::poll(waits.data(), app_ ? 2 : 1, timeout) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                logLine(options_.log, std::string("waiting failed: ") + std::strerror(errno));
                return 1;
            }
            // Any event counts, not just POLLIN: a hang-up may come alone, and only the read that
            // follows notices the end.
            if (waits[0].revents != 0) {
                if (const auto ended = fromBrowser()) {
                    return *ended;
                }
            }
            // app_ is tested again because fromBrowser may have dropped the connection since poll
            // filled in waits.
            if (app_ && waits[1].revents != 0) {
                if (const auto ended = fromTheApp()) {
                    return *ended;
                }
            }
        }
    }

  private:
    // The relay's exit code once the browser's end is over.
    std::optional<int> fromBrowser() {
        const auto bytes = readSome(options_.input);
        if (!bytes) {
            if (const auto error = fromBrowser_.finish()) {
                logLine(options_.log, "the browser's messages ended badly: " + error->message);
                return 1;
            }
            return 0;
        }
        fromBrowser_.append(*bytes);
        // One read can bring several frames or part of one. The loop takes out the complete ones;
        // a partial one stays in the reader for the next read.
        for (;;) {
            auto result = fromBrowser_.next();
            if (auto* error = std::get_if<FrameError>(&result)) {
                logLine(options_.log, "invalid message from the browser: " + error->message);
                return 1;
            }
            auto* body = std::get_if<std::string>(&result);
            if (body == nullptr) {
                return std::nullopt;
            }
            // Without the app nobody asked for it: an answer to a request of
            // a connection that is gone.
            if (app_ && sendFully(app_.get(), *encodeFrame(*body))) {
                // This message is lost, but the loop goes on: with app_ empty, the remaining
                // frames are read and discarded.
                dropApp("the app's socket could not be written");
            }
        }
    }

    // The relay's exit code when the browser's end can't be written.
    std::optional<int> fromTheApp() {
        const auto bytes = readSome(app_.get());
        if (!bytes) {
            // An error from finish() means the stream stopped inside a frame. A close between
            // frames passes an empty reason, which dropApp doesn't log.
            dropApp(fromApp_.finish() ? "the app's socket closed inside a message" : "");
            return std::nullopt;
        }
        fromApp_.append(*bytes);
        for (;;) {
            auto result = fromApp_.next();
            if (auto* error = std::get_if<FrameError>(&result)) {
                dropApp("invalid message from the app: " + error->message);
                return std::nullopt;
            }
            auto* body = std::get_if<std::string>(&result);
            if (body == nullptr) {
                return std::nullopt;
            }
            if (writeFully(options_.output, *encodeFrame(*body))) {
                logLine(options_.log, "the browser's end could not be written");
                return 1;
            }
        }
    }

    void dropApp(const std::string& why) {
        if (!why.empty()) {
            logLine(options_.log, why);
        }
        app_.reset();
    }

    // A reference, so the options must outlive the relay; BridgeRelay::run keeps to this by
    // finishing the relay within its own call.
    const BridgeRelay::Options& options_;
    FileDescriptor app_;
    MessageFrameReader fromBrowser_;
    MessageFrameReader fromApp_;
};

} // namespace

std::string BridgeRelay::defaultSocketPath() {
    return browserSocketPath().string();
}

int BridgeRelay::run(const Options& options) {
    return Relay(options).run();
}

} // namespace halvenmoor
