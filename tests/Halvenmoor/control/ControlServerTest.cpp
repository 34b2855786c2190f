#include "Halvenmoor/control/ControlServer.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "HalvenmoorCore/control/ControlRefusal.h"
#include "HalvenmoorCore/control/ControlReport.h"
#include "HalvenmoorCore/control/ControlTime.h"
#include "HalvenmoorCore/stores/BlocksStore.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "daemon/SessionError.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/QtMessages.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::FakeClock;
using testing::TempFolder;
using testing::waitUntil;
using Reply = ControlChannel::Reply;

// A test clock that counts its readings of the wall time.
class CountingClock final : public Clock {
  public:
    Date now() const override {
        ++reads_;
        return clock_.now();
    }
    Monotonic monotonicNow() const override { return clock_.monotonicNow(); }
    double bootSeconds() const override { return clock_.bootSeconds(); }
    std::optional<std::string> bootID() const override { return clock_.bootID(); }
    void advance(double seconds) { clock_.advance(seconds); }
    void set(Date date) { clock_.set(date); }
    int reads() const { return reads_; }

  private:
    FakeClock clock_;
    mutable std::atomic<int> reads_{0};
};

// A server over a real blocks store in a temporary folder; the daemon's
// answers to a session start are the test's to choose.
class ControlServerTest : public ::testing::Test {
  protected:
    ControlServerTest() {
        std::filesystem::create_directories(folder_.path() / "data");
        store_ = std::make_unique<BlocksStore>(folder_.path() / "data", BlocksStore::Services{});
        server_ = std::make_unique<ControlServer>(services(), socketPath());
    }

    std::string socketPath() const { return (folder_.path() / "data" / "control.sock").string(); }

    ControlServices services() {
        ControlServices services;
        services.blocks = [this] { return store_->blocks(); };
        services.block = [this](const Uuid& id) { return store_->block(id); };
        services.save = [this](const Block& block, bool allowLocked, bool allowSiteLock) {
            return store_->save(block, allowLocked, allowSiteLock);
        };
        services.locks = &locks_;
        services.state = [this] { return state_; };
        services.refreshState = [](QObject*, std::function<void()> done) { done(); };
        services.startSession = [this](const StartSessionRequest& request, QObject*,
                                       ControlServices::SessionStarted done) {
            started_.push_back(request);
            if (sessionError_) {
                done(std::nullopt, std::make_exception_ptr(*sessionError_));
                return;
            }
            Session session;
            session.blockID = request.block.id;
            session.blockName = request.block.name;
            session.tier = request.tier;
            session.startedAt = clock_->now();
            session.endsAt = clock_->now() + request.duration;
            done(session, nullptr);
        };
        services.history = [] { return std::vector<SessionRecord>{}; };
        services.schedules = [] { return std::vector<Schedule>{}; };
        services.places = [] { return std::vector<Place>{}; };
        services.placesReadable = [] { return true; };
        services.locationAllowed = [] { return false; };
        services.scanApps = [this] {
            ++scans_;
            return apps_;
        };
        services.clock = clock_;
        return services;
    }

    // The app's lock questions over the store: no settings lock, no places,
    // the boot "boot-1", a browser connected (no site lock is refused).
    LockQuestions::Sources lockSources() {
        return {
            .blocks = [this]() -> const std::vector<Block>& { return store_->blocks(); },
            .settingsLock = [this]() -> const SettingsLock& { return settings_; },
            .settingsOpenUntil = [] { return std::optional<Date>(); },
            .presence = [this]() -> const PlacePresence& { return presence_; },
            .state = [this]() -> const DaemonState& { return state_; },
            .monitorNow = [this] { return clock_->now(); },
            .bootID = [] { return std::optional<std::string>("boot-1"); },
            .browsers = [] { return LockQuestions::Browsers{.anyConnected = true}; },
            .clock = clock_,
        };
    }

    Reply call(const std::string& tool, const std::string& arguments = "{}") {
        const auto parsed =
            ControlRequest::parse(tool, *JSONValue::parse(arguments), clock_->now(), Calendar("UTC", 1));
        std::optional<Reply> reply;
        server_->handle(parsed, [&](Reply answer) { reply = std::move(answer); });
        EXPECT_TRUE(reply.has_value());
        return reply.value_or(Reply{});
    }

