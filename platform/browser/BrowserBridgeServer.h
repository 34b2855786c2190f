#pragma once

// The app's end of browsers.sock. Each running browser's bridge
// (halvenmoor-bridge, started by the browser for its companion extension)
// connects here; the server accepts on a thread of its own, answers only
// peers of its own user that it can tell apart as the bridge of one running
// browser, and lets the browser model send a request to one bridge and wait
// for its reply within a deadline. Each connection has a reader thread of its
// own for as long as it is open; its thread and descriptor go when it closes.
//
// Messages are JSON objects in length-prefixed frames (MessageFrameReader.h).
// A request carries a number "id" that the server adds; every message of the
// extension's reply carries the same "id", and all but the last say
// "more": true. A message with "event" is one the extension sends unasked,
// when a tab starts loading a new address or a window opens. A message with a
// Boolean "privateWindows" tells whether the extension may see the browser's
// private windows; the server asks for it ("call": "state") as a bridge
// connects. A Boolean "permissionPage" tells whether one of its tabs shows
// the extension's details, where that permission is switched.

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
#include <vector>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/PrivateListener.h"
#include "platform/ProcessTable.h"

namespace halvenmoor {

// Whom a bridge speaks for: one running browser, by its main process.
struct BridgePeer {
    std::string appID;
    ProcessIdentity browser;

    bool operator==(const BridgePeer&) const = default;
};

class BrowserBridgeServer {
  public:
    // The running browser whose bridge is the process `peer`, or nothing when
    // the peer is no bridge of a browser the system knows.
    using Identify = std::function<std::optional<BridgePeer>(pid_t peer)>;
    // Told the browser's id of each message it sends unasked, with the
    // address it names if any; called on the connection's reader thread.
    using Activity = std::function<void(const std::string& appID, const std::string& address)>;

    struct Options {
        // How long a request waits for its reply.
        std::chrono::milliseconds deadline{1000};
        // How many bridges one running browser may have connected at once: its
        // extension reconnecting while the old bridge ends needs two.
        std::size_t perBrowser = 4;
    };

    // One connected bridge.
    struct Bridge {
        std::uint64_t serial = 0; // the connection's own number, never used again
        BridgePeer peer;
        std::optional<bool> privateWindows; // as its extension last said
        bool permissionPage = false;        // as its extension last said

        bool operator==(const Bridge&) const = default;
    };

    BrowserBridgeServer(std::string path, Identify identify);
    BrowserBridgeServer(std::string path, Identify identify, Options options);
    // Stops, as stop() does.
    ~BrowserBridgeServer();
    BrowserBridgeServer(const BrowserBridgeServer&) = delete;
    BrowserBridgeServer& operator=(const BrowserBridgeServer&) = delete;

    // <data folder>/browsers.sock.
    static std::string defaultPath();

    // Whom to tell of what the browsers say unasked; may change at any time.
    void setActivity(Activity activity);

    // Makes the socket as listenPrivately does and starts accepting. Throws
    // PrivateSocketError. Does nothing while already listening.
    void start();

    // Stops accepting, ends every connection (their waiting requests fail as
    // not connected), waits for their threads and removes the socket file.
    void stop();

    // The bridges connected now, oldest first.
    std::vector<Bridge> bridges() const;
    // The browsers with a bridge connected now.
    std::set<std::string> connected() const;
    bool isConnected(const std::string& appID) const;

    // Sends the request (an object; its "id" is set here) to that bridge and
    // returns its reply, every message of it in order. Throws
    // BrowserModelError: notConnected when the bridge is gone or goes away
    // first, timedOut when the deadline passes first.
    std::vector<Json> call(std::uint64_t serial, Json request);

    const std::string& path() const { return listener_.path(); }

  private:
    struct Connection;
    struct Reply {
        std::vector<Json> messages;
        bool complete = false;
    };

    void accepted(int fd, PeerCredentials peer);
    void readLoop(std::shared_ptr<Connection> connection);
    // What one message from the bridge means; false when it can't be read.
    bool take(Connection& connection, const std::string& body);
    void drop(const std::shared_ptr<Connection>& connection);
    std::shared_ptr<Connection> find(std::uint64_t serial) const;
    // Sends one request without waiting; false when it can't be sent.
    bool send(Connection& connection, const Json& request);

    const Identify identify_;
    const Options options_;

    mutable std::mutex lock_;
    std::condition_variable answered_;
    std::condition_variable readersEnded_;
    Activity activity_;                                    // guarded by lock_
    bool accepting_ = false;                               // guarded by lock_
    std::vector<std::shared_ptr<Connection>> connections_; // guarded by lock_, oldest first
    std::size_t readers_ = 0;                              // guarded by lock_: reader threads not yet ended
    std::int64_t nextID_ = 1;                              // guarded by lock_
    std::uint64_t nextSerial_ = 1;                         // guarded by lock_
    // Last, so it stops before what its accept thread uses goes.
    PrivateListener listener_;
};

} // namespace halvenmoor
