#include "HalvenmoorCore/control/ControlChannel.h"

#include <cmath>
#include <fstream>
#include <future>
#include <limits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>

#include "tests/HalvenmoorCore/control/SocketTestSupport.h"

namespace halvenmoor {
namespace {

using testing::SocketFolder;

const ControlChannel::Request statusRequest{"get_status", JSONValue(JSONObject{})};

ControlChannel::Failure failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ControlChannelError& error) {
        return error.failure();
    }
    ADD_FAILURE() << "no ControlChannelError";
    return ControlChannel::Failure::broken;
}

// Accepts one connection, reads the request line, writes the given bytes in
// the given pieces and closes. Hands back what it read.
class OneShotServer {
  public:
    OneShotServer(const std::string& path, std::vector<std::string> pieces) : fd_(testing::listenAt(path)) {
        EXPECT_GE(fd_, 0);
        received_ = std::async(std::launch::async, [this, pieces = std::move(pieces)] {
            const int connection = ::accept(fd_, nullptr, nullptr);
            const auto line = readSocketLine(connection);
            for (const auto& piece : pieces) {
                sendFully(connection, piece);
            }
            ::close(connection);
            return line.value_or("<nothing>");
        });
    }
    ~OneShotServer() { ::close(fd_); }
    std::string received() { return received_.get(); }

  private:
    int fd_;
    std::future<std::string> received_;
};

TEST(ControlChannelTest, TimeoutsSplitIntoSecondsAndMicroseconds) {
    const std::pair<double, SocketTimeout> cases[] = {
        {30, {30, 0}},
        {10, {10, 0}},
        {2.5, {2, 500000}},
        {0.25, {0, 250000}},
        // Never "no timeout at all" by accident.
        {1e-9, {0, 1}},
        {-1, {0, 0}},
        {std::numeric_limits<double>::quiet_NaN(), {0, 0}},
    };
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(splitTimeout(seconds), expected) << seconds;
    }
}

TEST(ControlChannelTest, PathsUpTo103BytesFit) {
    const std::string fits = "/" + std::string(102, 'a');
    const sockaddr_un address = socketAddress(fits);
    EXPECT_EQ(address.sun_family, AF_UNIX);
    EXPECT_EQ(std::string(address.sun_path), fits);

    EXPECT_EQ(failureOf([&] { socketAddress(fits + "a"); }), ControlChannel::Failure::pathTooLong);
    // Too long by bytes, not characters: 52 two-byte letters.
    std::string wide;
    for (int i = 0; i < 52; ++i) {
        wide += "\xC3\xA9";
    }
    EXPECT_EQ(failureOf([&] { socketAddress(wide); }), ControlChannel::Failure::pathTooLong);
    EXPECT_EQ(failureOf([&] { socketAddress(""); }), ControlChannel::Failure::broken);
    EXPECT_EQ(failureOf([&] { socketAddress(std::string("/tmp/a\0b", 8)); }),
              ControlChannel::Failure::broken);
    EXPECT_EQ(failureOf([&] { ControlChannel::send(statusRequest, fits + "a", 1); }),
              ControlChannel::Failure::pathTooLong);
}

TEST(ControlChannelTest, NothingListeningIsNotRunning) {
    SocketFolder folder;
    // No file, and no folder either.
    EXPECT_EQ(failureOf([&] { ControlChannel::send(statusRequest, folder / "control.sock", 1); }),
              ControlChannel::Failure::notRunning);
    EXPECT_EQ(failureOf([&] { ControlChannel::send(statusRequest, folder / "missing/control.sock", 1); }),
              ControlChannel::Failure::notRunning);
    // A socket file left behind with nobody listening.
    const int stale = testing::listenAt(folder / "stale.sock");
    ::close(stale);
    EXPECT_EQ(failureOf([&] { ControlChannel::send(statusRequest, folder / "stale.sock", 1); }),
              ControlChannel::Failure::notRunning);
}

TEST(ControlChannelTest, RequestThatCantBeWrittenThrowsTheWritersError) {
    const ControlChannel::Request request{"get_status", JSONValue(std::numeric_limits<double>::infinity())};
    EXPECT_THROW(ControlChannel::send(request, "/nonexistent/control.sock", 1), JSONWriteError);
}

TEST(ControlChannelTest, SendsOneRequestLineAndReadsTheReply) {
    SocketFolder folder;
    const std::string path = folder / "control.sock";
    OneShotServer server(path, {"{\"ok\":false,\"te", "xt\":\"no\",\"extra\":[1]}\nignored after the line"});
    const ControlChannel::Request request{"add_to_block",
                                          JSONValue::object({{"sites", JSONValue::Array{"a/b"}}})};
    EXPECT_EQ(ControlChannel::send(request, path, 5), (ControlChannel::Reply{false, "no"}));
    const auto received = ControlChannel::Request::read(server.received());
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*received, request);
}

TEST(ControlChannelTest, ReplyInManySmallPiecesIsJoined) {
    SocketFolder folder;
    const std::string path = folder / "control.sock";
    const std::string reply = R"({"ok":true,"text":"joined"})"
                              "\n";
    std::vector<std::string> pieces;
    for (const char c : reply) {
        pieces.emplace_back(1, c);
    }
    OneShotServer server(path, pieces);
    EXPECT_EQ(ControlChannel::send(statusRequest, path, 5), (ControlChannel::Reply{true, "joined"}));
}

TEST(ControlChannelTest, RepliesThatArentAReplyLineAreBroken) {
    const std::vector<std::string> cases = {
        "",
        "\n",
        R"({"ok":true,"text":"no line feed"})",
        R"({"text":"no ok"})"
        "\n",
        R"({"ok":1,"text":"ok is a number"})"
        "\n",
        R"({"ok":true,"text":null})"
        "\n",
        "[true]\n",
        std::string(ControlChannel::maxMessage + 20000, ' '),
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 40));
        SocketFolder folder;
        const std::string path = folder / "control.sock";
        OneShotServer server(path, {bytes});
        EXPECT_EQ(failureOf([&] { ControlChannel::send(statusRequest, path, 5); }),
                  ControlChannel::Failure::broken);
    }
}

TEST(ControlChannelTest, ServerThatNeverAnswersTimesOutAsBroken) {
    SocketFolder folder;
    const std::string path = folder / "control.sock";
    const int listening = testing::listenAt(path);
    // Accepted by the kernel's backlog, never read or answered.
    EXPECT_EQ(failureOf([&] { ControlChannel::send(statusRequest, path, 0.2); }),
              ControlChannel::Failure::broken);
    ::close(listening);
}

TEST(ControlChannelTest, PeerOfAnotherUserIsRefusedBeforeAnythingIsSent) {
    if (!testing::isRoot()) {
        GTEST_SKIP() << "needs root to run a server as another user";
    }
    SocketFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    const std::string path = folder / "control.sock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The other user's server: reports how many bytes the client sent.
        ::close(ready[0]);
        if (::setgid(testing::otherUser) != 0 || ::setuid(testing::otherUser) != 0) {
            ::_exit(90);
        }
        const int fd = testing::listenAt(path);
        if (fd < 0) {
            ::_exit(91);
        }
        [[maybe_unused]] auto ignored = ::write(ready[1], "r", 1);
        const int connection = ::accept(fd, nullptr, nullptr);
        char byte;
        const ssize_t got = ::read(connection, &byte, 1);
        ::_exit(got == 0 ? 0 : 92);
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    EXPECT_EQ(failureOf([&] { ControlChannel::send(statusRequest, path, 5); }),
              ControlChannel::Failure::wrongOwner);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's server received bytes";
}

} // namespace
} // namespace halvenmoor
