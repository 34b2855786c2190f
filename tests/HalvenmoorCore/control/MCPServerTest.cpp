/*
 * Feeds raw JSON-RPC text to an MCPServer and checks both what it answers and what it passes on.
 * The fixture hands the server a forward callback that stores the request and returns a canned
 * reply, so a test can tell a message the server settled alone from one that went through to the
 * app. Replies are mostly compared as exact text, which also pins the sorted key order of the
 * writer; where only the payload matters, the fixture's helper parses the reply and hands back its
 * "result" value.
 */
#include "HalvenmoorCore/control/MCPServer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/control/ControlRequest.h"
#include "HalvenmoorCore/control/ControlTools.h"

namespace halvenmoor {
namespace {

// A server whose forward records each request and answers with a set reply.
class MCPServerTest : public ::testing::Test {
  protected:
    // Declared before the server, whose callback reads this member and the reply through the
    // captured this, so both are built before the server and outlive it.
    std::vector<ControlChannel::Request> forwarded;
    // Read when the callback runs, not when the server is built, so a test can assign a new reply
    // halfway through and the next call returns it.
    ControlChannel::Reply reply{true, "done"};
    MCPServer server{"1.3.2", [this](const ControlChannel::Request& request) {
                         forwarded.push_back(request);
                         return reply;
                     }};

    // Returns a copy because the parsed value is local and a pointer into it would dangle. If the
    // reply has no "result", as with a protocol error, the caller gets a default JSONValue and its
    // comparison fails.
    JSONValue result(std::string_view message) {
        const auto answer = server.handle(message);
        EXPECT_TRUE(answer.has_value());
        const auto value = JSONValue::parse(answer.value_or(""));
        EXPECT_TRUE(value.has_value());
        const JSONValue* found = value ? value->find("result") : nullptr;
        return found != nullptr ? *found : JSONValue();
    }
};

// The rows follow the order in which a message is judged. Text that doesn't parse and values that
// aren't objects are answered with a null id. An object whose id is absent or null is dropped in
// silence, even with no method, so "{}" gets nothing. With an id, a missing or non-string method
// is -32600, an unknown one -32601, and a tool call without a name string -32602.
TEST_F(MCPServerTest, ProtocolErrorsAndSilentMessages) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"not json", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
         R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
        {"5", R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
        {"{}", std::nullopt},
        {R"({"jsonrpc":"2.0"})", std::nullopt},
        // A response sent by the client: an id and no method.
        {R"({"id":4,"result":{}})",
         R"({"error":{"code":-32600,"message":"Invalid request"},"id":4,"jsonrpc":"2.0"})"},
        {R"({"id":"x","method":7})",
         R"({"error":{"code":-32600,"message":"Invalid request"},"id":"x","jsonrpc":"2.0"})"},
        // Notifications get no reply, also for methods that are answered.
        {R"({"method":"notifications/initialized"})", std::nullopt},
        {R"({"method":"ping"})", std::nullopt},
        {R"({"id":null,"method":"initialize"})", std::nullopt},
        {R"({"id":5,"method":"nope"})",
         R"({"error":{"code":-32601,"message":"Method not found: nope"},"id":5,"jsonrpc":"2.0"})"},
        {R"({"id":5,"method":"Ping"})",
         R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":5,"jsonrpc":"2.0"})"},
        {R"({"id":6,"method":"tools/call","params":[1]})",
         R"({"error":{"code":-32602,"message":"Missing tool name"},"id":6,"jsonrpc":"2.0"})"},
        {R"({"id":6,"method":"tools/call","params":{"name":5}})",
         R"({"error":{"code":-32602,"message":"Missing tool name"},"id":6,"jsonrpc":"2.0"})"},
        {R"({"id":6,"method":"tools/call"})",
         R"({"error":{"code":-32602,"message":"Missing tool name"},"id":6,"jsonrpc":"2.0"})"},
    };
    // An empty optional means no reply at all, so silence and an error reply can't be mistaken for
    // each other.
    for (const auto& [message, expected] : cases) {
        EXPECT_EQ(server.handle(message), expected) << message;
    }
    // Covers the whole table, including the tools/call rows: a call without a usable name is
    // refused before the callback is reached.
    EXPECT_TRUE(forwarded.empty());
}

// The id keeps its value and type, not its spelling: 7.0 comes back as 7 and the keys of an object
// id come back sorted. The last two rows sit one step outside the signed 64-bit range. The
// negative one rounds to -2^63 as a double; written as plain digits that would fit an integer
// again, so it takes the exponent form. 2^63 doesn't fit, so plain digits will do.
TEST_F(MCPServerTest, IdsComeBackUnchanged) {
    const std::pair<std::string, std::string> cases[] = {
        {R"("abc")", R"("abc")"},
        {"7", "7"},
        {"7.0", "7"},
        {"-1.5", "-1.5"},
        {"true", "true"},
        {R"({"b":[1],"a":null})", R"({"a":null,"b":[1]})"},
        // Outside the 64-bit range at either end the id is a double, written
        // so that it reads back as one.
        {"9223372036854775808", "9223372036854775808"},
        {"-9223372036854775809", "-9.223372036854776e+18"},
    };
    for (const auto& [id, written] : cases) {
        // The id is spliced in as raw JSON, so a string id has to bring its own quotes.
        EXPECT_EQ(server.handle(R"({"jsonrpc":"2.0","method":"ping","id":)" + id + "}"),
                  R"({"id":)" + written + R"(,"jsonrpc":"2.0","result":{}})");
    }
}

// A protocol version the server knows is echoed; the other rows get "2025-06-18". That covers an
// unknown version, a number in place of text, empty params and params that aren't an object, none
// of which is an error.
TEST_F(MCPServerTest, InitializeNegotiatesTheVersionAndDescribesTheServer) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
        {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
        {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
        {R"({"protocolVersion":"2099-01-01"})", "2025-06-18"},
        {R"({"protocolVersion":20250326})", "2025-06-18"},
        {"{}", "2025-06-18"},
        {"[]", "2025-06-18"},
    };
    for (const auto& [params, version] : cases) {
        const JSONValue answer = result(R"({"id":1,"method":"initialize","params":)" + params + "}");
        EXPECT_EQ(*answer.find("protocolVersion"), JSONValue(version)) << params;
    }
    // Without params the same default applies. The whole result is compared, so an added or
    // renamed field fails here; the server version is the text given to the constructor.
    const JSONValue answer = result(R"({"id":1,"method":"initialize"})");
    EXPECT_EQ(
        answer,
        JSONValue::object({
            {"protocolVersion", "2025-06-18"},
            {"capabilities", JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}})},
            {"serverInfo",
             JSONValue::object({{"name", "halvenmoor"}, {"title", "Halven Moor"}, {"version", "1.3.2"}})},
            {"instructions", ControlTools::rule},
        }));
}

