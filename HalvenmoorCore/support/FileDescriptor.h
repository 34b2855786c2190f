#pragma once

#include <cerrno>
#include <string_view>
#include <system_error>

namespace halvenmoor {

// Owns one open descriptor and closes it when it goes out of scope. Move-only:
// exactly one owner closes each descriptor once.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }

    // Gives the descriptor up without closing it.
    int release() noexcept;
    // Closes the held descriptor (if any) and holds `fd` instead.
    void reset(int fd = -1) noexcept;
    // Closes now and reports close's error (0 when it worked). A write that
    // must have reached the file checks this: NFS and full disks report late.
    int close() noexcept;

  private:
    int fd_ = -1;
};

// Closes a descriptor once. Linux frees the descriptor even when close fails
// with EINTR, so it is never retried: a retry could close a descriptor another
// thread has just been given. EINTR therefore counts as success.
int closeDescriptor(int fd) noexcept;

// Runs a system call again while it fails with EINTR; returns its last result.
template <typename Call> auto retryOnInterrupt(Call call) -> decltype(call()) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

// Writes every byte, going on after short writes and EINTR. The error of the
// failing write otherwise (EAGAIN included for a non-blocking descriptor).
std::error_code writeFully(int fd, std::string_view bytes);

// writeFully for a socket: MSG_NOSIGNAL turns a peer that went away into EPIPE
// instead of a SIGPIPE that ends the process.
std::error_code sendFully(int socket, std::string_view bytes);

} // namespace halvenmoor
