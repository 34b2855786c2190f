#include "HalvenmoorCore/control/MCPServer.h"

#include <algorithm>

#include "HalvenmoorCore/control/ControlRequest.h"
#include "HalvenmoorCore/control/ControlTools.h"

namespace halvenmoor {

namespace {

std::string success(const JSONValue& id, JSONValue result) {
    return JSONValue::object({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}).line();
}

std::string failure(const JSONValue& id, int code, std::string message) {
    return JSONValue::object(
               {{"jsonrpc", "2.0"},
                {"id", id},
                {"error", JSONValue::object({{"code", code}, {"message", std::move(message)}})}})
        .line();
}

JSONValue initializeResult(const JSONObject& params, const std::string& version) {
    std::string_view requested;
    if (const JSONValue* value = params.find("protocolVersion"); value != nullptr && value->asString()) {
        requested = *value->asString();
    }
    const bool known = std::find(MCPServer::versions.begin(), MCPServer::versions.end(), requested) !=
                       MCPServer::versions.end();
    return JSONValue::object({
        {"protocolVersion", known ? requested : MCPServer::latest},
        {"capabilities", JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}})},
        {"serverInfo",
         JSONValue::object({{"name", "halvenmoor"}, {"title", "Halven Moor"}, {"version", version}})},
        {"instructions", ControlTools::rule},
    });
}

JSONValue toolResult(std::string text, bool failed) {
    return JSONValue::object({
        {"content", JSONValue::Array{JSONValue::object({{"type", "text"}, {"text", std::move(text)}})}},
        {"isError", failed},
    });
}

} // namespace

MCPServer::MCPServer(std::string version, Forward forward)
    : forward_(std::move(forward)), version_(std::move(version)) {}

std::string MCPServer::invalidRequest() {
    return failure(nullptr, -32600, "Invalid request");
}

std::optional<std::string> MCPServer::handle(std::string_view message) const {
    const auto value = JSONValue::parse(message);
    if (!value) {
        return failure(nullptr, -32700, "Parse error");
    }
    if (!value->asObject()) {
        return invalidRequest();
    }
    const JSONValue* id = value->find("id");
    const JSONValue* methodValue = value->find("method");
    if (methodValue == nullptr || methodValue->asString() == nullptr) {
        if (id == nullptr) {
            return std::nullopt;
        }
        return failure(*id, -32600, "Invalid request");
    }
    // A notification: no reply, whatever its method.
    if (id == nullptr || id->isNull()) {
        return std::nullopt;
    }
    const std::string& method = *methodValue->asString();
    static const JSONObject noParams;
    const JSONValue* paramsValue = value->find("params");
    const JSONObject& params =
        paramsValue != nullptr && paramsValue->asObject() ? *paramsValue->asObject() : noParams;

    if (method == "initialize") {
        return success(*id, initializeResult(params, version_));
    }
    if (method == "ping") {
        return success(*id, JSONValue(JSONObject{}));
    }
    if (method == "tools/list") {
        return success(*id, JSONValue::object({{"tools", ControlTools::list()}}));
    }
    if (method == "tools/call") {
        const JSONValue* nameValue = params.find("name");
        if (nameValue == nullptr || nameValue->asString() == nullptr) {
            return failure(*id, -32602, "Missing tool name");
        }
        const std::string& name = *nameValue->asString();
        if (!ControlRequest::toolNames().contains(name)) {
            return success(*id, toolResult(ControlRequest::refusalForUnknownTool(name).message(), true));
        }
        const JSONValue* arguments = params.find("arguments");
        const ControlChannel::Reply reply = forward_(
            ControlChannel::Request{name, arguments != nullptr ? *arguments : JSONValue(JSONObject{})});
        return success(*id, toolResult(reply.text, !reply.ok));
    }
    return failure(*id, -32601, "Method not found: " + method);
}

} // namespace halvenmoor
