#pragma once

// Web pages served on 127.0.0.1 for the browser tests: every GET is answered
// with a small page whose title is its path, on a port the system picks. A
// page asks for <its path>/alive every 100 ms while it is shown, so a test
// sees when a tab has left it.

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "HalvenmoorCore/support/FileDescriptor.h"

namespace halvenmoor::testing {

class LoopbackPages {
  public:
    LoopbackPages() {
        listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_.get(), 16);
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackPages() {
        ::shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
    }
    LoopbackPages(const LoopbackPages&) = delete;
    LoopbackPages& operator=(const LoopbackPages&) = delete;

    // "http://127.0.0.1:<port><path>", or another host name for the same server.
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + std::to_string(port_) + path;
    }

    int port() const { return port_; }

    // How many times the path was asked for.
    int requests(const std::string& path) const {
        std::lock_guard guard(lock_);
        int count = 0;
        for (const auto& seen : requested_) {
            count += seen == path ? 1 : 0;
        }
        return count;
    }

  private:
    void serve() {
        for (;;) {
            const FileDescriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection) {
                return;
            }
            std::string request;
            char buffer[4096];
            pollfd wait{connection.get(), POLLIN, 0};
            while (request.find("\r\n\r\n") == std::string::npos && ::poll(&wait, 1, 2000) > 0) {
                const ssize_t got = ::read(connection.get(), buffer, sizeof buffer);
                if (got <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(got));
            }
            const auto start = request.find(' ');
            const auto end = request.find(' ', start + 1);
            const std::string path = start == std::string::npos || end == std::string::npos
                                         ? "/"
                                         : request.substr(start + 1, end - start - 1);
            {
                std::lock_guard guard(lock_);
                requested_.push_back(path);
            }
            // A page names at most the start of a very long path, and so does
            // its heartbeat: echoing a megabyte address into the page's title,
            // text and ten requests a second would keep the browser busy with
            // the test's own page rather than with what the test looks at.
            const std::string shown = path.substr(0, kShownPath);
            const std::string body = "<!doctype html><title>" + shown + "</title><p>" + shown +
                                     "</p><script>setInterval(() => fetch(location.pathname.slice(0, " +
                                     std::to_string(kShownPath) + ") + '/alive'), 100)</script>";
            (void)sendFully(connection.get(),
                            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        }
    }

    static constexpr std::size_t kShownPath = 2048;

    FileDescriptor listener_;
    int port_ = 0;
    mutable std::mutex lock_;
    std::vector<std::string> requested_;
    std::thread thread_;
};

} // namespace halvenmoor::testing