    std::string blocksFile() const {
        std::ifstream file(folder_.path() / "data" / "blocks.json");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TempFolder folder_;
    std::shared_ptr<CountingClock> clock_ = std::make_shared<CountingClock>();
    std::unique_ptr<BlocksStore> store_;
    DaemonState state_ = DaemonState::empty();
    SettingsLock settings_;
    PlacePresence presence_;
    LockQuestions locks_{lockSources()};
    std::optional<SessionError> sessionError_;
    std::vector<StartSessionRequest> started_;
    std::vector<AppChoice> apps_{{"org.example.Editor", "Editor", "/apps/editor.desktop"}};
    int scans_ = 0;
    std::unique_ptr<ControlServer> server_;
};

TEST_F(ControlServerTest, AnswersClientsOverTheSocketWhileTheMainThreadRuns) {
    ASSERT_TRUE(server_->isListening());
    ASSERT_EQ(call("create_block", R"({"name":"Focus","sites":["example.com"]})").ok, true);

    // Two clients at once, each from its own thread; the main thread keeps
    // serving meanwhile.
    auto ask = [this](ControlChannel::Request request) {
        return std::async(std::launch::async,
                          [this, request] { return ControlChannel::send(request, socketPath(), 10); });
    };
    auto first = ask({"add_to_block", *JSONValue::parse(R"({"block":"focus","sites":["example.org"]})")});
    auto second = ask({"list_blocks", JSONValue()});
    ASSERT_TRUE(waitUntil([&] {
        return first.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
               second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    const Reply added = first.get();
    EXPECT_TRUE(added.ok);
    EXPECT_EQ(added.text.substr(0, added.text.find('\n')), "Added 1 to \u201CFocus\u201D.");
    const Reply listed = second.get();
    EXPECT_TRUE(listed.ok);
    // The list saw the block before or after the addition, never halfway.
    const auto blocks = JSONValue::parse(listed.text);
    ASSERT_TRUE(blocks.has_value() && blocks->asArray() != nullptr);
    const auto focus =
        std::find_if(blocks->asArray()->begin(), blocks->asArray()->end(),
                     [](const JSONValue& block) { return *block.find("name") == JSONValue("Focus"); });
    ASSERT_NE(focus, blocks->asArray()->end());
    const JSONValue before(JSONValue::Array{"example.com"});
    const JSONValue after(JSONValue::Array{"example.com", "example.org"});
    const JSONValue& sites = *focus->find("sites");
    EXPECT_TRUE(sites == before || sites == after) << listed.text;

    // Arguments that don't parse are refused on the connection's thread.
    auto refused = ask({"set_lock", *JSONValue::parse(R"({"block":"Focus"})")});
    ASSERT_TRUE(
        waitUntil([&] { return refused.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_FALSE(refused.get().ok);
}

TEST_F(ControlServerTest, WithoutASocketTheAppRunsOnAndLogsOneLine) {
    const testing::QtMessages messages;
    const std::string tooLong = (folder_.path() / std::string(120, 'x') / "control.sock").string();
    ControlServer server(services(), tooLong);
    const std::vector<std::string> logged = messages.all();
    EXPECT_FALSE(server.isListening());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("Halven Moor: the Claude connector couldn't listen: ")) << logged[0];
    // The server itself still runs calls.
    std::optional<Reply> reply;
    server.handle(ControlRequest::parse("get_status", JSONValue(), clock_->now(), Calendar("UTC", 1)),
                  [&](Reply answer) { reply = std::move(answer); });
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->ok);
}

TEST_F(ControlServerTest, ARequestLeftQueuedWhenTheServerGoesIsToldTheAppIsClosing) {
    // The parse reads the clock on the connection's thread: once it has, the
    // call is on its way to a main thread that never runs it.
    auto asked = std::async(std::launch::async, [this] {
        return ControlChannel::send({"get_status", JSONValue()}, socketPath(), 10);
    });
    ASSERT_TRUE(testing::eventually([this] { return clock_->reads() > 0; }));
    server_.reset();
    EXPECT_EQ(asked.get(), (Reply{false, "Halven Moor is closing."}));
}

TEST_F(ControlServerTest, ChatCanAddAndTightenButEveryLooseningIsRefusedAndNothingIsSaved) {
    ASSERT_TRUE(call("create_block", R"({"name":"Work","sites":["example.com"],"apps":["Editor"],)"
                                     R"("lock":{"kind":"timer","minutes":60}})")
                    .ok);
    ASSERT_TRUE(call("set_lock", R"({"block":"Work","lock":{"kind":"timer","minutes":120}})").ok);
    const std::string saved = blocksFile();

    struct Case {
        std::string tool;
        std::string arguments;
        std::string refusal;
    };
    const std::vector<Case> cases{
        {"set_lock", R"({"block":"Work","lock":{"kind":"timer","minutes":30}})",
         ControlRefusal::shorterTimer().message()},
        {"set_lock", R"({"block":"Work","lock":{"kind":"restart"}})", ControlRefusal::lockedNow().message()},
        {"delete_block", R"({"block":"Work"})", ControlRefusal::deleteBlock().message()},
        {"turn_off_block", R"({"block":"Work"})", ControlRefusal::turnOff().message()},
        {"create_block", R"({"name":"work","sites":["example.net"]})",
         "A block called \u201Cwork\u201D already exists. Use add_to_block."},
        {"add_to_block", R"({"block":"Work","sites":["not a site"]})",
         "Nothing was added to \u201CWork\u201D. \u201Cnot a site\u201D: " +
             ControlRefusal::notSite("not a site").message()},
        {"add_to_block", R"({"block":"Nobody","sites":["example.net"]})",
         "There's no block called \u201CNobody\u201D. See list_blocks."},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.tool + " " + refused.arguments);
        const Reply reply = call(refused.tool, refused.arguments);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.text, refused.refusal);
        EXPECT_EQ(blocksFile(), saved);
    }
}

TEST_F(ControlServerTest, FindsBlocksByIdThenExactNameThenAnyCase) {
    Block upper;
    upper.id = Uuid::random();
    upper.name = "Work";
    upper.websites = {{"example.com", false}};
    Block lower = upper;
    lower.id = Uuid::random();
    lower.name = "work";
    Block other = upper;
    other.id = Uuid::random();
    other.name = "Other";
    for (const Block& block : {upper, lower, other}) {
        ASSERT_TRUE(store_->save(block, false, false));
    }
    EXPECT_EQ(server_->findBlock("work").id, lower.id);
    EXPECT_EQ(server_->findBlock("OTHER").id, other.id);
    std::string id = upper.id.text();
    std::transform(id.begin(), id.end(), id.begin(), ::tolower);
    EXPECT_EQ(server_->findBlock(id).id, upper.id);
    try {
        server_->findBlock("WORK");
        ADD_FAILURE() << "two blocks match";
    } catch (const ControlRefusal& refusal) {
        EXPECT_EQ(refusal.message(),
                  "More than one block is called \u201CWORK\u201D. Use its id from list_blocks.");
    }
}

TEST_F(ControlServerTest, ABlockChangedSinceItWasReadIsNeverOverwritten) {
    ASSERT_TRUE(call("create_block", R"({"name":"Work","sites":["example.com"]})").ok);
    const Block read = server_->findBlock("Work");
    Block changed = read;
    changed.websites.push_back({"example.org", false});
    ASSERT_TRUE(store_->save(changed, false, false));
    Block chat = read;
    chat.websites.push_back({"example.net", false});
    try {
        server_->apply(read, chat);
        ADD_FAILURE() << "a stale copy was saved";
    } catch (const ControlRefusal& refusal) {
        EXPECT_EQ(refusal.message(), "That block just changed. Try again.");
    }
    EXPECT_EQ(store_->block(read.id), changed);
}

TEST_F(ControlServerTest, RescansInstalledAppsAtMostEveryTwoMinutesOrTwoSecondsWhenForced) {
    EXPECT_TRUE(server_->refreshInstalledApps(false));
    EXPECT_EQ(server_->installedApps(), apps_);
    clock_->advance(1.9);
    EXPECT_FALSE(server_->refreshInstalledApps(true));
    clock_->advance(0.2);
    EXPECT_TRUE(server_->refreshInstalledApps(true));
    clock_->advance(119);
    EXPECT_FALSE(server_->refreshInstalledApps(false));
    clock_->advance(1);
    EXPECT_TRUE(server_->refreshInstalledApps(false));

    // An app installed a moment ago is found by a forced rescan.
    clock_->advance(5);
    apps_.push_back({"org.example.Game", "Game", "/apps/game.desktop"});
    const int before = scans_;
    EXPECT_TRUE(
        call("add_to_block", R"({"block":"Nobody","apps":["Game"]})").text.starts_with("There's no block"));
    ASSERT_TRUE(call("create_block", R"({"name":"Play","apps":["Game"]})").ok);
    EXPECT_EQ(scans_, before + 1);
}

// An installed app whose processes can't be told when it runs: chat learns
// why from the list and from the reply, and no block takes it.
TEST_F(ControlServerTest, AnAppThatCantBeToldWhenItRunsIsListedWithWhyAndNeverAdded) {
    apps_.push_back({"org.example.Wrapped", "Wrapped", "/apps/wrapped.desktop", false});
    const Reply listed = call("list_installed_apps", R"({"query":"WRAP"})");
    ASSERT_TRUE(listed.ok);
    EXPECT_EQ(JSONValue::parse(listed.text),
              JSONValue::parse(R"([{"bundle_id":"org.example.Wrapped","name":"Wrapped",)"
                               R"("note":"Can't be blocked: Halven Moor can't tell when it's running."}])"));

    const Reply made = call("create_block", R"({"name":"Play","apps":["Wrapped","Editor"]})");
    ASSERT_TRUE(made.ok) << made.text;
    EXPECT_NE(made.text.find("Wrapped can't be blocked: Halven Moor can't tell when it's running."),
              std::string::npos)
        << made.text;
    const Block play = server_->findBlock("Play");
    EXPECT_EQ(play.apps, (std::vector<AppRule>{{"org.example.Editor", "Editor", "/apps/editor.desktop"}}));
}

TEST_F(ControlServerTest, SettingTheClockBackNeverStopsRescans) {
    EXPECT_TRUE(server_->refreshInstalledApps(true));
    clock_->set(clock_->now() - 86400);
    clock_->advance(3);
    EXPECT_TRUE(server_->refreshInstalledApps(true));
    clock_->advance(121);
    EXPECT_TRUE(server_->refreshInstalledApps(false));
}

TEST_F(ControlServerTest, StartsSessionsThroughTheDaemonAndWordsItsRefusals) {
    ASSERT_TRUE(call("create_block", R"({"name":"Work","sites":["example.com"]})").ok);
    const Reply started = call("start_session", R"({"block":"Work","minutes":30,"tier":"gentle"})");
    EXPECT_TRUE(started.ok);
    EXPECT_EQ(started.text, "Started a gentle session with \u201CWork\u201D until " +
                                ControlReport::time(clock_->now() + 1800, ControlTime::currentTimeZone()) +
                                ".");
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].duration, 1800);

    struct Case {
        SessionError error;
        std::string text;
    };
    const std::vector<Case> cases{
        {SessionError::alreadyActive(), ControlRefusal::sessionRunning().message()},
        {SessionError::invalidDuration(DurationValidationError::tooShort()),
         ControlRefusal::sessionLength().message()},
        {SessionError::invalidDuration(DurationValidationError::guardRequired()),
         "Couldn't start the session. Try it in the Halven Moor app."},
        {SessionError::filterUnavailable(),
         "Browser blocking isn't running. Reopen Halven Moor, then try again."},
        {SessionError::decodingFailed(), "Couldn't start the session. Try it in the Halven Moor app."},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.text);
        sessionError_ = refused.error;
        EXPECT_EQ(call("start_session", R"({"block":"Work","minutes":30})"), (Reply{false, refused.text}));
    }

    // A running session is refused before anything else is looked at.
    state_.activeSession = Session{};
    started_.clear();
    EXPECT_EQ(call("start_session", R"({"block":"Work","minutes":5000,"tier":"locked"})"),
              Reply::refused(ControlRefusal::sessionRunning()));
    EXPECT_TRUE(started_.empty());
}

} // namespace
} // namespace halvenmoor
