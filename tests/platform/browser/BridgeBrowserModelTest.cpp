// The browser model over real sockets: the server on browsers.sock in a
// temporary folder, and stand-ins for bridges that answer as the extension
// would, each speaking for one running browser of a process tree laid out in
// a folder.

#include "platform/browser/BridgeBrowserModel.h"

#include <atomic>
#include <dirent.h>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/MessageFrameReader.h"
#include "tests/platform/browser/FakeProc.h"
#include "tests/support/Chromium.h"
#include "tests/support/ProcessTestSupport.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::FakeProc;

using testing::chromiumID;
const std::string lib = "/usr/lib/chromium/chromium";
// The two running Chromiums of the fake process tree, by main process.
const BridgePeer first{chromiumID, {100, 100}};
const BridgePeer second{chromiumID, {200, 100}};

// Connects like a bridge; each request it reads goes to the handler, and
// what the handler answers (if anything) goes back as raw bytes.
class FakeBridge {
  public:
    using Handler = std::function<std::optional<std::string>(const Json& request)>;

    // What it says of private windows is fixed before its thread starts: the
    // server asks at once on connecting.
    FakeBridge(const std::string& path, Handler handler, bool privateWindows = true)
        : privateWindows_(privateWindows), handler_(std::move(handler)) {
        fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const auto address = unixSocketAddress(path);
        connected_ = address &&
                     ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeBridge() {
        ::shutdown(fd_.get(), SHUT_RDWR);
        thread_.join();
    }

    bool connected() const { return connected_; }
    std::vector<Json> requests() const {
        std::lock_guard guard(lock_);
        return requests_;
    }
    void hangUp() { ::shutdown(fd_.get(), SHUT_RDWR); }
    void send(const std::string& bytes) { (void)sendFully(fd_.get(), bytes); }
    // Whether the server has closed its end.
    bool closed() const { return closed_; }

  private:
    void serve() {
        MessageFrameReader reader;
        char buffer[65536];
        for (ssize_t got; (got = ::read(fd_.get(), buffer, sizeof buffer)) > 0;) {
            reader.append(std::string_view(buffer, static_cast<std::size_t>(got)));
            for (auto result = reader.next(); std::holds_alternative<std::string>(result);
                 result = reader.next()) {
                const Json request = parseJson(std::get<std::string>(result));
                if (request["call"] == "state") {
                    send(reply(request, Json{{"privateWindows", privateWindows_}}));
                    continue;
                }
                {
                    std::lock_guard guard(lock_);
                    requests_.push_back(request);
                }
                if (const auto answer = handler_(request)) {
                    send(*answer);
                }
            }
        }
        closed_ = true;
    }

  public:
    static std::string reply(const Json& request, Json fields) {
        fields["id"] = request["id"];
        return *encodeFrame(writeJson(fields));
    }

  private:
    const bool privateWindows_;
    Handler handler_;
    FileDescriptor fd_;
    bool connected_ = false;
    std::atomic<bool> closed_ = false;
    mutable std::mutex lock_;
    std::vector<Json> requests_;
    std::thread thread_;
};

// The windows reply of the extension: one message per window (two in a row
// for the same window when it has many tabs), then the count of windows.
std::string windowsReply(const Json& request, const std::vector<Json>& windows) {
    std::string bytes;
    std::size_t count = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        count += i == 0 || windows[i]["id"] != windows[i - 1]["id"] ? 1 : 0;
        bytes += FakeBridge::reply(request, Json{{"more", true}, {"window", windows[i]}});
    }
    return bytes + FakeBridge::reply(request, Json{{"windowCount", count}, {"privateWindows", true}});
}

std::size_t openDescriptors() {
    std::size_t count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (::readdir(folder) != nullptr) {
            ++count;
        }
        ::closedir(folder);
    }
    return count;
}

std::size_t threads() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

class BridgeBrowserModelTest : public ::testing::Test {
  protected:
    BridgeBrowserModelTest() {
        proc_.add({100, lib, 1, {lib}});
        proc_.add({200, "/home/ann/copy/chromium", 1});
        server_ = std::make_shared<BrowserBridgeServer>(
            path(), [this](pid_t) { return peer(); }, BrowserBridgeServer::Options{500ms});
        model_ = std::make_unique<BridgeBrowserModel>(server_, proc_.shared());
        server_->start();
    }

    std::string path() const { return (folder_ / "data" / "browsers.sock").string(); }

    // Whom the next bridge speaks for.
    std::optional<BridgePeer> peer() {
        std::lock_guard guard(lock_);
        return nextPeer_;
    }
    void speakFor(std::optional<BridgePeer> peer) {
        std::lock_guard guard(lock_);
        nextPeer_ = std::move(peer);
    }