// Checks that the list is passed through under "tools"; its contents aren't pinned here.
TEST_F(MCPServerTest, ToolsListIsTheToolList) {
    EXPECT_EQ(result(R"({"id":1,"method":"tools/list"})"),
              JSONValue::object({{"tools", ControlTools::list()}}));
}

// The server checks the tool's name but not the shape of its arguments. Missing arguments become
// an empty object, while an explicit null or an array is forwarded as it stands.
TEST_F(MCPServerTest, KnownToolsAreForwardedWithTheirArguments) {
    const std::pair<std::string, JSONValue> cases[] = {
        {R"({"name":"get_status"})", JSONValue(JSONObject{})},
        {R"({"name":"get_status","arguments":null})", JSONValue(nullptr)},
        {R"({"name":"add_to_block","arguments":[1,2]})", JSONValue(JSONValue::Array{1, 2})},
        {R"({"name":"add_to_block","arguments":{"block":"Work","sites":["a.example"]}})",
         JSONValue::object({{"block", "Work"}, {"sites", JSONValue::Array{"a.example"}}})},
    };
    for (const auto& [params, arguments] : cases) {
        // The fixture lives for the whole test, so requests from the previous row have to go
        // before the count below means anything.
        forwarded.clear();
        EXPECT_EQ(
            server.handle(R"({"id":3,"method":"tools/call","params":)" + params + "}"),
            R"({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"done","type":"text"}],"isError":false}})");
        // Stops the test here if nothing was forwarded, since the next lines index the first
        // element.
        ASSERT_EQ(forwarded.size(), 1u);
        EXPECT_EQ(forwarded[0].tool, *JSONValue::parse(params)->find("name")->asString());
        EXPECT_EQ(forwarded[0].arguments, arguments) << params;
    }

    // A refusal from the app is still a successful JSON-RPC answer: its text goes into the content
    // and isError turns true.
    reply = ControlChannel::Reply{false, "That block is empty. Add a website or app to it first."};
    EXPECT_EQ(result(R"({"id":3,"method":"tools/call","params":{"name":"start_session"}})"),
              JSONValue::object(
                  {{"content", JSONValue::Array{JSONValue::object({{"type", "text"}, {"text", reply.text}})}},
                   {"isError", true}}));
}

// Tool names are matched exactly, so another case or a space in place of the underscore is
// unknown. The refusal comes as a tool result with isError set, unlike an unknown method, which
// gets a JSON-RPC error.
TEST_F(MCPServerTest, UnknownToolsAreRefusedWithoutContactingTheApp) {
    // The loop variable is a std::string because the message is joined with +, which two plain
    // literals don't support.
    for (const std::string name : {"delete_block", "Get_Status", "get status"}) {
        const JSONValue answer =
            result(R"({"id":3,"method":"tools/call","params":{"name":")" + name + "\"}}");
        EXPECT_EQ(answer,
                  JSONValue::object(
                      {{"content", JSONValue::Array{JSONValue::object(
                                       {{"type", "text"},
                                        {"text", ControlRequest::refusalForUnknownTool(name).message()}})}},
                       {"isError", true}}));
    }
    EXPECT_TRUE(forwarded.empty());
}

} // namespace
} // namespace halvenmoor
