#include "platform/BlockPageServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;

// A fixed page: no sections, so every page is the same bytes.
class FixedContent final : public BlockPageContent {
  public:
    Inputs inputs() override { return {.arabic = false, .reason = "<Reason>", .goals = {}}; }
    Texts texts(bool, const std::vector<OnboardingGoal>&) override {
        return {"Heading", "Opens:", "Hint", ""};
    }
    const std::vector<Verse>& verses() override { return none_; }
    const std::vector<OnboardingQuote>& quotes() override { return noQuotes_; }

  private:
    std::vector<Verse> none_;
    std::vector<OnboardingQuote> noQuotes_;
};

std::string expectedPage() {
    BlockPage page(std::make_unique<FixedContent>(), "");
    return page.page();
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket listening on the loopback port, or an invalid one.
FileDescriptor occupy(int port) {
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = loopback(port);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.get(), 4) != 0) {
        return {};
    }
    return socket;
}

// The first of `count` consecutive loopback ports that are free now, from
// the kernel's ephemeral range, so parallel tests and a running app never
// meet.
int freePorts(int count) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        FileDescriptor probe = occupy(0);
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length);
        const int first = ntohs(address.sin_port);
        probe.reset();
        bool free = first + count < 65536;
        for (int port = first; free && port < first + count; ++port) {
            free = occupy(port).valid();
        }
        if (free) {
            return first;
        }
    }
    ADD_FAILURE() << "no free loopback ports";
    return 0;
}

