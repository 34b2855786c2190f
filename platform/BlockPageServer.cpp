#include "platform/BlockPageServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "platform/CurrentUser.h"
#include "platform/SocketOwner.h"

namespace halvenmoor {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A pause in accepting after running out of descriptors, so a listener that
// stays readable doesn't spin the thread.
constexpr std::chrono::milliseconds acceptRest{100};

// A listening socket on 127.0.0.1 at the port; an invalid one when the port
// can't be taken.
FileDescriptor listenOn(int port) {
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket) {
        return {};
    }
    // Reuse lets a restart take the port while old connections linger in
    // TIME_WAIT; it never shares a port another socket listens on.
    const int on = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The kernel hands a connection over once its first bytes are there (or
    // after a second without any): a client slow to send after connecting,
    // as on a busy machine, is never taken for a silent one, and silent
    // ones take no place in the meantime.
    const int deferSeconds = 1;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.get(), SOMAXCONN) != 0) {
        return {};
    }
    return socket;
}

int millisecondsUntil(SteadyClock::time_point when, SteadyClock::time_point now) {
    if (when <= now) {
        return 0;
    }
    // Rounded up, so the loop doesn't wake just before the moment.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return static_cast<int>(std::min<long long>(wait, 60'000));
}

} // namespace

BlockPageServer::BlockPageServer(std::unique_ptr<BlockPage> page, std::function<void()> served,
                                 Options options)
    : page_(std::move(page)), served_(std::move(served)), options_(options),
      user_(options.user.value_or(currentUserID())) {}

BlockPageServer::~BlockPageServer() {
    if (thread_.joinable()) {
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
        thread_.join();
    }
}

void BlockPageServer::start() {
    if (thread_.joinable()) {
        return;
    }
    wake_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake_) {
        throw std::system_error(errno, std::generic_category(), "block page server: eventfd");
    }
    thread_ = std::thread([this] { run(); });
}

std::optional<int> BlockPageServer::port() const {
    const int port = port_.load();
    return port != 0 ? std::optional<int>(port) : std::nullopt;
}

std::optional<std::string> BlockPageServer::baseURL() const {
    const auto port = this->port();
    return port ? std::optional<std::string>("http://127.0.0.1:" + std::to_string(*port) + "/")
                : std::nullopt;
}

void BlockPageServer::listenFrom(int port) {
    listener_.reset();
    port_ = 0;
    retryAt_.reset();
    const int end = options_.firstPort + options_.portCount;
    for (; port >= options_.firstPort && port < end; ++port) {
        listener_ = listenOn(port);
        if (listener_) {
            listenerPort_ = port;
            port_ = port;
            return;
        }
    }
    retryAt_ = SteadyClock::now() + options_.retryPause;
}

void BlockPageServer::listenAnew() {
    const int end = options_.firstPort + options_.portCount;
    int noted = 0;
    if (!options_.portNote.empty()) {
        // A few digits; anything longer is no note of ours.
        if (const auto text = readFile(options_.portNote, 16)) {
            if (std::from_chars(text->data(), text->data() + text->size(), noted).ec != std::errc()) {
                noted = 0;
            }
        }
    }
    if (noted >= options_.firstPort && noted < end) {
        listener_ = listenOn(noted);
        if (listener_) {
            listenerPort_ = noted;
            port_ = noted;
            retryAt_.reset();
            return;
        }
    }
    listenFrom(options_.firstPort);
    if (port_ != 0 && port_ != noted && !options_.portNote.empty()) {
        // A note that can't be written only costs the next instance the
        // same address.
        (void)writeSecurely(std::to_string(port_.load()), options_.portNote);
    }
}

