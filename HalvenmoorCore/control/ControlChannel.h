#pragma once

// The control socket between the connector and the running app: its records,
// its failures, the client's one exchange, and the socket routines both ends
// share.
//
// Wire format: one connection carries one exchange. The client writes one
// line, a JSON object {"tool": text, "arguments": any JSON value}, and reads
// one line back, {"ok": Boolean, "text": text}; each line ends with one line
// feed, other members are ignored, and a reader gives up after maxMessage
// bytes without a line feed. Both ends talk only to a peer of their own user.

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>

#include "HalvenmoorCore/control/ControlRefusal.h"
#include "HalvenmoorCore/control/JSONValue.h"
#include "HalvenmoorCore/support/UnixSocket.h"

namespace halvenmoor {

struct ControlChannel {
    static constexpr std::string_view appBundleID = "com.halvenmoor.app";
    // The longest line either end reads.
    static constexpr std::size_t maxMessage = 1048576;
    // The longest socket path accepted, in UTF-8 bytes; the same on every
    // system the app runs on, so a path that works on one works on all.
    static constexpr std::size_t maxPathBytes = maxSocketPathBytes;

    // <data folder>/control.sock: $XDG_DATA_HOME/Halvenmoor, or
    // ~/.local/share/Halvenmoor when that isn't set to an absolute path.
    static std::string defaultPath();

    struct Request {
        std::string tool;
        JSONValue arguments;

        bool operator==(const Request&) const = default;
        // The request line without its line feed; throws JSONWriteError when
        // the arguments hold a NaN or infinite number.
        std::string line() const;
        // Nothing unless the line is an object with a text "tool" and an
        // "arguments" member (which may be null).
        static std::optional<Request> read(std::string_view line);
    };

    struct Reply {
        bool ok = false;
        std::string text;

        bool operator==(const Reply&) const = default;
        static Reply refused(const ControlRefusal& refusal) { return Reply{false, refusal.message()}; }
        std::string line() const;
        // Nothing unless the line is an object with a Boolean "ok" and a
        // text "text".
        static std::optional<Reply> read(std::string_view line);
    };

    enum class Failure { notRunning, pathTooLong, wrongOwner, broken };

    // One exchange: connect, check the peer's user, write the request, read
    // the reply. Blocking; timeout (seconds) applies to each socket wait.
    // Throws ControlChannelError, or JSONWriteError for unwritable arguments.
    static Reply send(const Request& request, std::string_view path, double timeout);
};

class ControlChannelError : public std::runtime_error {
  public:
    explicit ControlChannelError(ControlChannel::Failure failure);
    ControlChannel::Failure failure() const { return failure_; }

  private:
    ControlChannel::Failure failure_;
};

// ---- Socket routines shared by the client and the listener -----------------

// The send and receive timeout of a socket: whole seconds and microseconds.
struct SocketTimeout {
    long seconds = 0;
    long microseconds = 0;
    bool operator==(const SocketTimeout&) const = default;
};
SocketTimeout splitTimeout(double seconds);

// Sets the send and receive timeouts; results are not checked.
void configureSocket(int fd, double timeout);

// A Unix-domain address for path; throws ControlChannelError(pathTooLong)
// for more than maxPathBytes bytes, (broken) for an empty path or one
// holding a zero byte.
sockaddr_un socketAddress(std::string_view path);

// The bytes before the first line feed; nothing on a read error, a timeout,
// end of stream before a line feed, or more than maxMessage bytes without one.
std::optional<std::string> readSocketLine(int fd);
// The same, but also nothing once the deadline has passed without a whole
// line, however the bytes trickle in; bytes already waiting are still read.
std::optional<std::string> readSocketLine(int fd, std::chrono::steady_clock::time_point deadline);

// The effective user id of the process on the other end of a connected
// Unix-domain socket, or nothing when the kernel can't tell.
std::optional<uid_t> peerUserID(int fd);

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::ControlChannel::Request> {
    std::size_t operator()(const halvenmoor::ControlChannel::Request& request) const {
        return std::hash<std::string>{}(request.tool) * 31 + request.arguments.hash();
    }
};

template <> struct std::hash<halvenmoor::ControlChannel::Reply> {
    std::size_t operator()(const halvenmoor::ControlChannel::Reply& reply) const {
        return std::hash<std::string>{}(reply.text) * 2 + (reply.ok ? 1 : 0);
    }
};
