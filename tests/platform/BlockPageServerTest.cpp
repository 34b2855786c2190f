/*
 * Runs a real BlockPageServer on loopback ports and checks from the client's side what it sends,
 * when it closes a connection and which port it takes. The fixture builds the server around fixed
 * content, so a reply can be compared byte for byte with a page rendered in the test, and a
 * callback counts the pages served. A typical test gets its port from startListening, sends raw
 * request bytes and reads until the server closes. The server works beside the test's own thread,
 * so its port, counters and note file are awaited with eventually before they are relied on.
 */
#include "platform/BlockPageServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::fileContents;
using testing::TempFolder;

// A fixed page: no sections, so every page is the same bytes.
class FixedContent final : public BlockPageContent {
  public:
    // The reason carries angle brackets so that a test can see it escaped in the page.
    Inputs inputs() override { return {.arabic = false, .reason = "<Reason>", .goals = {}}; }
    Texts texts(bool, const std::vector<OnboardingGoal>&) override {
        return {"Heading", "Opens:", "Hint", ""};
    }
    const std::vector<Verse>& verses() override { return none_; }
    const std::vector<OnboardingQuote>& quotes() override { return noQuotes_; }

  private:
    // The accessors return references, so these empty lists have to live as long as the object.
    std::vector<Verse> none_;
    std::vector<OnboardingQuote> noQuotes_;
};

// Renders the page without a server. The content and the second argument must match those given in
// start, or the byte comparisons fail.
std::string expectedPage() {
    BlockPage page(std::make_unique<FixedContent>(), "");
    return page.page();
}

// Port and address go in network byte order. Port 0 asks the kernel to choose a port at bind,
// which freePorts relies on.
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
    // A port that already has a listener makes bind fail, and the caller gets an invalid
    // descriptor. That is how freePorts tells a taken port from a free one.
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
        // Binding port 0 makes the kernel pick a free port; getsockname then tells which one it
        // was.
        FileDescriptor probe = occupy(0);
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length);
        const int first = ntohs(address.sin_port);
        // The probe must let go of its port first, because the loop below binds that same port
        // again.
        probe.reset();
        // The whole run has to stay below 65536. With count 3, a first port of 65534 gives 65537
        // and is dropped; 65532 gives 65535 and passes.
        bool free = first + count < 65536;
        for (int port = first; free && port < first + count; ++port) {
            // The temporary socket closes at the end of the statement, so a port found free is
            // free again for the server to bind.
            free = occupy(port).valid();
        }
        if (free) {
            return first;
        }
    }
    // This marks the test as failed but doesn't leave it, so the caller goes on with port 0.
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
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_EQ(::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return socket;
}

