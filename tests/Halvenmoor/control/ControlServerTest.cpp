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
#include "HalvenmoorCore/stores/BlocksFile.h"
#include "HalvenmoorCore/stores/BlocksStore.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Text.h"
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
        services.blocks = [this]() -> const std::vector<Block>& { return store_->blocks(); };
        services.block = [this](const Uuid& id) { return store_->block(id); };
        services.save = [this](const Block& block, bool allowLocked, bool allowSiteLock) {
            return store_->save(block, allowLocked, allowSiteLock);
        };
        services.overflow = [this](const Block& block) { return store_->overflow(block); };
        services.held = [this] { return store_->held(); };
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

    // The store again, as a restart or the agent taking over reads it.
    void reopenStore() {
        store_ = std::make_unique<BlocksStore>(folder_.path() / "data", BlocksStore::Services{});
    }
    // A store without the blocks of a first start.
    void emptyStore() {
        std::ofstream(folder_.path() / "data" / "blocks.json") << "[]";
        reopenStore();
    }

    // Sends one call over the socket, the main thread serving it meanwhile.
    std::optional<Reply> send(const std::string& tool, const std::string& arguments) {
        auto asked = std::async(std::launch::async, [this, tool, request = *JSONValue::parse(arguments)] {
            return ControlChannel::send({tool, request}, socketPath(), 120);
        });
        if (!waitUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                       std::chrono::minutes(2))) {
            ADD_FAILURE() << tool << " got no answer in time";
            return std::nullopt;
        }
        try {
            return asked.get();
        } catch (const std::exception& error) {
            ADD_FAILURE() << tool << ": " << error.what();
            return std::nullopt;
        }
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

// "sites": [...] of `count` hosts, numbered from `from`.
std::string hostList(std::size_t from, std::size_t count) {
    std::string list = "[";
    for (std::size_t i = from; i < from + count; ++i) {
        list += (i == from ? "\"host-" : ",\"host-") + std::to_string(i) + ".example\"";
    }
    return list + "]";
}

std::string blockReply(const Reply& reply) {
    return reply.text.substr(reply.text.find('\n') + 1);
}

// An import grown through the connector up to the limit: every call is
// answered, the call that would pass the limit is refused whole with the
// room left, and a restart keeps every block and its lock.
TEST_F(ControlServerTest, AnImportGrownToTheLimitKeepsEveryBlockAndLockAcrossARestart) {
    emptyStore();
    constexpr std::size_t chunk = 30'000;
    ASSERT_TRUE(call("create_block", R"({"name":"Other","sites":["other.example"]})").ok);
    auto made = send("create_block", R"({"name":"Import","sites":)" + hostList(0, chunk) +
                                         R"(,"lock":{"kind":"timer","minutes":600}})");
    ASSERT_TRUE(made && made->ok) << (made ? made->text.substr(0, 300) : "");
    const Block import = server_->findBlock("Import");
    std::size_t sites = chunk;
    // Grown a call at a time until the next call would pass the limit.
    while (sites + chunk <= BlocksLimits::maxSites - 1) {
        const auto added =
            send("add_to_block", R"({"block":"Import","sites":)" + hostList(sites, chunk) + "}");
        ASSERT_TRUE(added && added->ok) << sites;
        sites += chunk;
    }
    const std::size_t room = BlocksLimits::maxSites - 1 - sites; // "Other" holds one
    const auto over = send("add_to_block", R"({"block":"Import","sites":)" + hostList(sites, room + 1) + "}");
    ASSERT_TRUE(over);
    EXPECT_FALSE(over->ok);
    EXPECT_EQ(over->text,
              "That would pass the limit of 400,000 sites in all blocks together; there's room for " +
                  groupedNumber(room) + " more. Nothing was changed.");
    const auto exact = send("add_to_block", R"({"block":"Import","sites":)" + hostList(sites, room) + "}");
    ASSERT_TRUE(exact && exact->ok);
    const auto full = send("add_to_block", R"({"block":"Import","sites":["one-more.example"]})");
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->ok);
    EXPECT_NE(full->text.find("there's room for 0 more"), std::string::npos) << full->text;

    // An entry far longer than any site is refused with its reason, quoted
    // short.
    const auto longEntry =
        send("add_to_block", R"({"block":"Import","sites":["url:)" + std::string(300'000, 'x') + R"("]})");
    ASSERT_TRUE(longEntry);
    EXPECT_FALSE(longEntry->ok);
    EXPECT_NE(longEntry->text.find("is too long: an entry like it can have at most 4,000 characters."),
              std::string::npos);
    EXPECT_LT(longEntry->text.size(), 2000u);

    // The agent taking over, or the next start, reads every block back.
    server_.reset();
    reopenStore();
    EXPECT_FALSE(store_->held());
    EXPECT_FALSE(store_->damagedFileKept());
    ASSERT_EQ(store_->blocks().size(), 2u);
    const Block reread = *store_->block(import.id);
    EXPECT_EQ(reread.websites.size(), BlocksLimits::maxSites - 1);
    EXPECT_EQ(reread.lock, import.lock);
    EXPECT_TRUE(reread.isEnabled);
}

