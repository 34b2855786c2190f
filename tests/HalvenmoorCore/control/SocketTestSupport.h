#pragma once

// Temporary folders and raw Unix-domain sockets for the control channel tests.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor::testing {

// A temporary folder under /tmp with a short name, so socket paths inside
// stay well below the path limit whatever TMPDIR says.
class SocketFolder : public TempFolder {
  public:
    SocketFolder() : TempFolder("/tmp", "hm-") {}

    // A path inside as text, as the socket calls take it.
    std::string operator/(std::string_view name) const { return (path() / name).string(); }
};

inline sockaddr_un unixAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// A connected client socket, or -1.
inline int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = unixAddress(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A listening socket bound at path, or -1.
inline int listenAt(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = unixAddress(path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything until end of stream (or an error, such as a reset), and whether
// the stream ended cleanly.
struct Received {
    std::string bytes;
    bool cleanEnd = false;
};
inline Received receiveAll(int fd) {
    Received received;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) {
            received.cleanEnd = true;
            return received;
        }
        if (got < 0) {
            return received;
        }
        received.bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

inline bool isRoot() {
    return ::geteuid() == 0;
}

// The user the tests switch to when they need a second user.
constexpr uid_t otherUser = 65534;

} // namespace halvenmoor::testing
