#include "HalvenmoorCore/support/PrivateListener.h"

#include <cerrno>
#include <pthread.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace halvenmoor {

PrivateListener::PrivateListener(std::string path, Options options, Accepted accepted)
    : path_(std::move(path)), options_(std::move(options)), accepted_(std::move(accepted)) {}

PrivateListener::~PrivateListener() {
    stop();
}

bool PrivateListener::isListening() const {
    std::lock_guard guard(lock_);
    return fd_ >= 0;
}

void PrivateListener::start() {
    if (isListening()) {
        return;
    }
    PrivateSocket made = listenPrivately(path_, 8);
    const int fd = made.fd.release();
    {
        std::lock_guard guard(lock_);
        fd_ = fd;
        socketDevice_ = made.device;
        socketInode_ = made.inode;
    }
    try {
        thread_ = std::thread(&PrivateListener::acceptLoop, this, fd);
    } catch (const std::system_error&) {
        stop();
        throw;
    }
}

void PrivateListener::stop() {
    int taken = -1;
    {
        std::lock_guard guard(lock_);
        taken = fd_;
        fd_ = -1;
    }
    stopped_.notify_all();
    if (taken < 0) {
        return;
    }
    // Shutting the socket down wakes the accept thread; the descriptor is
    // closed only once that thread has ended, so it can't be reused under it.
    ::shutdown(taken, SHUT_RDWR);
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }
    ::close(taken);
    // Only our own socket file: a later listener may have replaced it.
    removePrivateSocketFile(path_, socketDevice_, socketInode_);
}

void PrivateListener::acceptLoop(int listenFd) {
    const std::string name = options_.threadName.substr(0, 15);
    ::pthread_setname_np(::pthread_self(), name.c_str());
    const uid_t self = ::getuid();
    for (;;) {
        {
            std::lock_guard guard(lock_);
            if (fd_ < 0) {
                return;
            }
        }
        const int connection = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            // Out of descriptors or buffers, or stopped: wait a little, then
            // try again unless stop() has taken the socket.
            std::unique_lock guard(lock_);
            stopped_.wait_for(guard, options_.acceptBackoff, [&] { return fd_ < 0; });
            continue;
        }
        const auto peer = peerCredentials(connection);
        if (!peer || peer->uid != self) {
            ::close(connection); // unread and unanswered
            continue;
        }
        accepted_(connection, *peer);
    }
}

} // namespace halvenmoor