// Each limit just under and just over, through the connector; a restart
// after each keeps every block and lock.
TEST_F(ControlServerTest, EachLimitJustUnderAndJustOverThroughTheConnector) {
    emptyStore();
    const std::string host253 = std::string(239, 'h') + "." + std::string(8, 'a') + ".test";
    const std::string url4000 = "url:" + std::string(3996, 'u');
    ASSERT_EQ(host253.size(), 253u);
    const auto quotedList = [](const std::vector<std::string>& entries) {
        std::string list = "[";
        for (const auto& entry : entries) {
            list += (list.size() > 1 ? ",\"" : "\"") + entry + "\"";
        }
        return list + "]";
    };
    const std::vector<std::pair<std::string, bool>> lengths{
        {host253, true},
        {"h" + host253, false},
        {url4000, true},
        {url4000 + "u", false},
    };
    ASSERT_TRUE(call("create_block", R"({"name":"Work","sites":["example.com"],)"
                                     R"("lock":{"kind":"timer","minutes":600}})")
                    .ok);
    const Block work = server_->findBlock("Work");
    for (const auto& [entry, fits] : lengths) {
        SCOPED_TRACE(entry.size());
        const Reply reply = call("add_to_block", R"({"block":"Work","sites":)" + quotedList({entry}) + "}");
        EXPECT_EQ(reply.ok, fits) << reply.text.substr(0, 300);
        if (!fits) {
            EXPECT_NE(reply.text.find("is too long: an entry like it can have at most"), std::string::npos);
        }
    }
    reopenStore();
    EXPECT_EQ(store_->block(work.id)->websites.size(), 3u);
    EXPECT_EQ(store_->block(work.id)->lock, work.lock);

    // The file's size: entries of 4,000 characters fill it first.
    Block big = *store_->block(work.id);
    Block probe = big;
    probe.websites.push_back({"url:probe", false});
    // What an entry adds besides its characters.
    const std::size_t fixed = BlocksFile::footprint(probe).bytes - BlocksFile::footprint(big).bytes - 9;
    const auto room = [&] {
        std::vector<Block> blocks = store_->blocks();
        std::replace_if(
            blocks.begin(), blocks.end(), [&](const Block& b) { return b.id == big.id; }, big);
        return BlocksLimits::maxBytes - BlocksFile::footprint(blocks).bytes;
    };
    std::size_t left = room();
    for (std::size_t i = 0; left > 3 * (4000 + fixed); ++i, left -= 4000 + fixed) {
        std::string entry = "url:" + std::to_string(i) + "-";
        entry.resize(4000, 'f');
        big.websites.push_back({entry, false});
    }
    // Down to the room of one entry of 2,000 characters.
    big.websites.push_back({"url:rest-" + std::string(room() - 2 * fixed - 2000 - 9, 'r'), false});
    ASSERT_EQ(room(), 2000 + fixed);
    ASSERT_TRUE(store_->save(big, true, true));
    const std::string filler = "url:filler-" + std::string(2000 - 11, 'z');
    const Reply over = call("add_to_block", R"({"block":"Work","sites":)" + quotedList({filler + "z"}) + "}");
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.text, "That would pass the limit of 48 MB for all blocks together; " +
                             BlocksLimits::sizeText(2000 + fixed) + " is left. Nothing was changed.");
    const Reply exact = call("add_to_block", R"({"block":"Work","sites":)" + quotedList({filler}) + "}");
    EXPECT_TRUE(exact.ok) << exact.text.substr(0, 300);
    EXPECT_EQ(std::filesystem::file_size(folder_.path() / "data" / "blocks.json"), BlocksLimits::maxBytes);
    const std::vector<Block> saved = store_->blocks();
    reopenStore();
    EXPECT_FALSE(store_->held());
    EXPECT_TRUE(store_->blocks() == saved);
}

