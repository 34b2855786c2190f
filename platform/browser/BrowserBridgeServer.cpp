#include "platform/browser/BrowserBridgeServer.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "HalvenmoorCore/control/ControlChannel.h"
#include "HalvenmoorCore/support/DataDirectory.h"
#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/MessageFrameReader.h"
#include "platform/browser/BrowserModel.h"

namespace halvenmoor {

namespace {

// A reply that doesn't come within this is as good as none, and a stuck
// browser must not hold the script thread for longer in a send either.
constexpr double sendTimeoutSeconds = 1.0;

void nameThisThread(const char* name) {
    ::pthread_setname_np(::pthread_self(), name);
}

} // namespace

struct BrowserBridgeServer::Connection {
    Connection(int fd, std::uint64_t serial, BridgePeer peer)
        : fd(fd), serial(serial), peer(std::move(peer)) {}
    ~Connection() { closeDescriptor(fd); }

    const int fd;
    const std::uint64_t serial;
    const BridgePeer peer;
    std::mutex writing;
    // Guarded by the server's lock_.
    bool open = true;
    std::optional<bool> privateWindows;
    bool permissionPage = false;
    std::map<std::int64_t, Reply> replies; // waiting requests, by id
};

BrowserBridgeServer::BrowserBridgeServer(std::string path, Identify identify)
    : BrowserBridgeServer(std::move(path), std::move(identify), Options{}) {}

BrowserBridgeServer::BrowserBridgeServer(std::string path, Identify identify, Options options)
    : identify_(std::move(identify)), options_(options),
      listener_(std::move(path), PrivateListener::Options{"Halven Moor brsk"},
                [this](int fd, PeerCredentials peer) { accepted(fd, peer); }) {}

BrowserBridgeServer::~BrowserBridgeServer() {
    stop();
}

std::string BrowserBridgeServer::defaultPath() {
    return browserSocketPath().string();
}

void BrowserBridgeServer::setActivity(Activity activity) {
    std::lock_guard guard(lock_);
    activity_ = std::move(activity);
}

void BrowserBridgeServer::start() {
    // Connections accepted meanwhile wait for the lock and find it accepting.
    std::lock_guard guard(lock_);
    if (accepting_) {
        return;
    }
    listener_.start();
    accepting_ = true;
}

void BrowserBridgeServer::stop() {
    {
        std::lock_guard guard(lock_);
        if (!accepting_) {
            return;
        }
        accepting_ = false;
        for (const auto& connection : connections_) {
            // Wakes its reader, which then drops it.
            ::shutdown(connection->fd, SHUT_RDWR);
        }
    }
    listener_.stop();
    std::unique_lock guard(lock_);
    readersEnded_.wait(guard, [&] { return readers_ == 0; });
}

std::vector<BrowserBridgeServer::Bridge> BrowserBridgeServer::bridges() const {
    std::lock_guard guard(lock_);
    std::vector<Bridge> bridges;
    for (const auto& connection : connections_) {
        bridges.push_back(
            {connection->serial, connection->peer, connection->privateWindows, connection->permissionPage});
    }
    return bridges;
}

std::set<std::string> BrowserBridgeServer::connected() const {
    std::set<std::string> ids;
    for (const auto& bridge : bridges()) {
        ids.insert(bridge.peer.appID);
    }
    return ids;
}

bool BrowserBridgeServer::isConnected(const std::string& appID) const {
    return connected().contains(appID);
}

std::shared_ptr<BrowserBridgeServer::Connection> BrowserBridgeServer::find(std::uint64_t serial) const {
    std::lock_guard guard(lock_);
    for (const auto& connection : connections_) {
        if (connection->serial == serial) {
            return connection;
        }
    }
    return nullptr;
}

bool BrowserBridgeServer::send(Connection& connection, const Json& request) {
    const auto frame = encodeFrame(writeJson(request));
    if (!frame) {
        return false;
    }
    std::lock_guard writing(connection.writing);
    return !sendFully(connection.fd, *frame);
}

std::vector<Json> BrowserBridgeServer::call(std::uint64_t serial, Json request) {
    const auto deadline = std::chrono::steady_clock::now() + options_.deadline;
    std::shared_ptr<Connection> connection = find(serial);
    if (!connection) {
        throw BrowserModelError(BrowserFailure::notConnected, "That browser's bridge is gone.");
    }
    const std::string& appID = connection->peer.appID;
    std::int64_t id = 0;
    {
        std::lock_guard guard(lock_);
        id = nextID_++;
        connection->replies.emplace(id, Reply{});
    }
    request["id"] = id;
    const bool sent = send(*connection, request);
    std::unique_lock guard(lock_);
    if (!sent) {
        connection->replies.erase(id);
        throw BrowserModelError(BrowserFailure::notConnected, appID + "'s bridge could not be reached.");
    }
    answered_.wait_until(guard, deadline,
                         [&] { return !connection->open || connection->replies[id].complete; });
    Reply reply = std::move(connection->replies[id]);
    connection->replies.erase(id);
    if (reply.complete) {
        return std::move(reply.messages);
    }
    if (!connection->open) {
        throw BrowserModelError(BrowserFailure::notConnected, appID + "'s bridge went away.");
    }
    throw BrowserModelError(BrowserFailure::timedOut, appID + " didn't answer in time.");
}

void BrowserBridgeServer::accepted(int fd, PeerCredentials peer) {
    const std::optional<BridgePeer> who = identify_(peer.pid);
    if (!who) {
        closeDescriptor(fd); // no bridge of a browser we know
        return;
    }
    configureSocket(fd, sendTimeoutSeconds);
    std::shared_ptr<Connection> connection;
    std::int64_t stateID = 0;
    {
        std::lock_guard guard(lock_);
        const auto same = std::ranges::count_if(
            connections_, [&](const std::shared_ptr<Connection>& open) { return open->peer == *who; });
        if (!accepting_ || static_cast<std::size_t>(same) >= options_.perBrowser) {
            closeDescriptor(fd);
            return;
        }
        connection = std::make_shared<Connection>(fd, nextSerial_++, *who);
        stateID = nextID_++;
        connections_.push_back(connection);
        ++readers_;
    }
    try {
        std::thread(&BrowserBridgeServer::readLoop, this, connection).detach();
    } catch (const std::system_error&) {
        std::lock_guard guard(lock_);
        --readers_;
        connection->open = false;
        std::erase(connections_, connection);
        return;
    }
    (void)send(*connection, Json{{"id", stateID}, {"call", "state"}});
}

bool BrowserBridgeServer::take(Connection& connection, const std::string& body) {
    // The reader lets through only shallow objects, which parse; a message
    // that still can't be read ends this connection alone.
    Json message;
    try {
        message = parseJson(body);
    } catch (const JsonError&) {
        return false;
    }
    Activity activity;
    {
        std::lock_guard guard(lock_);
        activity = activity_;
        if (const auto seen = message.find("privateWindows"); seen != message.end() && seen->is_boolean()) {
            connection.privateWindows = seen->get<bool>();
        }
        if (const auto seen = message.find("permissionPage"); seen != message.end() && seen->is_boolean()) {
            connection.permissionPage = seen->get<bool>();
        }
        const auto id = message.find("id");
        if (id != message.end() && id->is_number_integer()) {
            auto waiting = connection.replies.find(id->get<std::int64_t>());
            if (waiting != connection.replies.end() && !waiting->second.complete) {
                const auto more = message.find("more");
                waiting->second.complete = more == message.end() || *more != true;
                waiting->second.messages.push_back(std::move(message));
                answered_.notify_all();
                return true;
            }
        }
    }
    const auto event = message.find("event");
    if (event != message.end() && event->is_string() && activity) {
        const auto address = message.find("url");
        activity(connection.peer.appID, address != message.end() && address->is_string()
                                            ? address->get<std::string>()
                                            : std::string());
    }
    return true;
}

void BrowserBridgeServer::readLoop(std::shared_ptr<Connection> connection) {
    nameThisThread("Halven Moor brrd");
    // The send timeout set on the socket also bounds reads; a quiet bridge
    // is fine, so reads wait in poll instead.
    MessageFrameReader reader;
    std::string buffer(65536, '\0');
    bool bad = false;
    while (!bad) {
        pollfd wait{connection->fd, POLLIN, 0};
        if (::poll(&wait, 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        const ssize_t got = ::recv(connection->fd, buffer.data(), buffer.size(), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        reader.append(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        for (;;) {
            auto result = reader.next();
            if (std::holds_alternative<FrameError>(result)) {
                bad = true;
                break;
            }
            auto* body = std::get_if<std::string>(&result);
            if (body == nullptr) {
                break;
            }
            if (!take(*connection, *body)) {
                bad = true;
                break;
            }
        }
    }
    drop(connection);
    // The last step of this thread: stop() may go on, and this server may
    // go, once the lock is given back as the thread ends.
    std::unique_lock guard(lock_);
    --readers_;
    std::notify_all_at_thread_exit(readersEnded_, std::move(guard));
}

void BrowserBridgeServer::drop(const std::shared_ptr<Connection>& connection) {
    std::lock_guard guard(lock_);
    connection->open = false;
    std::erase(connections_, connection);
    ::shutdown(connection->fd, SHUT_RDWR);
    answered_.notify_all();
}

} // namespace halvenmoor
