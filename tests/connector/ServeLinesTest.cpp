#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "connector/ConnectorProcess.h"

namespace halvenmoor {
namespace {

const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const std::string pong = R"({"id":1,"jsonrpc":"2.0","result":{}})";

// Runs the input loop over pipes and gives back everything it wrote.
std::string serve(const std::string& input) {
    const MCPServer server("test", [](const ControlChannel::Request& request) {
        return ControlChannel::Reply{true, request.tool};
    });
    int in[2];
    int out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    std::thread writer([&] {
        writeFully(in[1], input);
        ::close(in[1]);
    });
    std::string output;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
            output.append(buffer, static_cast<std::size_t>(got));
        }
    });
    serveLines(in[0], out[1], server);
    ::close(out[1]);
    writer.join();
    reader.join();
    ::close(in[0]);
    ::close(out[0]);
    return output;
}

TEST(ServeLinesTest, OneReplyLinePerRequestLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {" \t \n\n", ""},
        // U+00A0, U+2003 and U+3000 are white space too.
        {"\xC2\xA0\xE2\x80\x83\xE3\x80\x80\n", ""},
        {"  " + ping + "  \n", pong + "\n"},
        {ping + "\r\n" + ping + "\n", pong + "\n" + pong + "\n"},
        // The last line counts without a line ending.
        {ping, pong + "\n"},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
         "\n" +
             ping + "\n",
         pong + "\n"},
        {"nonsense\n", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"
                       "\n"},
        // Bytes that aren't UTF-8 are read as U+FFFD, which is no white space.
        {"\xFF\n", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"
                   "\n"},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_status","arguments":{"s":"\u00ff"}}})"
         "\n",
         R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"get_status","type":"text"}],"isError":false}})"
         "\n"},
    };
    for (const auto& [input, output] : cases) {
        EXPECT_EQ(serve(input), output) << input;
    }
}

TEST(ServeLinesTest, LongLinesAndManyLinesArriveWhole) {
    std::string input;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        input += ping + "\n";
        expected += pong + "\n";
    }
    const std::string padded = std::string(300000, ' ') + ping + "\n";
    EXPECT_EQ(serve(input + padded), expected + pong + "\n");
}

TEST(ServeLinesTest, LinesOverTheLimitAreRefusedAndSkipped) {
    const std::string refused =
        R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"
        "\n";
    // White space before the request pads a line to the length wanted.
    const auto padded = [](std::size_t length) { return std::string(length - ping.size(), ' ') + ping; };
    const std::pair<std::string, std::string> cases[] = {
        {padded(maxLine) + "\n" + ping + "\n", pong + "\n" + pong + "\n"},
        {padded(maxLine + 1) + "\n" + ping + "\n", refused + pong + "\n"},
        // The carriage return of "\r\n" counts: it is before the line feed.
        {padded(maxLine) + "\r\n" + ping + "\n", refused + pong + "\n"},
        // Refused once, however much more of it follows.
        {std::string(5 * maxLine, 'x') + "\n" + ping, refused + pong + "\n"},
        {ping + "\n" + std::string(maxLine + 1, 'x'), pong + "\n" + refused},
        {padded(maxLine + 1) + "\n" + padded(maxLine + 1) + "\n", refused + refused},
    };
    for (const auto& [input, output] : cases) {
        EXPECT_EQ(serve(input), output) << input.size();
    }
}

TEST(ConnectorVersionTest, IsTheReleaseVersion) {
    EXPECT_EQ(connectorVersion(), "1.3.2");
}

} // namespace
} // namespace halvenmoor
