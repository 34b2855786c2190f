#include "HalvenmoorCore/support/UnixSocket.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "HalvenmoorCore/support/PrivateFolder.h"

namespace halvenmoor {

namespace {

// Missing folders are made private; the socket's own folder is set to 0700
// even when it was there before.
void makeFolder(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return;
    }
    if (const std::error_code error = makePrivateFolder(folder)) {
        throw PrivateSocketError(PrivateSocketError::Reason::folder,
                                 "The folder " + folder.string() +
                                     " could not be created: " + error.message() + ".");
    }
    ::chmod(folder.c_str(), 0700);
}

[[noreturn]] void broken(std::string_view path, std::string_view why) {
    throw PrivateSocketError(PrivateSocketError::Reason::broken,
                             "The socket " + std::string(path) + " could not be made: " + std::string(why) +
                                 ".");
}

} // namespace

std::optional<sockaddr_un> unixSocketAddress(std::string_view path) {
    if (path.empty() || path.size() > maxSocketPathBytes || path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    address.sun_path[path.size()] = '\0';
    return address;
}

std::optional<PeerCredentials> peerCredentials(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return std::nullopt;
    }
    return PeerCredentials{credentials.pid, credentials.uid};
}

PrivateSocket listenPrivately(std::string_view path, int backlog) {
    const std::string file(path);
    makeFolder(std::filesystem::path(file).parent_path());
    const auto address = unixSocketAddress(path);
    if (!address) {
        if (path.size() > maxSocketPathBytes) {
            throw PrivateSocketError(PrivateSocketError::Reason::pathTooLong,
                                     "The socket's path " + file + " is too long.");
        }
        broken(path, "the path is empty or holds a zero byte");
    }

    struct stat existing {};
    if (::lstat(file.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            broken(path, "something other than a socket is in its place");
        }
        // Left by an earlier run.
        ::unlink(file.c_str());
    }

    PrivateSocket made;
    made.fd.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!made.fd) {
        broken(path, std::strerror(errno));
    }
    // The socket file gets the process's mask at bind and is narrowed to
    // 0600 before listen: until then every connect is refused, so the wider
    // mode opens nothing (and the folder is 0700 besides). The mask itself
    // is left alone, since it belongs to every thread of the process. A
    // chmod of the descriptor wouldn't do: on a socket it changes the
    // socket's own inode, not the file in the folder.
    struct stat info {};
    if (::bind(made.fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::lstat(file.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || ::chmod(file.c_str(), 0600) != 0 ||
        ::listen(made.fd.get(), backlog) != 0) {
        broken(path, std::strerror(errno));
    }
    made.device = info.st_dev;
    made.inode = info.st_ino;
    return made;
}

void removePrivateSocketFile(std::string_view path, dev_t device, ino_t inode) {
    const std::string file(path);
    struct stat current {};
    if (::lstat(file.c_str(), &current) == 0 && current.st_dev == device && current.st_ino == inode) {
        ::unlink(file.c_str());
    }
}

} // namespace halvenmoor
