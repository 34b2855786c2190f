#include "Halvenmoor/sessions/HomeView.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

struct HomeScene {
    DaemonState state;
    std::vector<Block> blocks;
    bool unprotected = false;
    std::optional<QString> warning;

    HomeServices services() {
        HomeServices s;
        s.state = [this]() -> const DaemonState& { return state; };
        s.blocks = [this] { return blocks; };
        s.block = [this](const Uuid& id) -> std::optional<Block> {
            for (const Block& block : blocks) {
                if (block.id == id) {
                    return block;
                }
            }
            return std::nullopt;
        };
        s.isEnforced = [](const Block& block) { return block.isEnabled; };
        s.isLocked = [](const Block& block) { return block.lock.kind() != BlockLock::Kind::none; };
        s.websitesUnprotected = [this] { return unprotected; };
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
    Session session;
    session.id = Uuid::random();
    session.blockID = Uuid::random(); // its block was deleted since
    session.blockName = "Gone";
    session.tier = Tier::firm;
    session.endsAt = Date::now() + 600;
    scene.state.activeSession = session;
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

} // namespace
} // namespace halvenmoor
