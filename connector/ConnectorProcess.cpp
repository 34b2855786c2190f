#include "connector/ConnectorProcess.h"

#include "HalvenmoorCore/support/Text.h"
#include "connector/Forwarder.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace halvenmoor {

namespace {

void writeFully(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return; // the reader is gone; the end of input will follow
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

void serveLine(std::string_view line, int out, const MCPServer& server) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::string text = repairedUTF8(line);
    if (trimmedWhitespace(text).empty()) {
        return;
    }
    if (auto reply = server.handle(text)) {
        reply->push_back('\n');
        writeFully(out, *reply);
    }
}

} // namespace

void serveLines(int in, int out, const MCPServer& server) {
    std::string pending;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(in, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        // Only the new bytes are searched, so a long line costs no rescans.
        std::size_t scan = pending.size();
        pending.append(buffer, static_cast<std::size_t>(count));
        std::size_t start = 0;
        for (auto feed = pending.find('\n', scan); feed != std::string::npos;
             feed = pending.find('\n', scan)) {
            serveLine(std::string_view(pending).substr(start, feed - start), out, server);
            start = scan = feed + 1;
        }
        pending.erase(0, start);
    }
    if (!pending.empty()) {
        serveLine(pending, out, server);
    }
}

void watchParent(pid_t parent) {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (::getppid() != parent) {
            ::_exit(0);
        }
    }
}

std::string connectorVersion() {
#ifdef HALVENMOOR_MCP_VERSION
    return HALVENMOOR_MCP_VERSION;
#else
    return "dev";
#endif
}

int mcpMain() {
    const pid_t parent = ::getppid();
    std::thread([parent] { watchParent(parent); }).detach();

    std::string path;
    try {
        path = ControlChannel::defaultPath();
    } catch (const std::exception&) {
        // No home folder: every call then fails as a broken exchange.
    }
    Forwarder forwarder(path);
    const MCPServer server(connectorVersion(), [&forwarder](const ControlChannel::Request& request) {
        return forwarder.forward(request);
    });
    serveLines(STDIN_FILENO, STDOUT_FILENO, server);
    return 0;
}

} // namespace halvenmoor
