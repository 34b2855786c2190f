#pragma once

// The Unix-domain socket routines every end of the system's local sockets
// shares: the address of a socket file, the credentials of the peer, and a
// listening socket that only its own user can reach.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include "HalvenmoorCore/support/FileDescriptor.h"

namespace halvenmoor {

// The longest socket path accepted, in UTF-8 bytes; the same on every system
// the app runs on, so a path that works on one works on all.
inline constexpr std::size_t maxSocketPathBytes = 103;

// A Unix-domain address for path; nothing for an empty path, one holding a
// zero byte (it would name another socket) or one over maxSocketPathBytes.
std::optional<sockaddr_un> unixSocketAddress(std::string_view path);

// Who is on the other end of a connected Unix-domain socket, or nothing when
// the kernel can't tell.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
};
std::optional<PeerCredentials> peerCredentials(int fd);

// Why a private socket could not be made.
class PrivateSocketError : public std::runtime_error {
  public:
    enum class Reason { folder, pathTooLong, broken };
    PrivateSocketError(Reason reason, const std::string& message)
        : std::runtime_error(message), reason_(reason) {}
    Reason reason() const { return reason_; }

  private:
    Reason reason_;
};

// A listening socket at `path` that only this user can reach: the folder is
// made (new folders 0700, the folder itself set to 0700), a socket file left
// by an earlier run is replaced, and the file is narrowed to 0600 before
// listen. A file that is not a socket at the path is left untouched and
// counts as broken. Throws PrivateSocketError.
struct PrivateSocket {
    FileDescriptor fd;
    dev_t device = 0; // the socket file, so only our own file is removed later
    ino_t inode = 0;
};
PrivateSocket listenPrivately(std::string_view path, int backlog);

// Removes the socket file at `path` if it is still the one of that device and
// inode: a later listener may have replaced it.
void removePrivateSocketFile(std::string_view path, dev_t device, ino_t inode);

} // namespace halvenmoor