    // Waits too until each bridge has answered the server's first question:
    // a call made before that is sent ahead of it, and a case that answers
    // with half a frame would then have the state answer run into it.
    bool waitForBridges(std::size_t count) {
        return testing::eventually(
            [&] {
                const auto bridges = server_->bridges();
                return bridges.size() == count && std::ranges::all_of(bridges, [](const auto& bridge) {
                           return bridge.privateWindows.has_value();
                       });
            },
            10s);
    }

    // Records what the model tells of a browser's activity, as "app address"
    // lines; the model tells it from the server's thread.
    void recordActivity() {
        model_->setOnActivity([this](const std::string& appID, const std::string& address) {
            std::lock_guard guard(lock_);
            told_.push_back(appID + " " + address);
        });
    }
    // Whether `count` lines are told within seconds, and then what they say.
    std::optional<std::vector<std::string>> toldLines(std::size_t count) {
        const bool arrived = testing::eventually([&] {
            std::lock_guard guard(lock_);
            return told_.size() == count;
        });
        std::lock_guard guard(lock_);
        return arrived ? std::optional(told_) : std::nullopt;
    }

    BrowserFailure failureOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const BrowserModelError& error) {
            EXPECT_NE(std::string(error.what()), "");
            return error.failure();
        }
        ADD_FAILURE() << "no BrowserModelError";
        return BrowserFailure::failed;
    }

    testing::TempFolder folder_;
    FakeProc proc_;
    std::mutex lock_;
    std::optional<BridgePeer> nextPeer_ = first;
    std::vector<std::string> told_;
    std::shared_ptr<BrowserBridgeServer> server_;
    std::unique_ptr<BridgeBrowserModel> model_;
};

TEST_F(BridgeBrowserModelTest, ReadsAndChangesABrowserThroughItsBridge) {
    FakeBridge bridge(path(), [](const Json& request) -> std::optional<std::string> {
        const std::string call = request["call"];
        if (call == "windows") {
            return windowsReply(request,
                                {Json::parse(R"({"id":7,"incognito":false,"tabs":["https://a.example/"]})"),
                                 Json::parse(R"({"id":7,"incognito":false,"tabs":["about:blank"]})"),
                                 Json::parse(R"({"id":9,"incognito":true,"tabs":[null]})")});
        }
        if (call == "setTabURL") {
            return FakeBridge::reply(request, Json{{"done", request["expected"] == "https://a.example/"}});
        }
        return FakeBridge::reply(request, Json{{"done", true}});
    });
    ASSERT_TRUE(bridge.connected());
    ASSERT_TRUE(waitForBridges(1));
    EXPECT_TRUE(model_->isConnected(chromiumID));
    EXPECT_EQ(server_->connected(), std::set<std::string>{chromiumID});

    // A window whose tabs came in two messages is one window.
    const auto windows = model_->windows(chromiumID);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].tabURLs, (std::vector<std::string>{"https://a.example/", "about:blank"}));
    EXPECT_FALSE(windows[0].incognito);
    EXPECT_EQ(windows[1].tabURLs, std::vector<std::string>{""});
    EXPECT_EQ(windows[1].mode, "incognito");

    // Addresses travel as JSON fields exactly as given, quotes and all.
    const std::string blockPage = R"(http://127.0.0.1:47821/?site=a.example&block="x"\)";
    EXPECT_TRUE(model_->setTabURL(chromiumID, windows[0].id, 0, "https://a.example/", blockPage));
    EXPECT_FALSE(model_->setTabURL(chromiumID, windows[0].id, 1, "https://moved.example/", blockPage));
    model_->closeWindow(chromiumID, windows[1].id);
    EXPECT_EQ(failureOf([&] { model_->closeWindow(chromiumID, windows[1].id + (std::int64_t{5} << 32)); }),
              BrowserFailure::noSuchObject);

    const auto requests = bridge.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1]["call"], "setTabURL");
    EXPECT_EQ(requests[1]["window"], 7); // the browser's own id
    EXPECT_EQ(requests[1]["tab"], 0);
    EXPECT_EQ(requests[1]["url"], blockPage);
    EXPECT_EQ(requests[3]["call"], "closeWindow");
    EXPECT_EQ(requests[3]["window"], 9);
    // Every request has an id of its own.
    EXPECT_NE(requests[0]["id"], requests[1]["id"]);
}

