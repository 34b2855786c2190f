#pragma once

// Shared by the benchmarks that talk to halvenmoor-mcp as an AI client does:
// one started connector, a line written to its standard input, a line read
// from its standard output.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench/ChildProcess.h"

namespace halvenmoor::bench {

// The handshake an AI client opens with.
inline const std::string initialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})";

inline std::string toolCall(int id, const std::string& name, const std::string& arguments) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" +
           name + R"(","arguments":)" + arguments + "}}";
}

// The reply must be a tool result that isn't an error; the figures of a
// failing call would mean nothing. A long reply is quoted by its start.
inline void expectSuccess(const std::string& reply) {
    if (reply.find(R"("isError":false)") == std::string::npos) {
        std::fprintf(stderr, "a tool call failed: %s\n", reply.substr(0, 2000).c_str());
        std::exit(1);
    }
}

struct Connector {
    ChildProcess process;
    std::string pending;

    // halvenmoor-mcp from $HALVENMOOR_MCP, or else from this program's folder.
    static Connector start() {
        return Connector{ChildProcess::start(siblingProgram("HALVENMOOR_MCP", "halvenmoor-mcp")), {}};
    }

    void send(const std::string& line) {
        const std::string data = line + "\n";
        if (::write(process.in, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
            std::abort();
        }
    }

    std::string receive() {
        for (;;) {
            const auto feed = pending.find('\n');
            if (feed != std::string::npos) {
                std::string line = pending.substr(0, feed);
                pending.erase(0, feed + 1);
                return line;
            }
            char buffer[65536];
            const ssize_t got = ::read(process.out, buffer, sizeof buffer);
            if (got <= 0) {
                std::fprintf(stderr, "the connector ended early\n");
                std::exit(1);
            }
            pending.append(buffer, static_cast<std::size_t>(got));
        }
    }
};

} // namespace halvenmoor::bench
