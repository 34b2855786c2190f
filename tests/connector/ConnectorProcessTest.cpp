// The real halvenmoor-mcp executable, run as an AI client runs it.

#include <algorithm>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>

#include <gtest/gtest.h>

#include "HalvenmoorCore/control/ControlListener.h"
#include "connector/Forwarder.h"
#include "tests/HalvenmoorCore/control/SocketTestSupport.h"
#include "tests/support/ProcessTestSupport.h"

namespace halvenmoor {
namespace {

using testing::TempFolder;

const std::string initialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})";
// It has no id, so it gets no reply line. The handshake test relies on that: it takes the first
// output line as the answer to initialize and everything after it as tool results.
const std::string initialized = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
// The name goes into the JSON unescaped, so it must hold no quotes or backslashes. No line ending
// is added, which lets a caller leave the last line of the input unended.
std::string callTool(int id, const std::string& name) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" +
           name + R"(","arguments":{}}})";
}
// Output is compared byte for byte, so the keys stand in the order the connector writes them. The
// text passes through JSONValue to be quoted and escaped, since some replies are JSON themselves.
std::string toolText(int id, const std::string& text, bool isError) {
    return R"({"id":)" + std::to_string(id) + R"(,"jsonrpc":"2.0","result":{"content":[{"text":)" +
           JSONValue(text).line() + R"(,"type":"text"}],"isError":)" + (isError ? "true" : "false") + "}}\n";
}

// A private home and data folder, and a copy of the connector in a folder of
// its own, so the app it starts is the stand-in put beside it (or nothing).
class ConnectorProcessTest : public ::testing::Test {
  protected:
    // Has to stay the first member: the paths below are built from it, and members are initialized
    // in the order of their declaration.
    TempFolder folder;
    std::filesystem::path bin = folder.path() / "bin";
    std::string connector = (bin / "halvenmoor-mcp").string();
    std::string socketPath = folder / "data/Halvenmoor/control.sock";
    // The connector works out its socket path from these, so socketPath has to agree with
    // XDG_DATA_HOME here.
    std::vector<std::string> environment = {"HOME=" + folder.path().string(),
                                            "XDG_DATA_HOME=" + (folder / "data")};

    void SetUp() override {
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file(HALVENMOOR_MCP_PATH, connector);
    }

    // For tests that can hand over all input at once. Tests that must act while the connector runs
    // use startProcess and do their own closing and waiting.
    testing::ProcessResult run(const std::string& input) {
        return testing::runProcess({connector}, input, environment);
    }
};

TEST_F(ConnectorProcessTest, EmptyInputEndsQuietly) {
    const auto result = run("");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), 0);
}

TEST_F(ConnectorProcessTest, AnswersTheHandshakeAndCarriesToolCallsToTheApp) {
    // Echoes the tool's name, so a reply beginning with "app: " proves the call came through.
    // start_session alone is answered as not ok, which covers both values of isError.
    ControlListener app(socketPath, [](ControlChannel::Request request, ControlListener::Respond respond) {
        respond(ControlChannel::Reply{request.tool != "start_session", "app: " + request.tool});
    });
    // Has to listen before the connector runs, because no app lies in bin that could be started
    // instead.
    app.start();
    // The blank line must be skipped without a reply, and the last call has no line ending but
    // must still be answered.
    const auto result = run(initialize + "\n" + initialized + "\n  \n" + callTool(2, "get_status") + "\n" +
                            callTool(3, "start_session") + "\n" + callTool(4, "make_coffee") + "\n" +
                            callTool(5, "remove_app"));
    // If there is no line feed, npos + 1 wraps to 0, the handshake is empty, and the parse check
    // below stops the test and prints the output.
    const std::string handshake = result.out.substr(0, result.out.find('\n') + 1);
    const auto reply = JSONValue::parse(handshake);
    ASSERT_TRUE(reply.has_value()) << result.out;
    EXPECT_EQ(*reply->find("result")->find("serverInfo"),
              JSONValue::object({{"name", "halvenmoor"}, {"title", "Halven Moor"}, {"version", "1.3.2"}}));
    // The last two texts lack the "app: " prefix: the unknown tool and remove_app are refused
    // without the handler's answer.
    EXPECT_EQ(result.out.substr(handshake.size()),
              toolText(2, "app: get_status", false) + toolText(3, "app: start_session", true) +
                  toolText(4, "There's no tool called make_coffee.", true) +
                  toolText(5, ControlRefusal::removeApp().message(), true));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(WEXITSTATUS(result.status), 0);
}

