#include "platform/browser/BrowserBridgeServer.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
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
    Connection(int fd, std::string appID) : fd(fd), appID(std::move(appID)) {}
    ~Connection() { closeDescriptor(fd); }

    const int fd;
    const std::string appID;
    std::mutex writing;
    // Guarded by the server's lock_.
    bool open = true;
    std::map<std::int64_t, std::optional<Json>> replies; // waiting requests, by id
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
    std::vector<std::pair<std::shared_ptr<Connection>, std::thread>> readers;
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
    {
        std::lock_guard guard(lock_);
        readers.swap(readers_);
    }
    for (auto& reader : readers) {
        reader.second.join();
    }
}

std::set<std::string> BrowserBridgeServer::connected() const {
    std::lock_guard guard(lock_);
    std::set<std::string> ids;
    for (const auto& connection : connections_) {
        ids.insert(connection->appID);
    }
    return ids;
}

bool BrowserBridgeServer::isConnected(const std::string& appID) const {
    return newest(appID) != nullptr;
}

std::shared_ptr<BrowserBridgeServer::Connection> BrowserBridgeServer::newest(const std::string& appID) const {
    std::lock_guard guard(lock_);
    for (auto it = connections_.rbegin(); it != connections_.rend(); ++it) {
        if ((*it)->appID == appID) {
            return *it;
        }
    }
    return nullptr;
}

Json BrowserBridgeServer::call(const std::string& appID, Json request) {
    const auto deadline = std::chrono::steady_clock::now() + options_.deadline;
    std::shared_ptr<Connection> connection = newest(appID);
    if (!connection) {
        throw BrowserModelError(BrowserFailure::notConnected, appID + " has no bridge connected.");
    }
    std::int64_t id = 0;
    {
        std::lock_guard guard(lock_);
        id = nextID_++;
        connection->replies.emplace(id, std::nullopt);
    }
    request["id"] = id;
    const auto frame = encodeFrame(writeJson(request));
    bool sent = false;
    if (frame) {
        std::lock_guard writing(connection->writing);
        sent = !sendFully(connection->fd, *frame);
    }
    std::unique_lock guard(lock_);
    if (!sent) {
        connection->replies.erase(id);
        if (!frame) {
            throw BrowserModelError(BrowserFailure::failed, "The request is too long to send.");
        }
        throw BrowserModelError(BrowserFailure::notConnected, appID + "'s bridge could not be reached.");
    }
    answered_.wait_until(guard, deadline,
                         [&] { return !connection->open || connection->replies[id].has_value(); });
    auto reply = std::move(connection->replies[id]);
    connection->replies.erase(id);
    if (reply) {
        return std::move(*reply);
    }
    if (!connection->open) {
        throw BrowserModelError(BrowserFailure::notConnected, appID + "'s bridge went away.");
    }
    throw BrowserModelError(BrowserFailure::timedOut, appID + " didn't answer in time.");
}

void BrowserBridgeServer::accepted(int fd, PeerCredentials peer) {
    const std::optional<std::string> appID = identify_(peer.pid);
    if (!appID) {
        closeDescriptor(fd); // no browser we know
        return;
    }
    configureSocket(fd, sendTimeoutSeconds);
    auto connection = std::make_shared<Connection>(fd, *appID);
    std::vector<std::thread> ended;
    {
        std::lock_guard guard(lock_);
        if (!accepting_) {
            return;
        }
        // The readers of connections that are gone have ended or are
        // about to (dropping is their last step).
        for (auto it = readers_.begin(); it != readers_.end();) {
            if (!it->first->open) {
                ended.push_back(std::move(it->second));
                it = readers_.erase(it);
            } else {
                ++it;
            }
        }
        connections_.push_back(connection);
        readers_.emplace_back(connection, std::thread(&BrowserBridgeServer::readLoop, this, connection));
    }
    for (auto& reader : ended) {
        reader.join();
    }
}

void BrowserBridgeServer::readLoop(std::shared_ptr<Connection> connection) {
    nameThisThread("Halven Moor brrd");
    // The send timeout set on the socket also bounds reads; a quiet bridge
    // is fine, so reads wait in poll instead.
    MessageFrameReader reader;
    std::string buffer(65536, '\0');
    for (;;) {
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
        bool bad = false;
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
            // The reader lets through only shallow objects, which parse; a
            // message that still can't be read ends this connection alone.
            Json message;
            try {
                message = parseJson(*body);
            } catch (const JsonError&) {
                bad = true;
                break;
            }
            const auto id = message.find("id");
            if (id == message.end() || !id->is_number_integer()) {
                continue; // nobody asked for it
            }
            std::lock_guard guard(lock_);
            auto waiting = connection->replies.find(id->get<std::int64_t>());
            if (waiting != connection->replies.end()) {
                waiting->second = std::move(message);
                answered_.notify_all();
            }
        }
        if (bad) {
            break;
        }
    }
    drop(connection);
}

void BrowserBridgeServer::drop(const std::shared_ptr<Connection>& connection) {
    std::lock_guard guard(lock_);
    connection->open = false;
    connections_.erase(std::remove(connections_.begin(), connections_.end(), connection), connections_.end());
    ::shutdown(connection->fd, SHUT_RDWR);
    answered_.notify_all();
}

} // namespace halvenmoor
