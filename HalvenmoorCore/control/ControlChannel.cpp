/*
 * Carries out the client's side of a one-line JSON exchange over a Unix-domain socket, on top of
 * record parsers and socket helpers defined here too. send builds the line, connects, checks who
 * is at the other end, writes, then reads one line and parses it into a reply. The parsers and
 * line readers report failure as an empty optional, and send turns that into a
 * ControlChannelError.
 */
#include "HalvenmoorCore/control/ControlChannel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "HalvenmoorCore/support/DataDirectory.h"
#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/UnixSocket.h"

namespace halvenmoor {

namespace {

const char* failureSentence(ControlChannel::Failure failure) {
    switch (failure) {
    case ControlChannel::Failure::notRunning:
        return "Nothing is listening on the control socket.";
    case ControlChannel::Failure::pathTooLong:
        return "The control socket's path is too long.";
    case ControlChannel::Failure::wrongOwner:
        return "The control socket belongs to another user.";
    case ControlChannel::Failure::broken:
        return "The exchange on the control socket failed.";
    }
    // Reached only by a value outside the enum. With no default case, the compiler can warn when a
    // new failure has no sentence.
    return "The exchange on the control socket failed.";
}

// Closes the descriptor on every path out of a scope.
class SocketGuard {
  public:
    explicit SocketGuard(int fd) : fd_(fd) {}
    ~SocketGuard() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor twice, and by then its number may belong to another
    // open file.
    SocketGuard(const SocketGuard&) = delete;
    SocketGuard& operator=(const SocketGuard&) = delete;

