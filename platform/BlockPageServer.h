#pragma once

// The local block page server: a small HTTP/1.1 server on 127.0.0.1 that
// answers a browser navigating to "/" with the block page and everything
// else with an empty 400 or 404. It takes the first free port of ten from
// 47821 upward; when none is free it tries again from the first after a
// pause. One worker thread does everything (binding, accepting, reading,
// answering), so connections and the page need no lock. Every connection
// is bounded: at most 16 at once, 2 seconds each, 4096 bytes per read and a
// head of at most 8192 bytes.
//
// The page holds the user's own reason and goals, so it is served only to
// the user's own programs: a connection from a socket of another account
// is closed at once, before it takes a place among the 16. And a place never
// stays with a client that has sent nothing while another waits for one, so
// clients that connect and keep silent can't shut real requests out.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/web/BlockPage.h"
#include "HalvenmoorCore/web/BlockPageRequest.h"

namespace halvenmoor {

class BlockPageServer {
  public:
    struct Options {
        std::uint16_t firstPort = 47821;
        int portCount = 10;
        // The pause after every port was taken.
        std::chrono::milliseconds retryPause{15000};
        // A connection is closed this long after it was accepted, whatever
        // it is doing.
        std::chrono::milliseconds connectionLife{2000};
        // Connections beyond this many are closed at once, unanswered, unless
        // one of those open has sent nothing yet: then that one gives way.
        std::size_t maxConnections = 16;
        // The user whose connections are answered; none: this process's.
        std::optional<std::uint32_t> user = std::nullopt;
        // Where the port taken is noted, and the port noted there is tried
        // first: the tabs that an instance before this one (the window, when
        // the background agent takes over) sent to its page find this one at
        // the same address. Empty: nothing is noted.
        std::filesystem::path portNote;
    };

    // `served` is called on the server's thread each time a page response
    // has been built; never after the server is destroyed.
    BlockPageServer(std::unique_ptr<BlockPage> page, std::function<void()> served, Options options);
    BlockPageServer(std::unique_ptr<BlockPage> page, std::function<void()> served)
        : BlockPageServer(std::move(page), std::move(served), Options{}) {}
    // Stops the thread and closes every connection.
    ~BlockPageServer();
    BlockPageServer(const BlockPageServer&) = delete;
    BlockPageServer& operator=(const BlockPageServer&) = delete;

    // Starts listening from the first port. A second call does nothing.
    // Throws std::system_error when the thread or its wake-up descriptor
    // can't be made.
    void start();

    // The port listened on; none until a port was taken. Any thread.
    std::optional<int> port() const;
    // "http://127.0.0.1:<port>/" while listening; none otherwise. Any thread.
    std::optional<std::string> baseURL() const;
    // The connections open now, and the most there have been at once. Any
    // thread.
    std::size_t openConnections() const { return open_.load(); }
    std::size_t peakConnections() const { return peak_.load(); }
    // The connections closed at once because they came from another user
    // (or from a socket whose owner couldn't be found). Any thread.
    std::size_t refusedConnections() const { return refused_.load(); }

  private:
    struct Connection {
        FileDescriptor socket;
        std::chrono::steady_clock::time_point deadline;
        BlockPageRequest request;
        // The response, once there is one, and how much of it has gone out.
        std::string out;
        std::size_t sent = 0;
        // Whether the client has sent anything yet.
        bool heard = false;
    };

    void run();
    // Binds the noted port, else the first free one of the range, and notes
    // the one taken; none free: waits out the pause, then starts again.
    void listenAnew();
    // Binds the first free port from `port` on; none free: waits out the
    // pause, then starts again from the first.
    void listenFrom(int port);
    void acceptSome();
    // Makes room for one more connection when every place is taken: the
    // connection accepted first among those that have sent nothing is
    // closed. False when every open connection has sent something.
    bool makeRoom();
    // Each answers whether the connection stays open.
    bool receive(Connection& connection);
    bool flush(Connection& connection);
    void close(Connection& connection);

    std::unique_ptr<BlockPage> page_;
    std::function<void()> served_;
    Options options_;
    FileDescriptor wake_;
    FileDescriptor listener_;
    int listenerPort_ = 0;
    std::optional<std::chrono::steady_clock::time_point> retryAt_;
    std::atomic<int> port_{0};
    std::atomic<std::size_t> open_{0};
    std::atomic<std::size_t> peak_{0};
    std::atomic<std::size_t> refused_{0};
    std::uint32_t user_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<Connection> connections_;
    // Accepting rests this long after the process ran out of descriptors.
    std::optional<std::chrono::steady_clock::time_point> acceptAfter_;
};

} // namespace halvenmoor
