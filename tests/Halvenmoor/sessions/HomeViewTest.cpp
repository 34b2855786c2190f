#include "Halvenmoor/sessions/HomeView.h"

#include <gtest/gtest.h>

#include "Halvenmoor/browser/BrowserStatusLine.h"
#include "HalvenmoorCore/model/LockQuestions.h"
#include "tests/support/Chromium.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

struct HomeScene {
    DaemonState state;
    std::vector<Block> blocks;
    bool unprotected = false;
    std::optional<QString> warning;
    testing::FakeLockQuestions locks;

    HomeServices services() {
        HomeServices s;
        s.state = [this]() -> const DaemonState& { return state; };
        s.blocks = [this]() -> const std::vector<Block>& { return blocks; };
        s.block = [this](const Uuid& id) -> std::optional<Block> {
            for (const Block& block : blocks) {
                if (block.id == id) {
                    return block;
                }
            }
            return std::nullopt;
        };
        locks.blockLocked = [](const Block& block) { return block.lock.kind() != BlockLock::Kind::none; };
        locks.exposed = [this] { return unprotected; };
        s.locks = &locks;
        s.browserWarning = [this] { return warning; };
        s.lockKindName = [](const BlockLock&) { return QStringLiteral("Timer lock"); };
        return s;
    }
};

Block block(const char* name, bool on) {
    Block b;
    b.id = Uuid::random();
    b.name = name;
    b.icon = "block-study";
    b.isEnabled = on;
    b.websites.push_back(WebsiteRule{"example.com", false});
    return b;
}

// A firm session of the block with that id and name, ten minutes from its end.
Session firmSession(const Uuid& blockID, const std::string& blockName) {
    Session session;
    session.id = Uuid::random();
    session.blockID = blockID;
    session.blockName = blockName;
    session.tier = Tier::firm;
    session.endsAt = Date::now() + 600;
    return session;
}

TEST(HomeView, IdleWithNothingOn) {
    HomeScene scene;
    scene.blocks = {block("Off", false)};
    HomeView view(scene.services(), nullptr, nullptr);
    EXPECT_TRUE(view.active().empty());
    EXPECT_EQ(view.statusWord(), QStringLiteral("IDLE"));
    EXPECT_EQ(view.statusLine(), QStringLiteral("No blocks running"));
    EXPECT_FALSE(view.shieldActive());
}

TEST(HomeView, ListsTheSessionFirstThenEveryEnforcedBlockWithItsDetail) {
    HomeScene scene;
    Block focus = block("Focus", true);
    Block safe = block("SafeSearch", true);
    safe.websites.clear();
    safe.safeSearch = true;
    safe.lock = BlockLock::timer(Date::now() + 600);
    scene.blocks = {focus, block("Off", false), safe};
    // Its block was deleted since.
    scene.state.activeSession = firmSession(Uuid::random(), "Gone");
    HomeView view(scene.services(), nullptr, nullptr);
    const auto lines = view.active();
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0].name, QStringLiteral("Gone"));
    EXPECT_EQ(lines[0].icon, QStringLiteral("lock"));
    EXPECT_TRUE(lines[0].locked);
    EXPECT_TRUE(lines[0].detail.endsWith(QStringLiteral(" · Firm")));
    EXPECT_EQ(lines[1].detail, QStringLiteral("Blocked at all times"));
    EXPECT_FALSE(lines[1].locked);
    EXPECT_EQ(lines[2].detail, QStringLiteral("Always on · Timer lock"));
    EXPECT_EQ(view.statusWord(), QStringLiteral("FOCUS ACTIVE"));
    EXPECT_EQ(view.statusLine(), QStringLiteral("3 blocks running"));
    EXPECT_TRUE(view.shieldActive());

    scene.unprotected = true;
    scene.warning = QStringLiteral("No browser is connected, so websites aren't blocked.");
    EXPECT_EQ(view.statusWord(), QStringLiteral("NOT PROTECTED"));
    EXPECT_EQ(view.statusLine(), *scene.warning);
    EXPECT_FALSE(view.shieldActive());
    EXPECT_EQ(view.active()[1].detail, QStringLiteral("Not blocking websites"));
}

