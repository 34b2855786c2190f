#include "HalvenmoorCore/control/ControlListener.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <mutex>
#include <optional>
#include <set>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/HalvenmoorCore/control/SocketTestSupport.h"
#include "tests/support/Sanitizers.h"

namespace halvenmoor {
namespace {

using testing::SocketFolder;
using Request = ControlChannel::Request;
using Reply = ControlChannel::Reply;

// The sanitizers' runtime opens descriptors of its own to check memory, so
// it can't run in a process whose descriptor table is full.
using testing::sanitized;

constexpr std::string_view unreadable = "{\"ok\":false,\"text\":\"Couldn't read the request.\"}\n";

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Hands every bind of the calling thread, and of threads it starts later, to
// the returned descriptor, where it waits until let go; -1 when the kernel
// or a sandbox doesn't allow that.
int holdBindsOnThisThread() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_bind, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return -1;
    }
    return static_cast<int>(
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// The process's file mode mask, read without setting it.
mode_t processMask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    ADD_FAILURE() << "no Umask in /proc/self/status";
    return 07777;
}

// Answers "tool" at once with the tool's name; the fixture's listener lives
// in a folder that doesn't exist yet.
class ControlListenerTest : public ::testing::Test {
  protected:
    SocketFolder folder;
    std::string path = folder / "data/Halvenmoor/control.sock";
    std::atomic<int> handled{0};

    ControlListener::Handler echo() {
        return [this](Request request, ControlListener::Respond respond) {
            ++handled;
            respond(Reply{true, request.tool + " " + request.arguments.line()});
        };
    }

    Reply call(const std::string& tool, double timeout = 5) {
        return ControlChannel::send(Request{tool, JSONValue(JSONObject{})}, path, timeout);
    }

