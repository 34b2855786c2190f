#include "connector/ConnectorProcess.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

#include "HalvenmoorCore/support/DataDirectory.h"
#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/Text.h"
#include "connector/Forwarder.h"

namespace halvenmoor {

namespace {

// False when the reply couldn't be written.
bool serveLine(std::string_view line, int out, const MCPServer& server) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::string text = repairedUTF8(line);
    if (trimmedWhitespace(text).empty()) {
        return true;
    }
    if (auto reply = server.handle(text)) {
        reply->push_back('\n');
        // Fails once the reader is gone (EPIPE, with SIGPIPE ignored).
        return !writeFully(out, *reply);
    }
    return true;
}

// A line over the limit is answered as a message that isn't a request.
const std::string& overlongReply() {
    static const std::string reply = MCPServer::invalidRequest() + "\n";
    return reply;
}

} // namespace

void serveLines(int in, int out, const MCPServer& server) {
    // At most one line is held, and only up to the limit; the rest of a
    // longer one is dropped as it is read.
    std::string pending;
    bool skipping = false; // in a line already refused, until its line feed
    char buffer[65536];
    for (;;) {
        const ssize_t count = retryOnInterrupt([&] { return ::read(in, buffer, sizeof buffer); });
        if (count <= 0) {
            break;
        }
        std::string_view got(buffer, static_cast<std::size_t>(count));
        for (;;) {
            const auto feed = got.find('\n');
            const std::string_view part = got.substr(0, feed);
            if (!skipping && pending.size() + part.size() > maxLine) {
                skipping = true;
                pending.clear();
                if (writeFully(out, overlongReply())) {
                    return;
                }
            }
            if (feed == std::string_view::npos) {
                if (!skipping) {
                    pending.append(part);
                }
                break;
            }
            if (!skipping) {
                std::string_view line = part;
                if (!pending.empty()) {
                    pending.append(part);
                    line = pending;
                }
                if (!serveLine(line, out, server)) {
                    return; // nobody reads the replies any more
                }
            }
            pending.clear();
            skipping = false;
            got.remove_prefix(feed + 1);
        }
    }
    if (!skipping && !pending.empty()) {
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
    // A client that stops reading must end the connector through the failed
    // write, with the usual status, not kill it with SIGPIPE. (The app it
    // starts gets the default action back; see AppLauncher.)
    ::signal(SIGPIPE, SIG_IGN);
    const pid_t parent = ::getppid();
    std::thread([parent] { watchParent(parent); }).detach();

    std::string path;
    std::filesystem::path dataFolder;
    try {
        path = ControlChannel::defaultPath();
        dataFolder = dataDirectory();
    } catch (const std::exception&) {
        // No home folder: every call then fails as a broken exchange.
    }
    Forwarder forwarder(path, dataFolder);
    const MCPServer server(connectorVersion(), [&forwarder](const ControlChannel::Request& request) {
        return forwarder.forward(request);
    });
    serveLines(STDIN_FILENO, STDOUT_FILENO, server);
    return 0;
}

} // namespace halvenmoor