TEST_F(ConnectorProcessTest, StartsTheAppBesideItOnceWhenNothingListens) {
    std::filesystem::copy_file(HALVENMOOR_FAKE_CONTROL_PATH, bin / "fake-control");
    // Launches are appended, so a second start would show as a second line. exec keeps the shell's
    // process id, so app.pid names the running fake-control.
    testing::writeExecutable(bin / "Halvenmoor", R"sh(#!/bin/sh
here=$(dirname "$0")
echo "$*" >> "$here/launches"
echo $$ > "$here/app.pid"
exec "$here/fake-control" "$@"
)sh");
    const auto result = run(callTool(2, "get_status") + "\n" + callTool(3, "list_blocks") + "\n");
    EXPECT_EQ(result.out, toolText(2, R"({"arguments":{},"tool":"get_status"})", false) +
                              toolText(3, R"({"arguments":{},"tool":"list_blocks"})", false));
    EXPECT_EQ(result.err, "");
    // Two calls were made but one line is expected, which checks both the arguments and that the
    // second call used the app already started.
    EXPECT_EQ(testing::readFile(bin / "launches"), "--background --started-by-connector\n");

    // The stand-in outlives the connector; stop it.
    const pid_t app = std::stoi(testing::readFile(bin / "app.pid"));
    ASSERT_EQ(::kill(app, SIGTERM), 0);
    EXPECT_TRUE(testing::eventually([&] { return !std::filesystem::exists(socketPath); }));
}

