#pragma once

// Answers the Model Context Protocol (JSON-RPC 2.0, one message at a time):
// the handshake, the liveness probe and the tool list by itself, and each
// call of a known tool through the forwarding function.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "HalvenmoorCore/control/ControlChannel.h"

namespace halvenmoor {

class MCPServer {
  public:
    // Carries one tool call to the app and returns its reply; it never
    // throws (failures come back as a reply with ok false).
    using Forward = std::function<ControlChannel::Reply(const ControlChannel::Request&)>;

    // The protocol versions spoken, newest first.
    static constexpr std::array<std::string_view, 3> versions = {"2025-06-18", "2025-03-26", "2024-11-05"};
    static constexpr std::string_view latest = "2025-06-18";

    MCPServer(std::string version, Forward forward);

    // The one-line reply to one message, without a line break, or nothing
    // when the message gets no reply (a notification). No input makes it
    // throw; it blocks while a tool call is forwarded.
    std::optional<std::string> handle(std::string_view message) const;

    // The reply to a message that isn't a request, as handle() gives it.
    static std::string invalidRequest();

    const std::string& version() const { return version_; }

  private:
    Forward forward_;
    std::string version_;
};

} // namespace halvenmoor
