// The browser model over real sockets: the server on browsers.sock in a
// temporary folder, and a stand-in for a bridge that answers as the
// extension would.

#include "platform/browser/BridgeBrowserModel.h"

#include <atomic>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/MessageFrameReader.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

const std::string chromium = "org.chromium.Chromium";

// Connects like a bridge; each request it reads goes to the handler, and
// what the handler answers (if anything) goes back as raw bytes.
class FakeBridge {
  public:
    using Handler = std::function<std::optional<std::string>(const Json& request)>;

    FakeBridge(const std::string& path, Handler handler) : handler_(std::move(handler)) {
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

  private:
    void serve() {
        MessageFrameReader reader;
        char buffer[65536];
        for (ssize_t got; (got = ::read(fd_.get(), buffer, sizeof buffer)) > 0;) {
            reader.append(std::string_view(buffer, static_cast<std::size_t>(got)));
            for (auto result = reader.next(); std::holds_alternative<std::string>(result);
                 result = reader.next()) {
                const Json request = parseJson(std::get<std::string>(result));
                {
                    std::lock_guard guard(lock_);
                    requests_.push_back(request);
                }
                if (const auto answer = handler_(request)) {
                    (void)sendFully(fd_.get(), *answer);
                }
            }
        }
    }

    Handler handler_;
    FileDescriptor fd_;
    bool connected_ = false;
    mutable std::mutex lock_;
    std::vector<Json> requests_;
    std::thread thread_;
};

std::string reply(const Json& request, Json fields) {
    fields["id"] = request["id"];
    return *encodeFrame(writeJson(fields));
}

class BridgeBrowserModelTest : public ::testing::Test {
  protected:
    BridgeBrowserModelTest()
        : server_(std::make_shared<BrowserBridgeServer>(
              path(), [this](pid_t peer) { return identify(peer); }, BrowserBridgeServer::Options{200ms})),
          model_(server_, [this](const std::string& appID) { return appID == runningWithoutBridge_; }) {
        server_->start();
    }

    std::string path() const { return (folder_ / "data" / "browsers.sock").string(); }

    std::optional<std::string> identify(pid_t peer) {
        if (peer != ::getpid() || unknownPeers_) {
            return std::nullopt;
        }
        return chromium;
    }

    bool waitForConnected(bool connected) {
        for (int i = 0; i < 500; ++i) {
            if (model_.isConnected(chromium) == connected) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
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

    TempFolder folder_;
    std::atomic<bool> unknownPeers_ = false;
    std::string runningWithoutBridge_;
    std::shared_ptr<BrowserBridgeServer> server_;
    BridgeBrowserModel model_;
};

TEST_F(BridgeBrowserModelTest, ReadsAndChangesABrowserThroughItsBridge) {
    FakeBridge bridge(path(), [](const Json& request) -> std::optional<std::string> {
        const std::string call = request["call"];
        if (call == "windows") {
            return reply(request, Json::parse(R"({"windows":[
                {"id":7,"incognito":false,"tabs":["https://a.example/","about:blank"]},
                {"id":9,"incognito":true,"tabs":[null]}]})"));
        }
        if (call == "setTabURL") {
            return reply(request, Json{{"done", request["expected"] == "https://a.example/"}});
        }
        return reply(request, Json{{"done", true}});
    });
    ASSERT_TRUE(bridge.connected());
    ASSERT_TRUE(waitForConnected(true));
    EXPECT_TRUE(model_.isRunning(chromium));
    EXPECT_EQ(server_->connected(), std::set<std::string>{chromium});

    const auto windows = model_.windows(chromium);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0], (BrowserWindow{7, false, "normal", {"https://a.example/", "about:blank"}}));
    EXPECT_EQ(windows[1], (BrowserWindow{9, true, "incognito", {""}}));

    // Addresses travel as JSON fields exactly as given, quotes and all.
    const std::string blockPage = R"(http://127.0.0.1:47821/?site=a.example&block="x"\)";
    EXPECT_TRUE(model_.setTabURL(chromium, 7, 0, "https://a.example/", blockPage));
    EXPECT_FALSE(model_.setTabURL(chromium, 7, 1, "https://moved.example/", blockPage));
    model_.closeWindow(chromium, 9);