void BlockPageServer::run() {
    listenAnew();
    std::vector<pollfd> polled;
    while (!stopping_) {
        const auto now = SteadyClock::now();
        for (Connection& connection : connections_) {
            if (connection.deadline <= now) {
                close(connection);
            }
        }
        std::erase_if(connections_, [](const Connection& connection) { return !connection.socket; });
        if (retryAt_ && *retryAt_ <= now) {
            listenAnew();
        }
        if (acceptAfter_ && *acceptAfter_ <= now) {
            acceptAfter_.reset();
        }

        int timeout = -1;
        const auto wakeAt = [&](SteadyClock::time_point when) {
            const int wait = millisecondsUntil(when, now);
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        };
        polled.clear();
        polled.push_back({wake_.get(), POLLIN, 0});
        const bool accepting = listener_ && !acceptAfter_;
        polled.push_back({accepting ? listener_.get() : -1, POLLIN, 0});
        for (const Connection& connection : connections_) {
            polled.push_back(
                {connection.socket.get(), static_cast<short>(connection.out.empty() ? POLLIN : POLLOUT), 0});
            wakeAt(connection.deadline);
        }
        if (retryAt_) {
            wakeAt(*retryAt_);
        }
        if (acceptAfter_) {
            wakeAt(*acceptAfter_);
        }
        if (::poll(polled.data(), polled.size(), timeout) < 0) {
            continue; // EINTR; nothing else can fail with these arguments
        }
        if (polled[0].revents != 0) {
            break;
        }
        for (std::size_t i = 0; i < connections_.size(); ++i) {
            Connection& connection = connections_[i];
            const short events = polled[i + 2].revents;
            if (events == 0) {
                continue;
            }
            const bool open = connection.out.empty() ? receive(connection) : flush(connection);
            if (!open) {
                close(connection);
            }
        }
        std::erase_if(connections_, [](const Connection& connection) { return !connection.socket; });
        const short listening = polled[1].revents;
        if ((listening & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            // A listener that failed is replaced by the next port at once.
            listenFrom(listenerPort_ + 1);
        } else if ((listening & POLLIN) != 0) {
            acceptSome();
        }
    }
    for (Connection& connection : connections_) {
        close(connection);
    }
    connections_.clear();
    listener_.reset();
    port_ = 0;
}

void BlockPageServer::acceptSome() {
    // A few at a time, so that a crowd of connections waiting to be accepted
    // can't keep the thread from reading and answering those it has.
    for (std::size_t accepted = 0; accepted < options_.maxConnections; ++accepted) {
        FileDescriptor socket(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                acceptAfter_ = SteadyClock::now() + acceptRest;
            }
            return;
        }
        if (peerOwner(socket.get()) != user_) {
            ++refused_;
            continue; // closed unanswered, and never counted
        }
        if (connections_.size() >= options_.maxConnections && !makeRoom()) {
            continue; // closed unanswered, and never counted
        }
        connections_.push_back(Connection{std::move(socket),
                                          SteadyClock::now() + options_.connectionLife,
                                          BlockPageRequest(listenerPort_),
                                          {},
                                          0,
                                          false});
        const std::size_t open = ++open_;
        std::size_t peak = peak_.load();
        while (open > peak && !peak_.compare_exchange_weak(peak, open)) {
        }
    }
}

bool BlockPageServer::makeRoom() {
    const auto silent = std::ranges::find_if(connections_, [](const Connection& connection) {
        if (connection.heard) {
            return false;
        }
        // Bytes may have arrived since the last poll: not silent then. A
        // peer that has gone or failed says nothing any more.
        char byte = 0;
        return ::recv(connection.socket.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    });
    if (silent == connections_.end()) {
        return false;
    }
    close(*silent);
    connections_.erase(silent);
    return true;
}

bool BlockPageServer::receive(Connection& connection) {
    char bytes[BlockPageRequest::readSize];
    const ssize_t count = ::recv(connection.socket.get(), bytes, sizeof bytes, 0);
    if (count < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    if (count == 0) {
        return false; // the peer finished without a whole head
    }
    connection.heard = true;
    const auto answer = connection.request.append(std::string_view(bytes, static_cast<std::size_t>(count)));
    if (!answer) {
        return true;
    }
    if (*answer == BlockPageAnswer::page) {
        connection.out = BlockPage::response(*answer, page_->page());
        if (served_) {
            served_();
        }
    } else {
        connection.out = BlockPage::response(*answer, {});
    }
    return flush(connection);
}

bool BlockPageServer::flush(Connection& connection) {
    while (connection.sent < connection.out.size()) {
        const ssize_t count = retryOnInterrupt([&] {
            return ::send(connection.socket.get(), connection.out.data() + connection.sent,
                          connection.out.size() - connection.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        });
        if (count < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        connection.sent += static_cast<std::size_t>(count);
    }
    return false; // all sent: the connection is done
}

void BlockPageServer::close(Connection& connection) {
    if (!connection.socket) {
        return;
    }
    // Unread bytes would turn the close into a reset, which can make the
    // peer drop the response it hasn't read yet.
    char discard[BlockPageRequest::readSize];
    for (int reads = 0; reads < 4; ++reads) {
        if (::recv(connection.socket.get(), discard, sizeof discard, MSG_DONTWAIT) <= 0) {
            break;
        }
    }
    connection.socket.reset();
    --open_;
}

} // namespace halvenmoor