  private:
    int fd_;
};

} // namespace

ControlChannelError::ControlChannelError(ControlChannel::Failure failure)
    : std::runtime_error(failureSentence(failure)), failure_(failure) {}

std::string ControlChannel::defaultPath() {
    return (dataDirectory() / "control.sock").string();
}

// ---- Records ----------------------------------------------------------------

std::string ControlChannel::Request::line() const {
    return JSONValue::object({{"tool", tool}, {"arguments", arguments}}).lineOrThrow();
}

std::optional<ControlChannel::Request> ControlChannel::Request::read(std::string_view line) {
    const auto value = JSONValue::parse(line);
    if (!value) {
        return std::nullopt;
    }
    const JSONValue* tool = value->find("tool");
    const JSONValue* arguments = value->find("arguments");
    // "arguments" only has to be present, so an explicit null passes and is left to the tool to
    // judge.
    if (tool == nullptr || tool->asString() == nullptr || arguments == nullptr) {
        return std::nullopt;
    }
    return Request{*tool->asString(), *arguments};
}

std::string ControlChannel::Reply::line() const {
    // A Boolean and a text can't hold a NaN or infinite number, so this needs no throwing writer
    // as the request does.
    return JSONValue::object({{"ok", ok}, {"text", text}}).line();
}

std::optional<ControlChannel::Reply> ControlChannel::Reply::read(std::string_view line) {
    const auto value = JSONValue::parse(line);
    if (!value) {
        return std::nullopt;
    }
    const JSONValue* ok = value->find("ok");
    const JSONValue* text = value->find("text");
    // The test on asBool asks whether a Boolean is there, not whether it is true: {"ok": false,
    // "text": "x"} is a valid reply.
    if (ok == nullptr || !ok->asBool() || text == nullptr || text->asString() == nullptr) {
        return std::nullopt;
    }
    return Reply{*ok->asBool(), *text->asString()};
}

// ---- Socket routines ----------------------------------------------------------

SocketTimeout splitTimeout(double seconds) {
    // Only finite, non-negative values within a 64-bit second count make
    // sense; anything else is pinned rather than left undefined.
    if (!(seconds >= 0)) {
        // The negated comparison also catches NaN, for which every ordered comparison is false.
        seconds = 0;
    }
    // Infinity ends up here as 1e15, which still fits the 64-bit count; converting a larger double
    // to an integer would be undefined.
    seconds = std::fmin(seconds, 1e15);
    const double whole = std::trunc(seconds);
    SocketTimeout timeout;
    timeout.seconds = static_cast<long>(whole);
    // The fraction is cut, not rounded, so it stays below 1000000 as a timeval needs: 2.5 gives 2
    // seconds and 500000 microseconds.
    timeout.microseconds = static_cast<long>((seconds - std::floor(seconds)) * 1000000.0);
    // A zero timeout would mean waiting for ever.
    if (seconds > 0 && timeout.seconds == 0 && timeout.microseconds == 0) {
        // For example, 0.0000001 seconds is cut to 0 microseconds and raised to 1 here.
        timeout.microseconds = 1;
    }
    return timeout;
}

void configureSocket(int fd, double timeout) {
    // There is no per-socket SIGPIPE switch on this system; sendFully sends
    // with MSG_NOSIGNAL instead.
    const SocketTimeout split = splitTimeout(timeout);
    timeval value{};
    value.tv_sec = split.seconds;
    value.tv_usec = split.microseconds;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

sockaddr_un socketAddress(std::string_view path) {
    // Checked before the address is built, so that an overlong path gets its own failure instead
    // of the general one below.
    if (path.size() > ControlChannel::maxPathBytes) {
        throw ControlChannelError(ControlChannel::Failure::pathTooLong);
    }
    const auto address = unixSocketAddress(path);
    if (!address) {
        throw ControlChannelError(ControlChannel::Failure::broken);
    }
    return *address;
}

namespace {

// Whether fd can be read before the deadline; a deadline already passed
// still sees bytes that are waiting.
bool readableBefore(int fd, std::chrono::steady_clock::time_point deadline) {
    // The time left is worked out afresh on each pass, so a signal that interrupts poll doesn't
    // extend the wait.
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        // Rounded up, so the wait never ends just short of the deadline.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        pollfd wait{fd, POLLIN, 0};
        // A negative timeout would make poll wait without limit, so a passed deadline is clamped
        // to 0, which only looks. The upper clamp keeps the value within an int.
        const int ready = ::poll(&wait, 1, static_cast<int>(std::clamp<long long>(milliseconds, 0, 60000)));
        if (ready > 0) {
            // poll also reports a hang-up or socket error as ready; the read that follows then
            // finds out which it is.
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        // Only the last slice ends the wait. With 90 seconds left, the first poll runs out after
        // 60 and the loop goes on; the second covers the remaining 30 and returns false here.
        if (ready == 0 && milliseconds <= 60000) {
            return false;
        }
    }
}

std::optional<std::string> readLine(int fd,
                                    const std::optional<std::chrono::steady_clock::time_point>& deadline) {
    std::string line;
    char buffer[16384];
    for (;;) {
        // Checked between reads, so the line can outgrow maxMessage by at most one buffer, to
        // 1064960 bytes, before the reader gives up or finds its line feed.
        if (line.size() > ControlChannel::maxMessage) {
            return std::nullopt;
        }
        // Asked before every read, so a peer sending a byte at a time can't push the deadline
        // back, as it could with the socket's own timeout, which starts anew for each read.
        if (deadline && !readableBefore(fd, *deadline)) {
            return std::nullopt;
        }
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A receive timeout set by configureSocket also arrives here, as EAGAIN.
            return std::nullopt;
        }
        if (count == 0) {
            // The stream ended without a line feed, so whatever was gathered is a cut-off line and
            // is dropped.
            return std::nullopt;
        }
        const std::string_view got(buffer, static_cast<std::size_t>(count));
        const auto feed = got.find('\n');
        if (feed != std::string_view::npos) {
            // Bytes after the line feed are discarded, which is fine only because a connection
            // carries one line each way.
            line.append(got.substr(0, feed));
            return line;
        }
        line.append(got);
    }
}

} // namespace

std::optional<std::string> readSocketLine(int fd) {
    return readLine(fd, std::nullopt);
}

std::optional<std::string> readSocketLine(int fd, std::chrono::steady_clock::time_point deadline) {
    return readLine(fd, deadline);
}

std::optional<uid_t> peerUserID(int fd) {
    const auto peer = peerCredentials(fd);
    if (!peer) {
        return std::nullopt;
    }
    return peer->uid;
}

// ---- The client's exchange ------------------------------------------------------

ControlChannel::Reply ControlChannel::send(const Request& request, std::string_view path, double timeout) {
    // Built before the socket is opened, so arguments that can't be written throw without any
    // connection being made.
    const std::string data = request.line() + "\n";

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw ControlChannelError(Failure::broken);
    }
    // Placed ahead of everything that can throw, so each failure below still closes the
    // descriptor.
    const SocketGuard guard(fd);
    configureSocket(fd, timeout);
    const sockaddr_un address = socketAddress(path);

    const int result = retryOnInterrupt(
        [&] { return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address); });
    if (result != 0) {
        // ENOENT means no socket file exists; ECONNREFUSED typically means a file was left behind
        // with no listener. Both count as not running. errno is read before the guard's close can
        // change it.
        throw ControlChannelError(errno == ENOENT || errno == ECONNREFUSED ? Failure::notRunning
                                                                           : Failure::broken);
    }

    // This must stay ahead of sendFully, so that the request is never written to another user's
    // process.
    const auto peer = peerUserID(fd);
    if (!peer || *peer != ::getuid()) {
        throw ControlChannelError(Failure::wrongOwner);
    }
    // sendFully gives a true value on failure, not on success.
    if (sendFully(fd, data)) {
        throw ControlChannelError(Failure::broken);
    }
    // No overall deadline applies here: the timeout covers each read, so a reply arriving in
    // pieces may take longer in total.
    const auto line = readSocketLine(fd);
    if (!line) {
        throw ControlChannelError(Failure::broken);
    }
    auto reply = Reply::read(*line);
    if (!reply) {
        throw ControlChannelError(Failure::broken);
    }
    return *reply;
}

} // namespace halvenmoor