    // Sends raw bytes on a new connection, then reads until the end.
    testing::Received exchange(std::string_view bytes) {
        const int fd = testing::connectTo(path);
        EXPECT_GE(fd, 0);
        sendFully(fd, bytes);
        auto received = testing::receiveAll(fd);
        ::close(fd);
        return received;
    }
};

TEST_F(ControlListenerTest, MakesAPrivateFolderAndSocketAndAnswers) {
    ControlListener listener(path, echo());
    listener.start();
    EXPECT_TRUE(listener.isListening());
    EXPECT_EQ(listener.path(), path);
    EXPECT_EQ(modeOf(folder / "data"), 0700u);
    EXPECT_EQ(modeOf(folder / "data/Halvenmoor"), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_TRUE(S_ISSOCK(([&] {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode;
    })()));
    EXPECT_EQ(call("get_status"), (Reply{true, "get_status {}"}));

    // The accept thread carries its name, cut to what Linux allows.
    bool named = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        named = named || name == "Halven Moor con";
    }
    EXPECT_TRUE(named);
}

TEST_F(ControlListenerTest, TightensAFolderThatWasThereBefore) {
    std::filesystem::create_directories(folder / "data/Halvenmoor");
    ::chmod((folder / "data/Halvenmoor").c_str(), 0755);
    ControlListener listener(path, echo());
    listener.start();
    EXPECT_EQ(modeOf(folder / "data/Halvenmoor"), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST_F(ControlListenerTest, ReplacesAStaleSocketButNeverAnotherFile) {
    std::filesystem::create_directories(folder / "data/Halvenmoor");
    ::close(testing::listenAt(path));
    {
        ControlListener listener(path, echo());
        listener.start();
        EXPECT_EQ(call("list_blocks").text, "list_blocks {}");
    }

    std::ofstream(path) << "keep me";
    ControlListener listener(path, echo());
    try {
        listener.start();
        ADD_FAILURE() << "started over a regular file";
    } catch (const ControlChannelError& error) {
        EXPECT_EQ(error.failure(), ControlChannel::Failure::broken);
    }
    EXPECT_FALSE(listener.isListening());
    std::ifstream kept(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

TEST_F(ControlListenerTest, StartFailuresAreTyped) {
    ControlListener tooLong(folder / std::string(120, 'a'), echo());
    try {
        tooLong.start();
        ADD_FAILURE() << "started with a path over 103 bytes";
    } catch (const ControlChannelError& error) {
        EXPECT_EQ(error.failure(), ControlChannel::Failure::pathTooLong);
    }

    std::ofstream(folder / "file") << "not a folder";
    ControlListener noFolder(folder / "file/control.sock", echo());
    EXPECT_THROW(noFolder.start(), ControlFolderError);
}

TEST_F(ControlListenerTest, UnreadableRequestsGetTheFixedReplyAndTheHandlerIsNotCalled) {
    ControlListener listener(path, echo());
    listener.start();
    for (const std::string line : {"not json", "{\"arguments\":{}}", "{\"tool\":5,\"arguments\":{}}",
                                   "{\"tool\":\"get_status\"}", "[\"get_status\",{}]", ""}) {
        SCOPED_TRACE(line);
        const auto received = exchange(line + "\n");
        EXPECT_EQ(received.bytes, unreadable);
        EXPECT_TRUE(received.cleanEnd);
    }
    EXPECT_EQ(handled, 0);
    // Null arguments are arguments; other members are ignored.
    const auto received = exchange("{\"extra\":1,\"tool\":\"list_blocks\",\"arguments\":null}\nmore\n");
    EXPECT_EQ(received.bytes, "{\"ok\":true,\"text\":\"list_blocks null\"}\n");
    EXPECT_EQ(handled, 1);
}

TEST_F(ControlListenerTest, StallingOversizedAndVanishingClientsDontStopIt) {
    std::promise<ControlListener::Respond> late;
    ControlListener listener(
        path,
        [&](Request request, ControlListener::Respond respond) {
            if (request.tool == "late") {
                late.set_value(respond);
                return;
            }
            respond(Reply{true, request.tool});
        },
        ControlListener::Options{.timeout = 0.3});
    listener.start();

    // Half a line, then nothing: dropped unanswered once the timeout passes,
    // while others are answered meanwhile.
    const int staller = testing::connectTo(path);
    sendFully(staller, "{\"tool\":\"get_st");
    EXPECT_EQ(call("during_stall").text, "during_stall");
    const auto stalled = testing::receiveAll(staller);
    ::close(staller);
    EXPECT_EQ(stalled.bytes, "");

    // More than 1 MiB without a line feed: dropped unanswered.
    const int flooder = testing::connectTo(path);
    std::thread([flooder] { sendFully(flooder, std::string(2 << 20, 'a')); }).join();
    EXPECT_EQ(testing::receiveAll(flooder).bytes, "");
    ::close(flooder);
    EXPECT_EQ(call("after_flood").text, "after_flood");

    // A client that hangs up before its reply is written: the write fails
    // quietly (no SIGPIPE) and nothing else is disturbed.
    const int leaver = testing::connectTo(path);
    sendFully(leaver, "{\"tool\":\"late\",\"arguments\":{}}\n");
    const ControlListener::Respond respond = late.get_future().get();
    ::close(leaver);
    respond(Reply{true, std::string(1 << 20, 'x')});
    EXPECT_EQ(call("after_hang_up").text, "after_hang_up");
}

TEST_F(ControlListenerTest, BindsWithoutTouchingTheProcessMask) {
    // Other threads may create files while the socket is being bound, so the
    // mask they see must stay the process's own. The bind is held while the
    // mask is read.
    const mode_t before = processMask();
    std::promise<int> holder;
    std::thread starter([&] {
        const int notifications = holdBindsOnThisThread();
        holder.set_value(notifications);
        if (notifications < 0) {
            return;
        }
        ControlListener listener(path, echo());
        EXPECT_NO_THROW(listener.start());
        EXPECT_EQ(modeOf(path), 0600u);
        listener.stop();
    });
    const int notifications = holder.get_future().get();
    if (notifications < 0) {
        starter.join();
        GTEST_SKIP() << "seccomp user notifications aren't allowed here";
    }
    seccomp_notif bind{};
    const bool held = ::ioctl(notifications, SECCOMP_IOCTL_NOTIF_RECV, &bind) == 0;
    const mode_t during = processMask();
    seccomp_notif_resp goOn{};
    goOn.id = bind.id;
    goOn.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    EXPECT_TRUE(held && ::ioctl(notifications, SECCOMP_IOCTL_NOTIF_SEND, &goOn) == 0) << std::strerror(errno);
    // Closing lets any bind still held fail instead of waiting for ever.
    ::close(notifications);
    starter.join();
    EXPECT_EQ(during, before) << std::oct << "mask 0" << during << " during the bind, 0" << before
                              << " before it";
}

TEST_F(ControlListenerTest, TricklingClientsLoseTheirThreadsAtTheDeadline) {
    ControlListener listener(path, echo(), ControlListener::Options{.timeout = 0.5});
    listener.start();
    // As many clients as the listener has connection threads, each sending a
    // byte every 50 ms and never a line feed: each read is quick, the
    // request never ends.
    constexpr int threads = 64;
    std::vector<int> tricklers;
    for (int i = 0; i < threads; ++i) {
        tricklers.push_back(testing::connectTo(path));
        ASSERT_GE(tricklers.back(), 0);
        sendFully(tricklers.back(), "{");
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        std::vector<bool> open(tricklers.size(), true);
        while (!done) {
            for (std::size_t i = 0; i < tricklers.size(); ++i) {
                open[i] = open[i] && !sendFully(tricklers[i], " ");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    // A real request behind them is answered once their time is up.
    std::optional<Reply> reply;
    EXPECT_NO_THROW(reply = call("get_status", 5));
    EXPECT_EQ(reply, (Reply{true, "get_status {}"}));
    done = true;
    trickle.join();
    for (const int fd : tricklers) {
        EXPECT_EQ(testing::receiveAll(fd).bytes, "");
        ::close(fd);
    }
}

TEST_F(ControlListenerTest, AHundredClientsAtOnceAreAllAnswered) {
    ControlListener listener(path, echo());
    listener.start();
    std::vector<std::future<Reply>> replies;
    for (int i = 0; i < 100; ++i) {
        replies.push_back(
            std::async(std::launch::async, [this, i] { return call("tool" + std::to_string(i), 30); }));
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(replies[i].get(), (Reply{true, "tool" + std::to_string(i) + " {}"}));
    }
    EXPECT_EQ(handled, 100);
}

TEST_F(ControlListenerTest, ASlowHandlerDoesntHoldUpOthersAndRespondCountsOnce) {
    std::promise<ControlListener::Respond> parked;
    ControlListener listener(path, [&](Request request, ControlListener::Respond respond) {
        if (request.tool == "slow") {
            parked.set_value(respond);
            return;
        }
        respond(Reply{true, "first"});
        respond(Reply{true, "second"});
    });
    listener.start();
    auto slow = std::async(std::launch::async, [this] { return call("slow"); });
    const ControlListener::Respond respond = parked.get_future().get();
    EXPECT_EQ(call("fast").text, "first");
    // A reply still in flight is written even after the listener stops.
    listener.stop();
    respond(Reply{false, "slow answer"});
    EXPECT_EQ(slow.get(), (Reply{false, "slow answer"}));
}

TEST_F(ControlListenerTest, StopWaitsForHandlerCallsUnderWayAndAHandlerMayStopItsOwnListener) {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ControlListener* self = nullptr;
    ControlListener listener(path, [&](Request request, ControlListener::Respond respond) {
        if (request.tool == "stop_me") {
            self->stop();
            respond(Reply{true, "stopped"});
            return;
        }
        entered.set_value();
        released.wait();
        respond(Reply{true, "held"});
    });
    self = &listener;
    listener.start();
    auto held = std::async(std::launch::async, [this] { return call("hold"); });
    entered.get_future().wait();
    auto stopping = std::async(std::launch::async, [&] { listener.stop(); });
    EXPECT_EQ(stopping.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    release.set_value();
    stopping.get();
    EXPECT_EQ(held.get().text, "held");

    listener.start();
    EXPECT_EQ(call("stop_me").text, "stopped");
    EXPECT_FALSE(listener.isListening());
}

TEST_F(ControlListenerTest, ARequestNobodyAnswersIsClosedUnanswered) {
    ControlListener listener(path, [](Request, ControlListener::Respond) {});
    listener.start();
    const auto received = exchange("{\"tool\":\"get_status\",\"arguments\":{}}\n");
    EXPECT_EQ(received.bytes, "");
    EXPECT_TRUE(received.cleanEnd);
}

TEST_F(ControlListenerTest, StopRemovesTheSocketAndIsHarmlessTwice) {
    ControlListener listener(path, echo());
    listener.stop();
    listener.start();
    listener.stop();
    EXPECT_FALSE(listener.isListening());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(testing::connectTo(path), -1);
    EXPECT_EQ(errno, ENOENT);
    listener.stop();

    // Started again, and released instead of stopped.
    {
        ControlListener again(path, echo());
        again.start();
        EXPECT_EQ(call("get_status").text, "get_status {}");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ControlListenerTest, StopLeavesASocketThatReplacedItsOwn) {
    ControlListener first(path, echo());
    first.start();
    ControlListener second(path, echo());
    second.start();
    first.stop();
    EXPECT_EQ(call("get_status").text, "get_status {}");
}

TEST_F(ControlListenerTest, KeepsAcceptingAfterRunningOutOfDescriptors) {
    if (sanitized) {
        GTEST_SKIP() << "the sanitizer runtime needs free descriptors";
    }
    // Connections are held open until released, so no descriptor comes back
    // while the table is full.
    std::mutex mutex;
    std::vector<std::function<void()>> parked;
    ControlListener listener(
        path,
        [&](Request request, ControlListener::Respond respond) {
            std::lock_guard guard(mutex);
            parked.push_back([respond, tool = request.tool] { respond(Reply{true, tool}); });
        },
        ControlListener::Options{.acceptBackoff = std::chrono::milliseconds(5)});
    listener.start();
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    }
    const sockaddr_un address = testing::unixAddress(path);

    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit lowered = original;
    lowered.rlim_cur = std::min<rlim_t>(original.rlim_cur, static_cast<rlim_t>(clients.back() + 64));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> fillers;
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) {
        fillers.push_back(fd);
    }
    ASSERT_EQ(errno, EMFILE);

    // An accept already waiting may hold a descriptor for one of them; every
    // other accept fails while the table is full.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        ASSERT_EQ(::connect(clients[i], reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        sendFully(clients[i], "{\"tool\":\"client" + std::to_string(i) + "\",\"arguments\":{}}\n");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const int fd : fillers) {
        ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &original);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard guard(mutex);
            if (parked.size() == clients.size() || std::chrono::steady_clock::now() > deadline) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    {
        std::lock_guard guard(mutex);
        ASSERT_EQ(parked.size(), clients.size()) << "the listener stopped accepting";
        for (const auto& release : parked) {
            release();
        }
    }
    std::set<std::string> answered;
    for (const int fd : clients) {
        answered.insert(testing::receiveAll(fd).bytes);
        ::close(fd);
    }
    EXPECT_EQ(answered, (std::set<std::string>{"{\"ok\":true,\"text\":\"client0\"}\n",
                                               "{\"ok\":true,\"text\":\"client1\"}\n",
                                               "{\"ok\":true,\"text\":\"client2\"}\n"}));
}

TEST_F(ControlListenerTest, PeerOfAnotherUserIsClosedUnreadAndUnanswered) {
    if (!testing::isRoot()) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    ControlListener listener(path, echo());
    listener.start();
    // Let the other user reach the socket file, so that only the peer check
    // stands between it and the handler.
    ::chmod((folder / "data").c_str(), 0755);
    ::chmod((folder / "data/Halvenmoor").c_str(), 0755);
    ::chmod(path.c_str(), 0666);
    ::chmod(folder.path().c_str(), 0755);

    const std::string request = "{\"tool\":\"get_status\",\"arguments\":{}}\n";
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(testing::otherUser) != 0 || ::setuid(testing::otherUser) != 0) {
            ::_exit(90);
        }
        const int fd = testing::connectTo(path);
        if (fd < 0) {
            ::_exit(91);
        }
        sendFully(fd, request);
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        ::_exit(got <= 0 ? 0 : 92);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "91: couldn't connect; 92: got a reply";
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(call("get_status").text, "get_status {}");
}

} // namespace
} // namespace halvenmoor