// Replies list long lists by their first entries and counts; every reply
// fits the line the connector reads, and a small block's reply is as it was.
TEST_F(ControlServerTest, LongListsInRepliesAreSummedUpAndEveryReplyArrives) {
    emptyStore();
    const auto made = send("create_block", R"({"name":"Big","sites":)" + hostList(0, 20'000) + "}");
    ASSERT_TRUE(made && made->ok);
    EXPECT_LT(made->line().size(), ControlChannel::maxMessage);
    const auto report = JSONValue::parse(blockReply(*made));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->find("added")->asArray()->size(), ControlReport::shownEntries);
    EXPECT_EQ(*report->find("added_total"), JSONValue(std::int64_t{20'000}));
    EXPECT_EQ(*report->find("note"), JSONValue(ControlReport::notShownNote()));
    const JSONValue& block = *report->find("block");
    EXPECT_EQ(block.find("sites")->asArray()->front(), JSONValue("host-0.example"));
    EXPECT_EQ(*block.find("sites_total"), JSONValue(std::int64_t{20'000}));

    const auto added = send("add_to_block", R"({"block":"Big","sites":)" + hostList(20'000, 40'000) + "}");
    ASSERT_TRUE(added && added->ok);
    EXPECT_EQ(*JSONValue::parse(blockReply(*added))->find("added_total"), JSONValue(std::int64_t{40'000}));

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(send("create_block", R"({"name":"More )" + std::to_string(i) + R"(","sites":)" +
                                             hostList(100'000 + i * 20'000, 20'000) + "}"));
    }
    const auto listed = send("list_blocks", "{}");
    ASSERT_TRUE(listed && listed->ok);
    const auto blocks = JSONValue::parse(listed->text);
    ASSERT_TRUE(blocks && blocks->asArray());
    EXPECT_EQ(blocks->asArray()->size(), 4u);
    EXPECT_EQ(*blocks->asArray()->front().find("sites_total"), JSONValue(std::int64_t{60'000}));

    // A small block's reply keeps its lists whole, with nothing added.
    const Reply small = call("create_block", R"({"name":"Small","sites":["example.com","example.org"]})");
    const auto smallReport = JSONValue::parse(blockReply(small));
    ASSERT_TRUE(smallReport);
    EXPECT_EQ(*smallReport->find("added"), JSONValue(JSONValue::Array{"example.com", "example.org"}));
    EXPECT_FALSE(smallReport->find("added_total"));
    EXPECT_FALSE(smallReport->find("note"));
    EXPECT_FALSE(smallReport->find("block")->find("sites_total"));
}

TEST_F(ControlServerTest, ListBlocksCountsTheBlocksItHasNoRoomFor) {
    emptyStore();
    for (int i = 0; i < 60; ++i) {
        Block block;
        block.id = Uuid::random();
        block.name = "Block " + std::to_string(i) + " " + std::string(3000, 'n');
        for (int site = 0; site < 100; ++site) {
            block.websites.push_back({"url:" + std::to_string(site) + std::string(150, 'q'), false});
        }
        ASSERT_TRUE(store_->save(block, true, true));
    }
    const auto listed = send("list_blocks", "{}");
    ASSERT_TRUE(listed && listed->ok);
    EXPECT_LT(listed->line().size(), ControlChannel::maxMessage);
    const auto blocks = JSONValue::parse(listed->text);
    ASSERT_TRUE(blocks && blocks->asArray());
    const JSONValue& last = blocks->asArray()->back();
    ASSERT_TRUE(last.find("blocks_not_shown")) << listed->text.size();
    const std::int64_t notShown = *last.find("blocks_not_shown")->asInt();
    EXPECT_EQ(static_cast<std::int64_t>(blocks->asArray()->size()) - 1 + notShown,
              static_cast<std::int64_t>(store_->blocks().size()));
}

// Whatever a reply holds, the client hears an answer that says what
// happened rather than that the app didn't answer.
TEST_F(ControlServerTest, AReplyTooLongForItsLineStillArrives) {
    EXPECT_EQ(ControlServer::fitted(Reply{true, "short"}), (Reply{true, "short"}));
    const Reply done = ControlServer::fitted(Reply{true, std::string(ControlChannel::maxMessage, 'x')});
    EXPECT_TRUE(done.ok);
    EXPECT_TRUE(done.text.starts_with("Done, but the answer was too long to send.")) << done.text;
    const Reply refused = ControlServer::fitted(Reply{false, std::string(ControlChannel::maxMessage, '"')});
    EXPECT_FALSE(refused.ok);
    EXPECT_LT(refused.line().size(), 1000u);
}

TEST_F(ControlServerTest, AHeldBlocksFileTakesNoChangeFromChat) {
    ASSERT_TRUE(call("create_block", R"({"name":"Work","sites":["example.com"]})").ok);
    server_.reset();
    std::string text = blocksFile();
    text.resize(text.size() - 10);
    { std::ofstream(folder_.path() / "data" / "blocks.json") << text; }
    reopenStore();
    ASSERT_TRUE(store_->held());
    server_ = std::make_unique<ControlServer>(services(), socketPath());
    const Reply reply = call("create_block", R"({"name":"New","sites":["example.org"]})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, ControlRefusal::blocksHeld().message());
    EXPECT_EQ(blocksFile(), text);
}

} // namespace
} // namespace halvenmoor