TEST_F(ConnectorProcessTest, WaitsForAnInstanceThatHoldsTheLockInsteadOfStartingAnother) {
    testing::writeExecutable(bin / "Halvenmoor", R"sh(#!/bin/sh
echo "$*" >> "$(dirname "$0")/launches"
)sh");
    // An instance of the app holds its lock but doesn't listen yet.
    const auto data = folder.path() / "data/Halvenmoor";
    std::filesystem::create_directories(data);
    // An flock belongs to the open file, so the connector's own open of the same path meets a held
    // lock. O_CLOEXEC keeps this descriptor from being inherited by the connector.
    const int lock = ::open((data / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // The connector looking at the lock is the moment it has decided.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    // The event comes when a descriptor opened without write access is closed, so the connector's
    // look at the lock sets it off. The test's own descriptor is open for writing and stays open.
    // The watch must exist before the connector starts, or the look could be missed.
    ASSERT_GE(::inotify_add_watch(watch, (data / "instance.lock").c_str(), IN_CLOSE_NOWRITE), 0);

    testing::Started started = testing::startProcess({connector}, environment);
    testing::writeAll(started.in, callTool(2, "get_status") + "\n");
    pollfd looked{watch, POLLIN, 0};
    // Not an ASSERT, so that the process is still waited for and the descriptors are closed if the
    // look never comes.
    EXPECT_EQ(::poll(&looked, 1, 5000), 1) << "the connector never looked at the lock";
    // Then the instance comes up, and the connector's next try reaches it.
    ControlListener app(socketPath, [](ControlChannel::Request request, ControlListener::Respond respond) {
        respond(ControlChannel::Reply{true, "running: " + request.tool});
    });
    app.start();
    ::close(started.in);
    // This reads until the connector closes its output, so its input had to be closed first;
    // otherwise both sides would wait for each other.
    const std::string out = testing::readAllFrom(started.out);
    int status = 0;
    ::waitpid(started.pid, &status, 0);
    for (const int fd : {started.out, started.err, watch, lock}) {
        ::close(fd);
    }
    EXPECT_EQ(out, toolText(2, "running: get_status", false));
    // The script does nothing but write this file, so its absence proves that the connector
    // launched nothing.
    EXPECT_FALSE(std::filesystem::exists(bin / "launches")) << testing::readFile(bin / "launches");
}

TEST_F(ConnectorProcessTest, AnAppThatCantStartIsReportedOnceAndNeverRetried) {
    // A file made this way has no execute permission, so starting it fails with the "Permission
    // denied" expected below.
    std::ofstream(bin / "Halvenmoor") << "not a program";
    const std::string notRunning(failureText(ControlChannel::Failure::notRunning));
    const auto result = run(callTool(2, "get_status") + "\n" + callTool(3, "get_status") + "\n");
    // Both calls are answered, yet the error output holds a single line: the second call didn't
    // try to launch again.
    EXPECT_EQ(result.out, toolText(2, notRunning, true) + toolText(3, notRunning, true));
    EXPECT_EQ(result.err, "halvenmoor-mcp: couldn't start the app: Permission denied\n");
}

TEST_F(ConnectorProcessTest, EndsQuietlyWhenTheClientStopsReading) {
    testing::Started started = testing::startProcess({connector}, environment);
    // The client closes its end of the connector's output but keeps the
    // input open, so only the failed write can end the connector.
    ::close(started.out);
    // A ping is answered without the app, so nothing but the write to the closed pipe is put to
    // the test.
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                             "\n";
    ASSERT_EQ(::write(started.in, ping.data(), ping.size()), static_cast<ssize_t>(ping.size()));

    int status = 0;
    pid_t waited = 0;
    // WNOHANG gives 0 while the connector still runs, so waited stays 0 if time runs out.
    EXPECT_TRUE(
        testing::eventually([&] { return (waited = ::waitpid(started.pid, &status, WNOHANG)) != 0; }));
    // A connector that hangs must be killed before its error output is read to the end, or that
    // read would never return.
    if (waited == 0) {
        ::kill(started.pid, SIGKILL);
        ::waitpid(started.pid, &status, 0);
    }
    ::close(started.in);
    EXPECT_EQ(testing::readAllFrom(started.err), "");
    ::close(started.err);
    ASSERT_EQ(waited, started.pid);
    // Writing to a pipe without a reader raises SIGPIPE, which kills a process by default; this
    // fails if the connector ended that way.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ConnectorProcessTest, AnOverlongLineIsDroppedAsItIsRead) {
    testing::Started started = testing::startProcess({connector}, environment);
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // 128 MiB in one line, then a request.
    std::thread writer([&] {
        // 1 << 20 bytes is 1 MiB, sent 128 times with no line feed between. A thread of its own
        // does it, so the replies can be read while input still flows.
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 128; ++i) {
            testing::writeAll(started.in, chunk);
        }
        testing::writeAll(started.in, "\n" + ping + "\n");
    });
    std::string out;
    char buffer[4096];
    // Stops at two lines, the refusal and the ping's reply. The count is checked before read,
    // because a third read would block while the input is open.
    for (ssize_t got; std::count(out.begin(), out.end(), '\n') < 2 &&
                      (got = ::read(started.out, buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(got));
    }
    writer.join();
    // Its peak memory, read while it still runs (its input is still open).
    const std::string status = testing::readFile("/proc/" + std::to_string(started.pid) + "/status");
    ::close(started.in);
    EXPECT_EQ(testing::readAllFrom(started.err), "");
    int exitStatus = 0;
    ::waitpid(started.pid, &exitStatus, 0);
    ::close(started.out);
    ::close(started.err);

    EXPECT_EQ(out, R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"
                   "\n"
                   R"({"id":1,"jsonrpc":"2.0","result":{}})"
                   "\n");
    const auto peak = status.find("VmHWM:");
    // Without this check a missing field would make the substr below start at a meaningless
    // position.
    ASSERT_NE(peak, std::string::npos) << status;
    // Well under the line, with room for a sanitizer's own memory.
    EXPECT_LT(std::stoul(status.substr(peak + 6)), 64UL * 1024) << "kB at most";
    EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
}

TEST_F(ConnectorProcessTest, EndsWhenTheClientThatStartedItIsGone) {
    // Orphans of this test come to this process, so the connector can be
    // waited for once its parent, the "client", has gone.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int report[2];
    int go[2];
    int input[2];
    int output[2];
    for (int* pipe : {report, go, input, output}) {
        // O_CLOEXEC closes these ends when the connector is executed, leaving it the copies dup2
        // made as its input and output.
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    }
    // The strings and pointers are made before the fork, so the children need just plain system
    // calls. The texts must outlive the pointers into them.
    std::vector<std::string> environmentTexts = testing::environmentWith(environment);
    auto environmentPointers = testing::pointers(environmentTexts);
    const char* const argv[] = {connector.c_str(), nullptr};

    const pid_t client = ::fork();
    if (client == 0) {
        const pid_t spawned = ::fork();
        if (spawned == 0) {
            // Standard input stays open (the test holds its other end), so
            // only the parent watch can end the connector.
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            ::execve(argv[0], const_cast<char* const*>(argv), environmentPointers.data());
            ::_exit(127);
        }
        [[maybe_unused]] auto ignored = ::write(report[1], &spawned, sizeof spawned);
        char byte;
        // Blocks until the test writes to go, so the client stays the connector's parent until the
        // ping is answered.
        ignored = ::read(go[0], &byte, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(go[0]);
    ::close(input[0]);
    ::close(output[1]);
    pid_t connectorPid = -1;
    ASSERT_EQ(::read(report[0], &connectorPid, sizeof connectorPid),
              static_cast<ssize_t>(sizeof connectorPid));

    // Once it answers, it has noted its parent; then the client goes.
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                             "\n";
    ASSERT_EQ(::write(input[1], ping.data(), ping.size()), static_cast<ssize_t>(ping.size()));
    char buffer[256];
    ASSERT_GT(::read(output[0], buffer, sizeof buffer), 0);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    // Once the client can be waited for, its orphan has already passed to this process, so the
    // time is taken from here.
    ASSERT_EQ(::waitpid(client, &status, 0), client);
    const auto goneAt = std::chrono::steady_clock::now();

    pid_t waited = 0;
    // Waits longer than the 3.5 seconds allowed below, so a late end is measured as late and not
    // mistaken for a hang.
    EXPECT_TRUE(testing::eventually([&] { return (waited = ::waitpid(connectorPid, &status, WNOHANG)) != 0; },
                                    std::chrono::seconds(6)));
    const auto took = std::chrono::steady_clock::now() - goneAt;
    if (waited == 0) {
        ::kill(connectorPid, SIGKILL);
        ::waitpid(connectorPid, &status, 0);
    }
    for (const int fd : {report[0], go[1], input[1], output[0]}) {
        ::close(fd);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_EQ(waited, connectorPid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LE(took, std::chrono::milliseconds(3500));
}

} // namespace
} // namespace halvenmoor
