#include "HalvenmoorCore/support/FileDescriptor.h"

#include <sys/socket.h>
#include <unistd.h>

namespace halvenmoor {

namespace {

template <typename Write> std::error_code writeEvery(std::string_view bytes, Write write) {
    while (!bytes.empty()) {
        const ssize_t count = retryOnInterrupt([&] { return write(bytes); });
        if (count < 0) {
            return {errno, std::generic_category()};
        }
        if (count == 0) {
            // Nothing taken and no error: the descriptor can't take more.
            return std::make_error_code(std::errc::io_error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

} // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        reset(other.release());
    }
    return *this;
}

int FileDescriptor::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::reset(int fd) noexcept {
    if (fd_ >= 0 && fd_ != fd) {
        closeDescriptor(fd_);
    }
    fd_ = fd;
}

int FileDescriptor::close() noexcept {
    if (fd_ < 0) {
        return 0;
    }
    return closeDescriptor(release());
}

int closeDescriptor(int fd) noexcept {
    if (fd < 0) {
        return 0;
    }
    if (::close(fd) == 0 || errno == EINTR) {
        return 0;
    }
    return errno;
}

std::error_code writeFully(int fd, std::string_view bytes) {
    return writeEvery(bytes, [fd](std::string_view rest) { return ::write(fd, rest.data(), rest.size()); });
}

std::error_code sendFully(int socket, std::string_view bytes) {
    return writeEvery(bytes, [socket](std::string_view rest) {
        return ::send(socket, rest.data(), rest.size(), MSG_NOSIGNAL);
    });
}

} // namespace halvenmoor