TEST_F(BridgeBrowserModelTest, EachRunningBrowserIsReadThroughItsOwnBridge) {
    // Nothing connected: both Chromiums run, neither can be read.
    auto instances = model_->instances();
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_TRUE(model_->isRunning(chromiumID));
    EXPECT_FALSE(model_->isConnected(chromiumID));
    EXPECT_FALSE(instances[0].bridged || instances[1].bridged);
    EXPECT_EQ(failureOf([&] { model_->windows(chromiumID); }), BrowserFailure::notConnected);

    auto answering = [](const std::string& tab) {
        return [tab](const Json& request) -> std::optional<std::string> {
            if (request["call"] == "windows") {
                return windowsReply(request, {Json{{"id", 1}, {"incognito", false}, {"tabs", {tab}}}});
            }
            return FakeBridge::reply(request, Json{{"done", true}});
        };
    };
    FakeBridge one(path(), answering("https://one.example/"));
    ASSERT_TRUE(waitForBridges(1));
    instances = model_->instances();
    EXPECT_TRUE(instances[0].bridged);
    EXPECT_FALSE(instances[1].bridged) << "the copy with a profile of its own has no bridge";
    EXPECT_TRUE(testing::eventually([&] { return model_->instances()[0].privateWindows == true; }));

    speakFor(second);
    FakeBridge two(path(), answering("https://two.example/"), false);
    ASSERT_TRUE(waitForBridges(2));
    EXPECT_TRUE(testing::eventually([&] { return model_->instances()[1].privateWindows == false; }));

    // Both browsers' windows, with ids that don't clash though each browser
    // calls its window 1; a change goes to the browser the window is in.
    const auto windows = model_->windows(chromiumID);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].tabURLs, std::vector<std::string>{"https://one.example/"});
    EXPECT_EQ(windows[1].tabURLs, std::vector<std::string>{"https://two.example/"});
    EXPECT_NE(windows[0].id, windows[1].id);
    EXPECT_TRUE(model_->setTabURL(chromiumID, windows[1].id, 0, "https://two.example/", "about:blank"));
    EXPECT_EQ(one.requests().size(), 1u);
    EXPECT_EQ(two.requests().back()["call"], "setTabURL");
    EXPECT_EQ(two.requests().back()["window"], 1);

    // One bridge gone: the other browser is still read.
    one.hangUp();
    ASSERT_TRUE(waitForBridges(1));
    EXPECT_EQ(model_->windows(chromiumID).size(), 1u);
}

TEST_F(BridgeBrowserModelTest, WhatABrowserSaysUnaskedStartsAPassForIt) {
    recordActivity();
    FakeBridge bridge(path(), [](const Json&) { return std::nullopt; });
    ASSERT_TRUE(waitForBridges(1));
    bridge.send(*encodeFrame(R"({"event":"navigation","url":"https://a.example/"})") +
                *encodeFrame(R"({"event":"window"})") + *encodeFrame(R"({"event":"navigation","url":7})") +
                *encodeFrame(R"({"id":999999,"windowCount":0})"));
    EXPECT_EQ(toldLines(3), (std::vector<std::string>{chromiumID + " https://a.example/", chromiumID + " ",
                                                      chromiumID + " "}));
}

// A frame as long as a frame may be, of 95,000 members, is read in a
// moment: reading it once kept a core busy for 20 s.
TEST_F(BridgeBrowserModelTest, AFrameOfManyMembersIsReadInAMoment) {
    recordActivity();
    FakeBridge bridge(path(), [](const Json&) { return std::nullopt; });
    ASSERT_TRUE(waitForBridges(1));
    const std::string last = R"("event":"navigation","url":"https://b.example/"})";
    std::string body = "{";
    for (int i = 0; body.size() + last.size() + 16 < maxFrameBytes; ++i) {
        body += "\"k" + std::to_string(i) + "\":0,";
    }
    body += last;
    bridge.send(*encodeFrame(body) + *encodeFrame(R"({"event":"window"})"));
    EXPECT_EQ(toldLines(2), (std::vector<std::string>{chromiumID + " https://b.example/", chromiumID + " "}));
}

TEST_F(BridgeBrowserModelTest, RedirectsGoToEveryRunningCopy) {
    auto taking = [](const Json& request) -> std::optional<std::string> {
        return FakeBridge::reply(request, Json{{"done", true}});
    };
    FakeBridge one(path(), taking);
    ASSERT_TRUE(waitForBridges(1)); // taken as the first browser's
    speakFor(second);
    FakeBridge two(path(), taking);
    ASSERT_TRUE(waitForBridges(2));
    const std::vector<BrowserRedirect> redirects{{{"example.org", "example.net"},
                                                  {"news.example.org"},
                                                  "http://127.0.0.1:47821/?site=",
                                                  "&block=Focus"}};
    model_->setRedirects(chromiumID, redirects, std::chrono::seconds(20));
    for (const FakeBridge* bridge : {&one, &two}) {
        ASSERT_EQ(bridge->requests().size(), 1u);
        const Json request = bridge->requests()[0];
        EXPECT_EQ(request["call"], "redirects");
        EXPECT_EQ(request["lease"], 20);
        EXPECT_EQ(request["rules"], Json::parse(R"([{"hosts":["example.org","example.net"],
            "except":["news.example.org"],"pageBefore":"http://127.0.0.1:47821/?site=",
            "pageAfter":"&block=Focus"}])"));
    }
    // An extension that doesn't know them says so.
    FakeBridge old(path(), [](const Json& request) -> std::optional<std::string> {
        return FakeBridge::reply(request, Json{{"error", "failed"}, {"message", "Unknown call."}});
    });
    ASSERT_TRUE(waitForBridges(3));
    EXPECT_EQ(failureOf([&] { model_->setRedirects(chromiumID, {}, std::chrono::seconds(20)); }),
              BrowserFailure::failed);
}