    const auto requests = bridge.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1]["call"], "setTabURL");
    EXPECT_EQ(requests[1]["window"], 7);
    EXPECT_EQ(requests[1]["tab"], 0);
    EXPECT_EQ(requests[1]["url"], blockPage);
    EXPECT_EQ(requests[3]["call"], "closeWindow");
    EXPECT_EQ(requests[3]["window"], 9);
    // Every request has an id of its own.
    EXPECT_NE(requests[0]["id"], requests[1]["id"]);
}

TEST_F(BridgeBrowserModelTest, ABrowserWithoutABridgeIsNotConnected) {
    runningWithoutBridge_ = chromium;
    EXPECT_TRUE(model_.isRunning(chromium));
    EXPECT_FALSE(model_.isConnected(chromium));
    EXPECT_FALSE(model_.isRunning("org.mozilla.firefox"));
    EXPECT_EQ(failureOf([&] { model_.windows(chromium); }), BrowserFailure::notConnected);
}

TEST_F(BridgeBrowserModelTest, APeerThatIsNoKnownBrowserIsTurnedAway) {
    unknownPeers_ = true;
    FakeBridge bridge(path(), [](const Json&) { return std::nullopt; });
    ASSERT_TRUE(bridge.connected());
    std::this_thread::sleep_for(100ms); // give the server time to (wrongly) take it
    EXPECT_TRUE(server_->connected().empty());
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
             return reply(r, Json{{"error", "noSuchObject"}, {"message", "No window."}});
         },
         BrowserFailure::noSuchObject},
        {"failed",
         [](const Json& r) {
             return reply(r, Json{{"error", "failed"}});
         },
         BrowserFailure::failed},
        {"unreadable windows",
         [](const Json& r) {
             return reply(r, Json{{"windows", 3}});
         },
         BrowserFailure::failed},
        {"a window without id",
         [](const Json& r) { return reply(r, Json::parse(R"({"windows":[{"tabs":[]}]})")); },
         BrowserFailure::failed},
        {"an answer for someone else", [](const Json&) { return encodeFrame(R"({"id":-1,"windows":[]})"); },
         BrowserFailure::timedOut},
        {"a bad frame", [](const Json&) { return std::string("\xff\xff\xff\xff", 4); },
         BrowserFailure::notConnected},
        {"a reply nested 257 levels deep",
         [](const Json& r) {
             const std::string id = writeJson(r["id"]);
             return encodeFrame(R"({"id":)" + id + R"(,"windows":)" + std::string(256, '[') +
                                std::string(256, ']') + "}");
         },
         BrowserFailure::notConnected},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        FakeBridge bridge(path(), test.answer);
        ASSERT_TRUE(waitForConnected(true));
        EXPECT_EQ(failureOf([&] { model_.windows(chromium); }), test.failure);
        bridge.hangUp();
        ASSERT_TRUE(waitForConnected(false));
    }
}

TEST_F(BridgeBrowserModelTest, ABridgeThatGoesAwayMidCallFailsTheCallAsNotConnected) {
    FakeBridge* self = nullptr;
    FakeBridge bridge(path(), [&](const Json&) {
        self->hangUp();
        return std::nullopt;
    });
    self = &bridge;
    ASSERT_TRUE(waitForConnected(true));
    EXPECT_EQ(failureOf([&] { model_.closeWindow(chromium, 1); }), BrowserFailure::notConnected);
    EXPECT_TRUE(waitForConnected(false));
}

TEST(BridgeBrowserModelParentPid, ReadsTheFourthFieldAfterTheCommandName) {
    struct Case {
        const char* line;
        std::optional<pid_t> parent;
    };
    const std::vector<Case> cases = {
        {"4242 (halvenmoor-brid) S 4100 4242 4100 0 -1", 4100},
        {"17 (a) b) (c) R 1 17 17", 1},
        {"17 (no parent) S 0 17", std::nullopt},
        {"17 (cut) S", std::nullopt},
        {"17 no brackets S 5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        EXPECT_EQ(BridgeBrowserModel::parseParentPid(test.line), test.parent);
    }
}

} // namespace
} // namespace halvenmoor