// A client connection with a receive timeout, so a broken server fails the
// test instead of hanging it.
FileDescriptor connectTo(int port) {
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const timeval timeout{10, 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const sockaddr_in address = loopback(port);
    EXPECT_EQ(::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return socket;
}

// Everything the server sends until it closes; "<timeout>" if it doesn't.
std::string readAll(int socket) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count == 0 || (count < 0 && errno == ECONNRESET)) {
            return bytes;
        }
        if (count < 0) {
            return bytes + "<timeout>";
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string roundTrip(int port, std::string_view request) {
    FileDescriptor socket = connectTo(port);
    EXPECT_FALSE(sendFully(socket.get(), request));
    return readAll(socket.get());
}

// Waits until the condition holds; false after ten seconds.
template <class Condition> bool eventually(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

std::string get(int port, std::string_view target = "/?block=Social&site=x.test", std::string extra = "") {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
           extra + "\r\n";
}

class BlockPageServerTest : public ::testing::Test {
  protected:
    void start(BlockPageServer::Options options) {
        server_ = std::make_unique<BlockPageServer>(
            std::make_unique<BlockPage>(std::make_unique<FixedContent>(), ""), [this] { ++served_; },
            options);
        server_->start();
    }
    int startListening(BlockPageServer::Options options = {}) {
        options.firstPort = static_cast<std::uint16_t>(freePorts(1));
        options.portCount = 1;
        start(options);
        EXPECT_TRUE(eventually([&] { return server_->port().has_value(); }));
        return server_->port().value_or(0);
    }

    std::unique_ptr<BlockPageServer> server_;
    std::atomic<int> served_{0};
};

TEST_F(BlockPageServerTest, AnswersEachRequestWithItsExactBytesAndCountsOnlyPages) {
    const int port = startListening();
    const std::string page = expectedPage();
    const std::string ok = BlockPage::response(BlockPageAnswer::page, page);
    const std::string bad = BlockPage::response(BlockPageAnswer::badRequest, {});
    const std::string missing = BlockPage::response(BlockPageAnswer::notFound, {});
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::pair<std::string, std::string> cases[] = {
        {get(port), ok},
        {"GET / HTTP/1.1\r\nHost: LOCALHOST:" + std::to_string(port) + "\r\nSec-Fetch-Mode: Navigate\r\n\r\n",
         ok},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", bad},
        {get(port, "/", host), bad},
        {get(port, "/", "Sec-Fetch-Mode: no-cors\r\n"), bad},
        {"POST / HTTP/1.1\r\n" + host + "\r\n", bad},
        {"GET  / HTTP/1.1\r\n" + host + "\r\n", bad},
        {get(port, "/", "Accept: a,\r\n b\r\n"), bad},
        {get(port, "/", "X-Name: caf\xe9\r\n"), bad},
        {get(port, "/favicon.ico"), missing},
    };
    for (const auto& [request, response] : cases) {
        EXPECT_EQ(roundTrip(port, request), response) << request;
    }
    EXPECT_TRUE(eventually([&] { return served_ == 2; }));
    EXPECT_EQ(served_, 2);

    // The length announced is the page's length in bytes.
    const std::string body = ok.substr(ok.find("\r\n\r\n") + 4);
    EXPECT_NE(ok.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_NE(body.find("&lt;Reason>"), std::string::npos);
}

TEST_F(BlockPageServerTest, ReadsAHeadInPiecesAndRefusesOneThatNeverEnds) {
    const int port = startListening();
    FileDescriptor slow = connectTo(port);
    for (const char byte : get(port)) {
        ASSERT_FALSE(sendFully(slow.get(), std::string_view(&byte, 1)));
    }
    EXPECT_TRUE(readAll(slow.get()).starts_with("HTTP/1.1 200 OK\r\n"));

    EXPECT_EQ(roundTrip(port, std::string(8193, 'a')), BlockPage::response(BlockPageAnswer::badRequest, {}));
}

TEST_F(BlockPageServerTest, MovesOnWhenItsPortIsTaken) {
    const int first = freePorts(2);
    const FileDescriptor taken = occupy(first);
    ASSERT_TRUE(taken.valid());
    start({.firstPort = static_cast<std::uint16_t>(first), .portCount = 2});
    ASSERT_TRUE(eventually([&] { return server_->port().has_value(); }));
    EXPECT_EQ(server_->port(), first + 1);
    EXPECT_EQ(server_->baseURL(), "http://127.0.0.1:" + std::to_string(first + 1) + "/");
    // Its host check names the port it has, not the one it was asked for.
    EXPECT_TRUE(roundTrip(first + 1, get(first + 1)).starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(roundTrip(first + 1, get(first)).starts_with("HTTP/1.1 400 Bad Request\r\n"));
}

TEST_F(BlockPageServerTest, TriesAgainFromTheFirstPortWhenAllWereTaken) {
    const int first = freePorts(2);
    FileDescriptor one = occupy(first);
    FileDescriptor two = occupy(first + 1);
    start({.firstPort = static_cast<std::uint16_t>(first), .portCount = 2, .retryPause = 50ms});
    // Still cycling: no port while both are taken.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(server_->port(), std::nullopt);
    EXPECT_EQ(server_->baseURL(), std::nullopt);
    one.reset();
    ASSERT_TRUE(eventually([&] { return server_->port().has_value(); }));
    EXPECT_EQ(server_->port(), first);
}

TEST_F(BlockPageServerTest, ServesSixteenConnectionsAtOnceAndClosesTheSeventeenthUnanswered) {
    // Connections live long here so that only the cap closes them.
    const int port = startListening({.connectionLife = 600s});
    std::vector<FileDescriptor> idle;
    for (int i = 0; i < 16; ++i) {
        idle.push_back(connectTo(port));
    }
    ASSERT_TRUE(eventually([&] { return server_->openConnections() == 16; }));

    EXPECT_EQ(roundTrip(port, get(port)), "");
    EXPECT_EQ(server_->openConnections(), 16u);
    EXPECT_EQ(server_->peakConnections(), 16u);

    // Once one leaves, the next is served.
    idle.pop_back();
    ASSERT_TRUE(eventually([&] { return server_->openConnections() == 15; }));
    EXPECT_TRUE(roundTrip(port, get(port)).starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(served_, 1);
}

TEST_F(BlockPageServerTest, ClosesAConnectionThatSendsNothing) {
    const int port = startListening({.connectionLife = 300ms});
    FileDescriptor silent = connectTo(port);
    FileDescriptor partial = connectTo(port);
    ASSERT_FALSE(sendFully(partial.get(), "GET / HTTP/1.1\r\n"));
    EXPECT_EQ(readAll(silent.get()), "");
    EXPECT_EQ(readAll(partial.get()), "");
    EXPECT_TRUE(eventually([&] { return server_->openConnections() == 0; }));
}

TEST_F(BlockPageServerTest, StopsWhenDestroyedAndFreesItsPort) {
    const int port = startListening();
    FileDescriptor waiting = connectTo(port);
    server_.reset();
    EXPECT_EQ(readAll(waiting.get()), "");
    // Nothing listens on the port any more.
    const FileDescriptor refused(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = loopback(port);
    EXPECT_NE(::connect(refused.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
}

} // namespace
} // namespace halvenmoor