// A tab opens in the one copy asked for, never in another copy of it.
TEST_F(BridgeBrowserModelTest, OpensATabOrTheExtensionsDetailsInOneCopy) {
    auto taking = [](const Json& request) -> std::optional<std::string> {
        return FakeBridge::reply(request, Json{{"done", true}});
    };
    FakeBridge one(path(), taking);
    ASSERT_TRUE(waitForBridges(1));
    speakFor(second);
    FakeBridge two(path(), taking);
    ASSERT_TRUE(waitForBridges(2));
    model_->openTab(chromiumID, second.browser, "https://www.instagram.com/");
    model_->showExtensionDetails(chromiumID, first.browser);
    ASSERT_EQ(one.requests().size(), 1u);
    EXPECT_EQ(one.requests()[0]["call"], "showDetails");
    ASSERT_EQ(two.requests().size(), 1u);
    EXPECT_EQ(two.requests()[0]["call"], "openTab");
    EXPECT_EQ(two.requests()[0]["url"], "https://www.instagram.com/");
    // A copy without a bridge of its own has nothing to open it.
    EXPECT_EQ(failureOf([&] {
                  model_->openTab(chromiumID, {300, 100}, "https://example.org/");
              }),
              BrowserFailure::notConnected);
}

TEST_F(BridgeBrowserModelTest, APeerThatIsNoBridgeOfARunningBrowserIsTurnedAway) {
    speakFor(std::nullopt);
    FakeBridge bridge(path(), [](const Json&) { return std::nullopt; });
    ASSERT_TRUE(bridge.connected());
    EXPECT_TRUE(testing::eventually([&] { return bridge.closed(); }));
    EXPECT_TRUE(server_->connected().empty());
}

TEST_F(BridgeBrowserModelTest, ABrowserHasAFewBridgesAtMostAndEachClosedOneIsFreed) {
    const std::size_t descriptors = openDescriptors();
    const std::size_t before = threads();
    {
        std::vector<std::unique_ptr<FakeBridge>> bridges;
        for (int i = 0; i < 6; ++i) {
            bridges.push_back(std::make_unique<FakeBridge>(path(), [](const Json&) { return std::nullopt; }));
        }
        ASSERT_TRUE(testing::eventually([&] {
            return std::ranges::count_if(bridges, [](const auto& bridge) { return bridge->closed(); }) == 2;
        }));
        EXPECT_EQ(server_->bridges().size(), 4u);
    }
    // Many come and go: none leaves a thread or a descriptor behind.
    for (int round = 0; round < 50; ++round) {
        FakeBridge bridge(path(), [](const Json&) { return std::nullopt; });
        ASSERT_TRUE(waitForBridges(1));
        bridge.hangUp();
        ASSERT_TRUE(waitForBridges(0));
    }
    EXPECT_TRUE(testing::eventually([&] { return threads() == before && openDescriptors() == descriptors; }))
        << threads() << " threads, " << openDescriptors() << " descriptors";
}