// A session of a block that is also switched on is one block running, not two.
TEST(HomeView, ListsAndCountsTheSessionsBlockOnce) {
    HomeScene scene;
    Block focus = block("Focus", true);
    Block study = block("Study", true);
    scene.blocks = {focus, study};
    const Session session = firmSession(focus.id, focus.name);
    scene.state.activeSession = session;
    HomeView view(scene.services(), nullptr, nullptr);
    const auto lines = view.active();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].id, session.id);
    EXPECT_EQ(lines[0].icon, QStringLiteral("block-study"));
    EXPECT_EQ(lines[1].id, study.id);
    EXPECT_EQ(view.statusLine(), QStringLiteral("2 blocks running"));

    // Its session ended: the block is listed as a block again.
    scene.state.activeSession.reset();
    ASSERT_EQ(view.active().size(), 2U);
    EXPECT_EQ(view.active()[0].id, focus.id);
}

// Home as the app wires it: whether websites go unblocked and the status
// line, both from what the browser blocker holds.
TEST(HomeView, TellsWhatALockDoesToBrowsers) {
    using Access = BrowserBlocker::Access;
    const Browser& chromium = testing::chromium;
    struct Case {
        const char* what;
        BrowserStatusInputs browsers;
        QString word;
        QString line;
        QString detail;
        bool shield;
    };
    const BrowserStatusInputs closedByTheCountdown{.checked = true,
                                                   .hasSiteRules = true,
                                                   .closesUnconnected = true,
                                                   .blockPageUp = true,
                                                   .installed = {chromium},
                                                   .access = {{chromium.id, Access::denied}}};
    BrowserStatusInputs normalWindowsOnly = closedByTheCountdown;
    normalWindowsOnly.anyConnected = true;
    normalWindowsOnly.running = {chromium.id};
    normalWindowsOnly.limits = {{chromium, BrowserBlocker::Limit::privateWindows}};
    BrowserStatusInputs unlocked = closedByTheCountdown;
    unlocked.closesUnconnected = false;
    const std::vector<Case> cases{
        {"a lock runs and the countdown closed the only browser", closedByTheCountdown,
         QStringLiteral("FOCUS ACTIVE"),
         QStringLiteral("No browser is connected, so Halven Moor closes any browser that opens while "
                        "websites are locked."),
         QStringLiteral("Blocked at all times · Timer lock"), true},
        {"a lock runs and the browser reads its normal windows only", normalWindowsOnly,
         QStringLiteral("FOCUS ACTIVE"),
         QStringLiteral("Chromium is connected, but not in private windows, so Halven Moor closes it while "
                        "websites are locked."),
         QStringLiteral("Blocked at all times · Timer lock"), true},
        {"nothing locked and no browser connected", unlocked, QStringLiteral("NOT PROTECTED"),
         QStringLiteral("No browser is connected, so websites aren't blocked."),
         QStringLiteral("Not blocking websites · Timer lock"), false},
    };
    for (const Case& c : cases) {
        HomeScene scene;
        Block focus = block("Focus", true);
        focus.lock = BlockLock::timer(Date::now() + 7200);
        scene.blocks = {focus};
        const LockQuestions locks(LockQuestions::Sources{.browsers = [&c] {
            return LockQuestions::Browsers{.checked = c.browsers.checked,
                                           .hasSiteRules = c.browsers.hasSiteRules,
                                           .anyConnected = c.browsers.anyConnected,
                                           .closesUnconnected = c.browsers.closesUnconnected};
        }});
        scene.unprotected = locks.websitesExposed();
        scene.warning = browserStatusLine(c.browsers);
        HomeView view(scene.services(), nullptr, nullptr);
        EXPECT_EQ(view.statusWord(), c.word) << c.what;
        EXPECT_EQ(view.statusLine(), c.line) << c.what;
        EXPECT_EQ(view.active().at(0).detail, c.detail) << c.what;
        EXPECT_EQ(view.shieldActive(), c.shield) << c.what;
    }
}

} // namespace
} // namespace halvenmoor