// Everything the server sends until it closes; "<timeout>" if it doesn't.
std::string readAll(int socket) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        // A reset counts as a close too: the kernel sends one when a socket is closed while bytes
        // it received are still unread, as happens to a client dropped without an answer.
        if (count == 0 || (count < 0 && errno == ECONNRESET)) {
            return bytes;
        }
        if (count < 0) {
            // The marker keeps a hanging connection apart from a closed one, so a test that
            // expects an empty reply fails on a timeout.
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

// The Host line names the given port, which the server checks. What is passed as extra must be
// whole header lines, each with its own line end, since the blank line that ends the head follows
// directly.
std::string get(int port, std::string_view target = "/?block=Social&site=x.test", std::string extra = "") {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
           extra + "\r\n";
}

class BlockPageServerTest : public ::testing::Test {
  protected:
    // Returns without waiting for a port. Tests that call it directly wait for port() to have a
    // value before they connect.
    void start(BlockPageServer::Options options) {
        server_ = std::make_unique<BlockPageServer>(
            std::make_unique<BlockPage>(std::make_unique<FixedContent>(), ""), [this] { ++served_; },
            options);
        server_->start();
    }
    // Sets the range to one free port and keeps the other options, such as connectionLife or user.
    // Returns 0 after a recorded failure if no port appears.
    int startListening(BlockPageServer::Options options = {}) {
        options.firstPort = static_cast<std::uint16_t>(freePorts(1));
        options.portCount = 1;
        start(options);
        EXPECT_TRUE(eventually([&] { return server_->port().has_value(); }));
        return server_->port().value_or(0);
    }

    std::unique_ptr<BlockPageServer> server_;
    // Raised by the server's callback while the test reads it, hence atomic.
    std::atomic<int> served_{0};
};

TEST_F(BlockPageServerTest, AnswersEachRequestWithItsExactBytesAndCountsOnlyPages) {
    const int port = startListening();
    const std::string page = expectedPage();
    const std::string ok = BlockPage::response(BlockPageAnswer::page, page);
    const std::string bad = BlockPage::response(BlockPageAnswer::badRequest, {});
    const std::string missing = BlockPage::response(BlockPageAnswer::notFound, {});
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    // Only the first two requests deserve a page: host name and fetch mode match in any letter
    // case. The 400s come from a Host without its port, a second Host line, a fetch mode other
    // than navigate, a method other than GET, a doubled space, a folded header line and a byte
    // beyond ASCII. An unknown path is a 404.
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
    // The count may rise only after the client has read its reply, so it is awaited. Two is the
    // number of good requests among the ten; refused ones must not add to it.
    EXPECT_TRUE(eventually([&] { return served_ == 2; }));
    EXPECT_EQ(served_, 2);

    // The length announced is the page's length in bytes.
    const std::string body = ok.substr(ok.find("\r\n\r\n") + 4);
    EXPECT_NE(ok.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    // Only the opening bracket is escaped; the closing one stays as it is.
    EXPECT_NE(body.find("&lt;Reason>"), std::string::npos);
}

TEST_F(BlockPageServerTest, ReadsAHeadInPiecesAndRefusesOneThatNeverEnds) {
    const int port = startListening();
    FileDescriptor slow = connectTo(port);
    // Each byte goes out in a send of its own, so the server has to gather the head until its
    // blank line before it can answer.
    for (const char byte : get(port)) {
        ASSERT_FALSE(sendFully(slow.get(), std::string_view(&byte, 1)));
    }
    EXPECT_TRUE(readAll(slow.get()).starts_with("HTTP/1.1 200 OK\r\n"));

    // That is 8 KiB and one byte more, without a single line end.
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

// The background agent that takes over from the window serves the page at
// the window's address, where the window's tabs were sent; a note that isn't
// a port of the range is passed over.
TEST_F(BlockPageServerTest, TakesTheNotedPortFirstAndNotesTheOneItTook) {
    const TempFolder folder;
    const auto note = folder / "block-page-port";
    const int first = freePorts(3);
    const BlockPageServer::Options options{
        .firstPort = static_cast<std::uint16_t>(first), .portCount = 3, .portNote = note};
    {
        // This socket lives until the end of the block, so the first port is free again when the
        // server starts for the second time. Only the note can then explain why it takes the next
        // port.
        const FileDescriptor taken = occupy(first);
        start(options);
        ASSERT_TRUE(eventually([&] { return server_->port().has_value(); }));
        EXPECT_EQ(server_->port(), first + 1);
        // The note is awaited on its own, since the port may be known before the file is written.
        EXPECT_TRUE(eventually([&] { return fileContents(note) == std::to_string(first + 1); }));
        server_.reset();
    }
    start(options);
    ASSERT_TRUE(eventually([&] { return server_->port().has_value(); }));
    EXPECT_EQ(server_->port(), first + 1) << "the noted port, though the first is free";
    server_.reset();

    // The range is first to first + 2, so first + 3 lies just past it. The others are not a number
    // and a number far too long to be a port.
    for (const std::string& noted : {std::to_string(first + 3), std::string("x"), std::string(4096, '7')}) {
        // The temporary stream closes at the end of the statement, so the note is complete before
        // the server starts.
        std::ofstream(note) << noted;
        start(options);
        ASSERT_TRUE(eventually([&] { return server_->port().has_value(); }));
        EXPECT_EQ(server_->port(), first) << noted.substr(0, 16);
        EXPECT_TRUE(eventually([&] { return fileContents(note) == std::to_string(first); }));
        server_.reset();
    }
}

TEST_F(BlockPageServerTest, TriesAgainFromTheFirstPortWhenAllWereTaken) {
    const int first = freePorts(2);
    FileDescriptor one = occupy(first);
    FileDescriptor two = occupy(first + 1);
    // With a pause of 50 ms, the 200 ms sleep below leaves time for several rounds over both
    // ports.
    start({.firstPort = static_cast<std::uint16_t>(first), .portCount = 2, .retryPause = 50ms});
    // Still cycling: no port while both are taken.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(server_->port(), std::nullopt);
    EXPECT_EQ(server_->baseURL(), std::nullopt);
    // The second port stays taken, so the server can only succeed by coming back to the first.
    one.reset();
    ASSERT_TRUE(eventually([&] { return server_->port().has_value(); }));
    EXPECT_EQ(server_->port(), first);
}

TEST_F(BlockPageServerTest, ServesSixteenConnectionsAtOnceAndClosesTheSeventeenthUnanswered) {
    // Connections live long here so that only the cap closes them. Each has
    // begun its request, so none gives way.
    const int port = startListening({.connectionLife = 600s});
    std::vector<FileDescriptor> busy;
    for (int i = 0; i < 16; ++i) {
        busy.push_back(connectTo(port));
        // The blank line is left out, so the request stays unfinished and the connection keeps its
        // place.
        ASSERT_FALSE(sendFully(busy.back().get(), "GET / HTTP/1.1\r\n"));
    }
    ASSERT_TRUE(eventually([&] { return server_->openConnections() == 16; }));

    // Even a complete, valid request gets no byte back here, not an error page either.
    EXPECT_EQ(roundTrip(port, get(port)), "");
    EXPECT_EQ(server_->openConnections(), 16u);
    EXPECT_EQ(server_->peakConnections(), 16u);

    // Once one leaves, the next is served.
    busy.pop_back();
    // The server notices the closed client in its own time. Without this wait the next request
    // could still meet 16 open connections and be dropped.
    ASSERT_TRUE(eventually([&] { return server_->openConnections() == 15; }));
    EXPECT_TRUE(roundTrip(port, get(port)).starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(served_, 1);
}

TEST_F(BlockPageServerTest, AClientThatHasSentNothingGivesWayToOneThatWaits) {
    const int port = startListening({.connectionLife = 600s});
    std::vector<FileDescriptor> silent;
    for (int i = 0; i < 16; ++i) {
        silent.push_back(connectTo(port));
    }
    // Handed over after a second without bytes, and then held.
    ASSERT_TRUE(eventually([&] { return server_->openConnections() == 16; }));
    // All 16 places are taken, but by clients that never sent a byte, so one of them is closed to
    // make room. In the test before, where each had begun a request, none was.
    EXPECT_TRUE(roundTrip(port, get(port)).starts_with("HTTP/1.1 200 OK\r\n"));
    // One silent client was closed for it; the others stay.
    EXPECT_TRUE(eventually([&] { return server_->openConnections() == 15; }));
    std::vector<pollfd> polled;
    for (const FileDescriptor& client : silent) {
        polled.push_back({client.get(), POLLIN, 0});
    }
    // A closed socket polls as readable and a silent open one doesn't. With a zero timeout poll
    // just counts those closed by now, and that must be exactly one.
    ASSERT_EQ(::poll(polled.data(), polled.size(), 0), 1);
    EXPECT_EQ(server_->peakConnections(), 16u);
}

// Clients that connect, say nothing and connect again as soon as they are
// dropped, on a thread of their own.
class SilentCrowd {
  public:
    SilentCrowd(int port, std::size_t size) : thread_([this, port, size] { run(port, size); }) {}
    // The loop sees the flag after its current round, whose poll waits 20 ms at most. The clients
    // close when run returns.
    ~SilentCrowd() {
        stop_ = true;
        thread_.join();
    }
    // The thread holds a pointer to this object, so it can't be copied.
    SilentCrowd(const SilentCrowd&) = delete;
    SilentCrowd& operator=(const SilentCrowd&) = delete;

    // Counts reconnects as well, so a value above the crowd's size proves that at least one client
    // was dropped and came back.
    std::size_t connects() const { return connects_; }

  private:
    // Each round fills the empty slots with new connections, waits briefly for a sign from the
    // server and empties the slots it has dropped, which the next round fills again.
    void run(int port, std::size_t size) {
        std::vector<FileDescriptor> clients(size);
        std::vector<pollfd> polled(size);
        const sockaddr_in address = loopback(port);
        while (!stop_) {
            for (std::size_t i = 0; i < size; ++i) {
                // A failed connect leaves the slot empty, to be tried again in the next round.
                if (!clients[i]) {
                    FileDescriptor client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
                    if (::connect(client.get(), reinterpret_cast<const sockaddr*>(&address),
                                  sizeof address) == 0) {
                        clients[i] = std::move(client);
                        ++connects_;
                    }
                }
                polled[i] = {clients[i].get(), POLLIN, 0};
            }
            ::poll(polled.data(), polled.size(), 20);
            for (std::size_t i = 0; i < size; ++i) {
                char byte = 0;
                if (polled[i].revents != 0 && ::recv(clients[i].get(), &byte, 1, MSG_DONTWAIT) <= 0 &&
                    errno != EAGAIN) {
                    clients[i].reset(); // dropped: connect again
                }
            }
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> connects_{0};
    // Declared last, so that the flag and the counter are initialised before the thread that uses
    // them starts.
    std::thread thread_;
};

TEST_F(BlockPageServerTest, SilentClientsThatReconnectCantShutOutRealRequests) {
    const int port = startListening();
    // 200 clients compete for 16 places. The crowd is a local, so its thread has ended before the
    // fixture destroys the server.
    const SilentCrowd crowd(port, 200);
    // Every place is held by the crowd.
    ASSERT_TRUE(eventually([&] { return crowd.connects() >= 200 && server_->openConnections() == 16; }));
    int answered = 0;
    for (int i = 0; i < 40; ++i) {
        // Successes are summed instead of asserted one by one, so a failure shows how many of the
        // 40 got through.
        answered += roundTrip(port, get(port)).starts_with("HTTP/1.1 200 OK\r\n") ? 1 : 0;
    }
    EXPECT_EQ(answered, 40);
    EXPECT_GT(crowd.connects(), 200u) << "the crowd was never dropped";
    EXPECT_LE(server_->peakConnections(), 16u);
}

TEST_F(BlockPageServerTest, ClosesAConnectionOfAnotherUserAtOnceWithoutAPlace) {
    // A server of another user: this test's connections are that user's
    // strangers. They live long, so only the refusal closes one quickly.
    const int port = startListening({.connectionLife = 600s, .user = ::geteuid() + 1});
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(roundTrip(port, get(port)), "");
    // Five seconds is well under both the connection life of 600 s and the client's own receive
    // timeout of 10 s.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_EQ(server_->refusedConnections(), 1u);
    // A peak of 0 shows that the stranger was refused before it was counted among the open
    // connections.
    EXPECT_EQ(server_->peakConnections(), 0u);
    EXPECT_EQ(served_, 0);
}

// The same from a real other account, where the test may become one.
TEST_F(BlockPageServerTest, AnotherAccountGetsNothing) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can connect as another user; the tables' own test covers the lookup";
    }
    const int port = startListening({.connectionLife = 600s});
    // Built before the fork, because the child must not allocate: another thread may have held the
    // allocator's lock at the moment of the copy.
    const std::string request = get(port);
    const sockaddr_in address = loopback(port);
    const pid_t child = ::fork();
    if (child == 0) {
        // A copy of a threaded process: system calls only from here on.
        constexpr uid_t nobody = 65534;
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(2);
        }
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval timeout{10, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(3);
        }
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
        char byte = 0;
        // One byte is enough to tell an answer from a close. The exit code carries the result: 0
        // closed unanswered, 1 answered, 4 any other error, such as the timeout.
        const ssize_t got = ::recv(socket, &byte, 1, 0);
        ::_exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : got > 0 ? 1 : 4);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "this machine doesn't let root become nobody";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered; 3: couldn't connect; 4: kept waiting";
    EXPECT_EQ(server_->refusedConnections(), 1u);
    EXPECT_EQ(server_->peakConnections(), 0u);
    EXPECT_EQ(served_, 0);
    // The test's own user is still served on the same port, so the refusal was about the account.
    EXPECT_TRUE(roundTrip(port, get(port)).starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST_F(BlockPageServerTest, ClosesAConnectionThatSendsNothing) {
    const int port = startListening({.connectionLife = 300ms});
    FileDescriptor silent = connectTo(port);
    FileDescriptor partial = connectTo(port);
    // A begun request doesn't extend the connection's life: both clients are closed without a
    // byte, not even a 400.
    ASSERT_FALSE(sendFully(partial.get(), "GET / HTTP/1.1\r\n"));
    EXPECT_EQ(readAll(silent.get()), "");
    EXPECT_EQ(readAll(partial.get()), "");
    EXPECT_TRUE(eventually([&] { return server_->openConnections() == 0; }));
}

TEST_F(BlockPageServerTest, StopsWhenDestroyedAndFreesItsPort) {
    const int port = startListening();
    FileDescriptor waiting = connectTo(port);
    ASSERT_FALSE(sendFully(waiting.get(), "GET / HTTP/1.1\r\n"));
    // Makes sure the server itself holds the connection, not just the kernel's queue, before it is
    // destroyed.
    ASSERT_TRUE(eventually([&] { return server_->openConnections() == 1; }));
    server_.reset();
    EXPECT_EQ(readAll(waiting.get()), "");
    // Nothing listens on the port any more.
    const FileDescriptor refused(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Connects by hand, because connectTo would fail the test when the connection is refused.
    const sockaddr_in address = loopback(port);
    EXPECT_NE(::connect(refused.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
}

} // namespace
} // namespace halvenmoor