TEST_F(BridgeBrowserModelTest, FailuresOfTheBrowserMapToTheModelsErrors) {
    struct Case {
        const char* name;
        std::function<std::optional<std::string>(const Json&)> answer;
        BrowserFailure failure;
    };
    const std::vector<Case> cases = {
        {"silent", [](const Json&) { return std::nullopt; }, BrowserFailure::timedOut},
        {"no such window",
         [](const Json& r) {
             return FakeBridge::reply(r, Json{{"error", "noSuchObject"}, {"message", "No window."}});
         },
         BrowserFailure::noSuchObject},
        {"failed",
         [](const Json& r) {
             return FakeBridge::reply(r, Json{{"error", "failed"}});
         },
         BrowserFailure::failed},
        {"no count",
         [](const Json& r) {
             return FakeBridge::reply(r, Json{{"windows", 3}});
         },
         BrowserFailure::failed},
        {"a count that doesn't match",
         [](const Json& r) {
             return FakeBridge::reply(r, Json{{"windowCount", 2}});
         },
         BrowserFailure::failed},
        {"a window without id",
         [](const Json& r) {
             return FakeBridge::reply(r, Json::parse(R"({"more":true,"window":{"tabs":[]}})")) +
                    FakeBridge::reply(r, Json{{"windowCount", 1}});
         },
         BrowserFailure::failed},
        {"a reply that never ends",
         [](const Json& r) {
             return windowsReply(r, {Json{{"id", 1}, {"incognito", false}, {"tabs", Json::array()}}})
                 .substr(0, 70);
         },
         BrowserFailure::timedOut},
        {"a window id out of range",
         [](const Json& r) {
             return windowsReply(r, {Json::parse(R"({"id":4294967296,"incognito":false,"tabs":[]})")});
         },
         BrowserFailure::failed},
        {"an answer for someone else",
         [](const Json&) { return encodeFrame(R"({"id":-1,"windowCount":0})"); }, BrowserFailure::timedOut},
        {"a bad frame", [](const Json&) { return std::string("\xff\xff\xff\xff", 4); },
         BrowserFailure::notConnected},
        {"a reply nested 257 levels deep",
         [](const Json& r) {
             const std::string id = writeJson(r["id"]);
             return encodeFrame(R"({"id":)" + id + R"(,"windowCount":)" + std::string(256, '[') +
                                std::string(256, ']') + "}");
         },
         BrowserFailure::notConnected},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        FakeBridge bridge(path(), test.answer);
        ASSERT_TRUE(waitForBridges(1));
        EXPECT_EQ(failureOf([&] { model_->windows(chromiumID); }), test.failure);
        bridge.hangUp();
        ASSERT_TRUE(waitForBridges(0));
    }
}

TEST_F(BridgeBrowserModelTest, ABridgeThatGoesAwayMidCallFailsTheCallAsNotConnected) {
    FakeBridge* self = nullptr;
    FakeBridge bridge(path(), [&](const Json&) {
        self->hangUp();
        return std::nullopt;
    });
    self = &bridge;
    ASSERT_TRUE(waitForBridges(1));
    const std::int64_t window = static_cast<std::int64_t>(server_->bridges()[0].serial << 32) | 1;
    EXPECT_EQ(failureOf([&] { model_->closeWindow(chromiumID, window); }), BrowserFailure::notConnected);
    EXPECT_TRUE(waitForBridges(0));
}

TEST(BridgeIdentity, OnlyTheBridgeProgramStartedByABrowsersMainProcessSpeaksForIt) {
    FakeProc proc;
    const std::string bridge = "/opt/halvenmoor/bin/halvenmoor-bridge";
    proc.add({100, lib, 1, {lib}});
    proc.add({101, lib, 100, {lib, "--type=renderer"}});
    proc.add({200, "/usr/bin/editor", 1});
    proc.add({300, bridge, 100});
    proc.add({301, "/tmp/halvenmoor-bridge", 100}); // the name, not the program
    proc.add({302, "/usr/bin/python3", 100});
    proc.add({303, bridge, 101});             // started by a renderer
    proc.add({304, bridge, 200});             // started by something else
    proc.add({305, bridge, 4242});            // by a process that is gone
    proc.add({400, lib, 1, {lib}, "", 1001}); // another user's browser
    proc.add({401, bridge, 400, {}, "", 1001});
    const auto running = proc.shared();
    const auto table = proc.table();
    const ProcessDetails details(proc.folder.path());
    auto identify = [&](pid_t peer) {
        return BridgeBrowserModel::identify(peer, bridge, *table, *running, details);
    };
    EXPECT_EQ(identify(300), (BridgePeer{chromiumID, {100, 100}}));
    for (pid_t refused : {301, 302, 303, 304, 305, 401, 999}) {
        EXPECT_EQ(identify(refused), std::nullopt) << refused;
    }
    EXPECT_EQ(BridgeBrowserModel::identify(300, "", *table, *running, details), std::nullopt);
}

} // namespace
} // namespace halvenmoor
