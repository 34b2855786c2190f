// Every line on the connector's standard input goes to MCPServer::handle.
// Whatever it is, the answer must be nothing or one JSON-RPC object on one
// line, and only a call of one of the ten tools may reach the app.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HalvenmoorCore/control/ControlRequest.h"
#include "HalvenmoorCore/control/MCPServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvenmoor;
    static const MCPServer server("fuzz", [](const ControlChannel::Request& request) {
        if (!ControlRequest::toolNames().contains(request.tool)) {
            std::abort();
        }
        return ControlChannel::Reply{true, request.arguments.line()};
    });
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto reply = server.handle(bytes);
    if (!reply) {
        return 0;
    }
    const auto value = JSONValue::parse(*reply);
    if (reply->find('\n') != std::string::npos || !value || !value->asObject() ||
        !(*value->find("jsonrpc") == JSONValue("2.0"))) {
        std::abort();
    }
    return 0;
}
