#pragma once

// The app's end of browsers.sock. Each browser's bridge (halvenmoor-bridge,
// started by the browser for its companion extension) connects here; the
// server accepts on a thread of its own, answers only peers of its own user,
// learns which browser each connection belongs to, and lets the browser
// model send a request to a browser and wait for its reply within a deadline.
//
// Messages are JSON objects in length-prefixed frames (MessageFrameReader.h).
// A request carries a number "id" that the server adds; the extension's reply
// carries the same "id".

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/PrivateListener.h"

namespace halvenmoor {

class BrowserBridgeServer {
  public:
    // The application id of the browser whose bridge is the process `peer`,
    // or nothing when it is no browser the system knows.
    using Identify = std::function<std::optional<std::string>(pid_t peer)>;

    struct Options {
        // How long a request waits for its reply.
        std::chrono::milliseconds deadline{1000};
    };

    BrowserBridgeServer(std::string path, Identify identify);
    BrowserBridgeServer(std::string path, Identify identify, Options options);
    // Stops, as stop() does.
    ~BrowserBridgeServer();
    BrowserBridgeServer(const BrowserBridgeServer&) = delete;
    BrowserBridgeServer& operator=(const BrowserBridgeServer&) = delete;

    // <data folder>/browsers.sock.
    static std::string defaultPath();

    // Makes the socket as listenPrivately does and starts accepting. Throws
    // PrivateSocketError. Does nothing while already listening.
    void start();

    // Stops accepting, ends every connection (their waiting requests fail as
    // not connected), waits for the threads and removes the socket file.
    void stop();

    // The browsers with a bridge connected now.
    std::set<std::string> connected() const;
    bool isConnected(const std::string& appID) const;

    // Sends the request (an object; its "id" is set here) to the browser's
    // most recent bridge and returns the reply. Throws BrowserModelError:
    // notConnected when no bridge of that browser is connected or it goes
    // away first, timedOut when the deadline passes first.
    Json call(const std::string& appID, Json request);

    const std::string& path() const { return listener_.path(); }

  private:
    struct Connection;

    void accepted(int fd, PeerCredentials peer);
    void readLoop(std::shared_ptr<Connection> connection);
    void drop(const std::shared_ptr<Connection>& connection);
    std::shared_ptr<Connection> newest(const std::string& appID) const;

    const Identify identify_;
    const Options options_;

    mutable std::mutex lock_;
    std::condition_variable answered_;
    bool accepting_ = false;                               // guarded by lock_
    std::vector<std::shared_ptr<Connection>> connections_; // guarded by lock_, oldest first
    // Each connection's reader, until it is joined: by the next accept once
    // the connection is gone, or by stop().
    std::vector<std::pair<std::shared_ptr<Connection>, std::thread>> readers_; // guarded by lock_
    std::int64_t nextID_ = 1;                                                  // guarded by lock_
    // Last, so it stops before what its accept thread uses goes.
    PrivateListener listener_;
};

} // namespace halvenmoor
