#pragma once

// A private socket (listenPrivately) with a thread of its own that accepts on
// it and hands each connection of a peer of this user to its owner; those of
// other users are closed unread. The app's ends of its local sockets listen
// this way.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

#include "HalvenmoorCore/support/UnixSocket.h"

namespace halvenmoor {

class PrivateListener {
  public:
    // Called on the accept thread with each connection of a peer of this
    // user, which it then owns.
    using Accepted = std::function<void(int fd, PeerCredentials peer)>;

    struct Options {
        // The accept thread's name; Linux keeps its first 15 bytes.
        std::string threadName;
        // The pause after an accept failure such as running out of
        // descriptors, before accepting again.
        std::chrono::milliseconds acceptBackoff{100};
    };

    PrivateListener(std::string path, Options options, Accepted accepted);
    // Stops, as stop() does.
    ~PrivateListener();
    PrivateListener(const PrivateListener&) = delete;
    PrivateListener& operator=(const PrivateListener&) = delete;

    // Makes the socket as listenPrivately does and starts the accept thread.
    // Throws PrivateSocketError, or std::system_error when the thread can't
    // be started (the socket is gone again then). Does nothing while already
    // listening.
    void start();

    // Stops accepting, waits for the accept thread (unless it is the one
    // calling) and removes the socket file if it is still ours. Harmless
    // when not listening.
    void stop();

    bool isListening() const;
    const std::string& path() const { return path_; }

  private:
    void acceptLoop(int listenFd);

    const std::string path_;
    const Options options_;
    const Accepted accepted_;

    mutable std::mutex lock_;
    std::condition_variable stopped_;
    int fd_ = -1; // guarded by lock_
    dev_t socketDevice_ = 0;
    ino_t socketInode_ = 0;
    std::thread thread_;
};

} // namespace halvenmoor
