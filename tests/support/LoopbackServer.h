#pragma once

// An HTTP server on 127.0.0.1, on a port the system picks, for the tests
// that need a web server: each path answers with the page served for it,
// any other with the server's fallback (404 unless told otherwise), and the
// server keeps the head of every request it read. It speaks no TLS. It
// answers on a thread of its own, so a test may wait for it in any way:
// spinning a Qt event loop or sleeping.

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"

namespace halvenmoor::testing {

class LoopbackServer {
  public:
    struct Page {
        int status = 200;
        std::string headers; // extra lines, each ending in "\r\n"
        std::string body;
        // Spaces sent after the body, made as they go: a body of any length
        // that this process never holds.
        std::size_t filler = 0;
        // Whether it is sent at all: a page that isn't holds its request
        // open, unanswered, for as long as the server lives.
        bool answered = true;
        // When set, the body goes a byte at a time, this far apart: an
        // answer that never stalls and takes its length times this to end.
        // It ends early when the client goes; the server answers nothing
        // else meanwhile.
        std::chrono::milliseconds drip{0};
    };
    // The answer to a path nothing was served for.
    using Fallback = std::function<Page(const std::string& path)>;

    static Page missing(const std::string&) { return {404, "", "missing"}; }

    // A small page whose title is its path, which asks for <its path>/alive
    // every 100 ms while it is shown, so a test sees when a tab has left it.
    static Page titledPage(const std::string& path) {
        // A page names at most the start of a very long path, and so does
        // its heartbeat: echoing a megabyte address into the page's title,
        // text and ten requests a second would keep the browser busy with
        // the test's own page rather than with what the test looks at.
        const std::string shown = path.substr(0, kShownPath);
        return {200, "Content-Type: text/html\r\n",
                "<!doctype html><title>" + shown + "</title><p>" + shown +
                    "</p><script>setInterval(() => fetch(location.pathname.slice(0, " +
                    std::to_string(kShownPath) + ") + '/alive'), 100)</script>"};
    }

    explicit LoopbackServer(Fallback fallback = missing) : fallback_(std::move(fallback)) {
        listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_.get(), 16), 0);
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serveAll(); });
    }
    ~LoopbackServer() {
        {
            // An answer still being sent to a client that stopped reading
            // would otherwise hold the thread for good.
            std::lock_guard guard(lock_);
            stopping_ = true;
            if (connection_ >= 0) {
                ::shutdown(connection_, SHUT_RDWR);
            }
        }
        ::shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:<port><path>", or another host name for the same server.
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + std::to_string(port_) + path;
    }

    int port() const { return port_; }

    // From now on `path` answers with `page`.
    void serve(const std::string& path, Page page) {
        std::lock_guard guard(lock_);
        pages_[path] = std::move(page);
    }

    // How many requests were read, of any path or of `path`.
    int requests() const {
        std::lock_guard guard(lock_);
        return static_cast<int>(requested_.size());
    }
    int requests(const std::string& path) const {
        std::lock_guard guard(lock_);
        int count = 0;
        for (const auto& seen : requested_) {
            count += seen.path == path ? 1 : 0;
        }
        return count;
    }

    // The head of each request read, in order, up to its blank line.
    std::vector<std::string> heads() const {
        std::lock_guard guard(lock_);
        std::vector<std::string> heads;
        for (const auto& seen : requested_) {
            heads.push_back(seen.head);
        }
        return heads;
    }

  private:
    void serveAll() {
        for (;;) {
            FileDescriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection) {
                return;
            }
            {
                std::lock_guard guard(lock_);
                if (stopping_) {
                    return;
                }
                connection_ = connection.get();
            }
            const bool answered = answer(connection.get());
            std::lock_guard guard(lock_);
            connection_ = -1;
            if (!answered) {
                unanswered_.push_back(std::move(connection));
            }
        }
    }

    // Reads a request and answers it; false when it is left unanswered.
    bool answer(int connection) {
        std::string request;
        char buffer[4096];
        pollfd wait{connection, POLLIN, 0};
        while (request.find("\r\n\r\n") == std::string::npos && ::poll(&wait, 1, 2000) > 0) {
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(got));
            // A TLS handshake (its record type first) gets what a server
            // without TLS answers it: a plain refusal, at once.
            if (request.front() == '\x16') {
                sendFully(connection, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
                return true;
            }
        }
        const auto headEnd = request.find("\r\n\r\n");
        if (headEnd == std::string::npos) {
            return true; // a connection opened ahead of need, or one given up
        }
        const auto start = request.find(' ');
        const auto end = request.find(' ', start + 1);
        const std::string path = start == std::string::npos || end == std::string::npos
                                     ? "/"
                                     : request.substr(start + 1, end - start - 1);
        Page page;
        {
            std::lock_guard guard(lock_);
            requested_.push_back({path, request.substr(0, headEnd)});
            const auto found = pages_.find(path);
            page = found != pages_.end() ? found->second : fallback_(path);
        }
        if (!page.answered) {
            return false;
        }
        const std::size_t length = page.body.size() + page.filler;
        const bool dripping = page.drip.count() > 0;
        if (sendFully(connection, "HTTP/1.1 " + std::to_string(page.status) + " " + reason(page.status) +
                                      "\r\n" + page.headers + "Content-Length: " + std::to_string(length) +
                                      "\r\nConnection: close\r\n\r\n" + (dripping ? "" : page.body))) {
            return true; // the client went away
        }
        if (dripping) {
            drip(connection, page.body, page.drip);
            return true;
        }
        const std::string spaces(std::min<std::size_t>(page.filler, 65536), ' ');
        for (std::size_t sent = 0; sent < page.filler;) {
            const std::size_t part = std::min(spaces.size(), page.filler - sent);
            if (sendFully(connection, std::string_view(spaces).substr(0, part))) {
                break;
            }
            sent += part;
        }
        return true;
    }

    // Sends `body` a byte every `interval`, until it is all sent or the client
    // closes its end (or the server stops, which shuts the connection down).
    static void drip(int connection, std::string_view body, std::chrono::milliseconds interval) {
        for (const char byte : body) {
            pollfd wait{connection, POLLIN | POLLRDHUP, 0};
            if (::poll(&wait, 1, static_cast<int>(interval.count())) != 0 ||
                sendFully(connection, std::string_view(&byte, 1))) {
                return;
            }
        }
    }

    static std::string reason(int status) {
        switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Answer";
        }
    }

    static constexpr std::size_t kShownPath = 2048;

    const Fallback fallback_;
    FileDescriptor listener_;
    int port_ = 0;
    mutable std::mutex lock_;
    std::map<std::string, Page> pages_;
    struct Request {
        std::string path;
        std::string head;
    };
    std::vector<Request> requested_;
    std::vector<FileDescriptor> unanswered_; // only the server's thread
    int connection_ = -1;                    // the one being answered
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace halvenmoor::testing
