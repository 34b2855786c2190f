// The real bridge between a pretend browser (its standard streams) and a
// pretend app (a listening browsers.sock in a temporary data folder).

#include <csignal>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/MessageFrameReader.h"
#include "HalvenmoorCore/support/UnixSocket.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/TempFolder.h"

#ifndef HALVENMOOR_BRIDGE_PATH
#error "The bridge tests need the path of the halvenmoor-bridge executable."
#endif

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::Started;
using testing::TempFolder;

// The result of encodeFrame is used unchecked, so the body must fit in a frame. Frames that break
// the limit are written as raw bytes instead.
std::string framed(const std::string& body) {
    return *encodeFrame(body);
}

// The next whole message on fd, within the time limit.
std::optional<std::string> readMessage(int fd, MessageFrameReader& reader,
                                       std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Buffered bytes are tried before any read, because one read can bring several frames and
        // poll wouldn't report bytes already taken from fd.
        auto result = reader.next();
        if (auto* body = std::get_if<std::string>(&result)) {
            return *body;
        }
        if (std::holds_alternative<FrameError>(result)) {
            return std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        // The time left shrinks each round, so the limit covers the whole message. It is checked
        // before poll, which takes a negative timeout to mean no limit.
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return std::nullopt;
        }
        reader.append(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}

FileDescriptor acceptWithin(int listening, std::chrono::milliseconds limit = 10s) {
    pollfd wait{listening, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(limit.count())) <= 0) {
        return {};
    }
    return FileDescriptor(::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC));
}

class BridgeProcessTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // A test that stops at a failed ASSERT leaves its bridge running. The guard matters
        // because finish sets the pid to -1, and kill with -1 signals every process it may.
        if (bridge_.pid > 0) {
            ::kill(bridge_.pid, SIGKILL);
            ::waitpid(bridge_.pid, nullptr, 0);
        }
        for (int fd : {bridge_.in, bridge_.out, bridge_.err}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    // Must stay in step with the XDG_DATA_HOME that startBridge sets, since the bridge looks for
    // the socket below it.
    std::string socketPath() const { return (folder_ / "data" / "Halvenmoor" / "browsers.sock").string(); }

    void startApp() { app_ = listenPrivately(socketPath(), 4); }

    void startBridge() {
        bridge_ = testing::startProcess({HALVENMOOR_BRIDGE_PATH, "chrome-extension://abc/"},
                                        {"XDG_DATA_HOME=" + (folder_ / "data").string()});
    }

    void closeBrowserEnd() {
        ::close(bridge_.in);
        // With -1 here, TearDown doesn't close the same number a second time.
        bridge_.in = -1;
    }

    // The bridge's exit status and what it wrote to its standard error.
    std::pair<int, std::string> finish() {
        // Reading to the end comes before waitpid, so a bridge with much to write can't block on a
        // full pipe while the test waits for its exit. Close the browser end before calling this:
        // the end of input is what lets a healthy bridge exit.
        const std::string errors = testing::readAllFrom(bridge_.err);
        int status = -1;
        ::waitpid(bridge_.pid, &status, 0);
        bridge_.pid = -1;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors};
    }

    TempFolder folder_;
    PrivateSocket app_;
    Started bridge_;
    // Kept for the whole test, since it may already hold bytes of the next message when it returns
    // one.
    MessageFrameReader toBrowser_;
};

TEST_F(BridgeProcessTest, RelaysMessagesBothWaysUnchanged) {
    startApp();
    startBridge();
    const FileDescriptor connection = acceptWithin(app_.fd.get());
    ASSERT_TRUE(connection);
    const auto peer = peerCredentials(connection.get());
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->pid, bridge_.pid);

    const std::string request = R"({"id":1,"call":"windows"})";
    ASSERT_FALSE(sendFully(connection.get(), framed(request)));
    EXPECT_EQ(readMessage(bridge_.out, toBrowser_), request);

    // The escaped quote and the ü help to show up a bridge that rewrites messages instead of
    // passing their bytes on.
    const std::string answer =
        R"({"id":1,"windows":[{"id":3,"incognito":true,"tabs":["https://a.example/\"ü"]}]})";
    // The text around the padding takes ten bytes, so the body is exactly maxFrameBytes long, a
    // size that must still pass.
    std::string large = R"({"pad":")" + std::string(maxFrameBytes - 10, 'x') + R"("})";
    ASSERT_FALSE(writeFully(bridge_.in, framed(answer) + framed(large)));
    MessageFrameReader fromBridge;
    EXPECT_EQ(readMessage(connection.get(), fromBridge), answer);
    EXPECT_EQ(readMessage(connection.get(), fromBridge), large);

    closeBrowserEnd();
    const auto [code, errors] = finish();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "");
}

TEST_F(BridgeProcessTest, ABadFrameFromTheBrowserEndsTheBridgeWithOneLine) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // A frame starts with its length in four bytes, here low byte first: 01 00 10 00 is 1,048,577,
    // and 09 00 00 00 announces nine bytes where two follow. The 256 arrays inside the object make
    // 257 levels. The raw strings are given their size because they contain zero bytes.
    const std::vector<Case> cases = {
        {"too long", std::string("\x01\x00\x10\x00", 4), "longer than the limit"},
        {"not an object", framed("[1]"), "not a JSON object"},
        {"cut short", std::string("\x09\x00\x00\x00{}", 6), "ended inside a message"},
        {"nested too deep", framed("{\"a\":" + std::string(256, '[') + std::string(256, ']') + "}"),
         "nested deeper than"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        startBridge();
        // A good frame goes first, so the bad one arrives in mid-stream. No app listens in this
        // test, and the single line allowed below leaves the bridge no room to report that as
        // well.
        ASSERT_FALSE(writeFully(bridge_.in, framed("{}") + test.bytes));
        closeBrowserEnd();
        const auto [code, errors] = finish();
        EXPECT_EQ(code, 1);
        EXPECT_NE(errors.find(test.says), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        ::close(bridge_.out);
        ::close(bridge_.err);
        bridge_ = Started{};
    }
}

TEST_F(BridgeProcessTest, WaitsForTheAppAndComesBackAfterABadFrameFromIt) {
    startBridge();
    std::this_thread::sleep_for(100ms); // the bridge finds no socket first
    startApp();
    FileDescriptor first = acceptWithin(app_.fd.get());
    ASSERT_TRUE(first);

    // A frame over the limit from the app ends that connection only.
    ASSERT_FALSE(sendFully(first.get(), std::string("\xff\xff\xff\x7f", 4)));
    // The bridge has to connect again by itself. The read of 0 bytes below then shows that it
    // closed its end of the first connection.
    FileDescriptor second = acceptWithin(app_.fd.get());
    ASSERT_TRUE(second);
    char byte = 0;
    EXPECT_EQ(::read(first.get(), &byte, 1), 0);

    const std::string request = R"({"id":2,"call":"closeWindow","window":4})";
    ASSERT_FALSE(sendFully(second.get(), framed(request)));
    EXPECT_EQ(readMessage(bridge_.out, toBrowser_), request);

    closeBrowserEnd();
    const auto [code, errors] = finish();
    // A bad message from the app is reported but leaves the exit status at 0, whereas one from the
    // browser ends the bridge with 1.
    EXPECT_EQ(code, 0);
    EXPECT_NE(errors.find("invalid message from the app"), std::string::npos) << errors;
}

} // namespace
} // namespace halvenmoor
