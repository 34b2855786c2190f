#include "Halvenmoor/opens/TimedOpens.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/FakeClock.h"

namespace halvenmoor {
namespace {

// Timed opens over a real passes file, blocks the test sets and a fake
// clock; the offers and announcements it makes are recorded.
class TimedOpensTest : public ::testing::Test {
  protected:
    TimedOpensTest() {
        games.id = Uuid::random();
        games.name = "Games";
        games.isEnabled = true;
        games.apps = {AppRule{"org.example.Game", "Game", std::nullopt}};
        games.openLimit = OpenLimit{2, 5};
        plain.id = Uuid::random();
        plain.name = "Plain";
        plain.isEnabled = true;
        plain.websites = {WebsiteRule{"example.com", false}};
        blocks = {games, plain};
    }

    TimedOpens& opens() {
        if (!opens_) {
            opens_ = std::make_unique<TimedOpens>(TimedOpens::Services{
                .passes = &passes_,
                .blocks = [this]() -> const std::vector<Block>& { return blocks; },
                .presence = [this]() -> const PlacePresence& { return presence_; },
                .sessionRuns = [this] { return sessionRuns; },
                .clock = clock,
                .offer = [this](OpenOffer offer) { offers.push_back(std::move(offer)); },
                .announceEnding = [this](const QString& title,
                                         const QString&) { announced.push_back(title); },
            });
        }
        return *opens_;
    }
    std::optional<OpenState> state(const Block& block) { return opens().state(block, clock->now()); }
    static DaemonState closedApp(const std::string& bundleID, Date at) {
        DaemonState state;
        state.recentBlocked = {BlockedEvent{BlockedEvent::Kind::app, bundleID, at, std::nullopt}};
        return state;
    }

    Block games;
    Block plain;
    std::vector<Block> blocks;
    bool sessionRuns = false;
    std::vector<OpenOffer> offers;
    std::vector<QString> announced;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();

  private:
    QTemporaryDir folder_;
    PlacePresence presence_;
    ObservableOpenPasses passes_{folder_.path().toStdString(),
                                 OpenPasses::Services{.now = [this] { return clock->now(); }}};
    std::unique_ptr<TimedOpens> opens_;
};

// A pass starts only for a known block with an open left and none running,
// and never during a session.
TEST_F(TimedOpensTest, APassStartsOnlyWhenAnOpenIsAvailable) {
    EXPECT_FALSE(opens().open(Uuid::random())) << "no such block";
    EXPECT_FALSE(opens().open(plain.id)) << "no allowance";
    sessionRuns = true;
    EXPECT_FALSE(opens().open(games.id)) << "a session runs";
    EXPECT_FALSE(opens().passRuns());

    sessionRuns = false;
    EXPECT_EQ(state(games), (OpenState{OpenState::Available{2, 2, 5}}));
    ASSERT_TRUE(opens().open(games.id));
    EXPECT_TRUE(opens().passRuns());
    EXPECT_EQ(opens().firstPass(clock->now())->until, clock->now() + 300);
    EXPECT_FALSE(opens().open(games.id)) << "one runs already";

    opens().close(games.id);
    EXPECT_FALSE(opens().passRuns());
    EXPECT_EQ(state(games), (OpenState{OpenState::Available{1, 2, 5}}));
}

// The block page's count: the enabled block of that name with an allowance,
// and nothing during a session.
TEST_F(TimedOpensTest, TheOpensLeftAreCountedOutsideSessionsOnly) {
    EXPECT_EQ(opens().opensLeft("Games"), 2);
    ASSERT_TRUE(opens().open(games.id));
    EXPECT_EQ(opens().opensLeft("Games"), 1);
    EXPECT_EQ(opens().opensLeft("Plain"), std::nullopt);
    EXPECT_EQ(opens().opensLeft("No such block"), std::nullopt);
    sessionRuns = true;
    EXPECT_EQ(opens().opensLeft("Games"), std::nullopt);
    sessionRuns = false;
    blocks[0].isEnabled = false;
    EXPECT_EQ(opens().opensLeft("Games"), std::nullopt);
}

// A blocked page or a closed app of a block with opens left is offered an
// open; an app closed before the opens began, or offered already, is not.
TEST_F(TimedOpensTest, ABlockedPageOrANewlyClosedAppIsOfferedAnOpen) {
    const Date start = clock->now();
    opens().pageBlocked("Plain");
    opens().pageBlocked("No such block");
    EXPECT_TRUE(offers.empty());
    opens().pageBlocked("Games");
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0],
              (OpenOffer{.blockID = games.id, .what = "Games", .minutes = 5, .left = 2, .total = 2}));

    opens().offerForClosedApp(closedApp("org.example.Game", start));
    EXPECT_EQ(offers.size(), 1u) << "closed before the opens began";
    clock->advance(10);
    const DaemonState later = closedApp("org.example.Game", clock->now());
    opens().offerForClosedApp(later);
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[1].what, "Game");
    EXPECT_EQ(opens().offeredUpTo(), clock->now());
    opens().offerForClosedApp(later);
    EXPECT_EQ(offers.size(), 2u) << "offered once";
}

// A pass with a minute left is told while its block still applies.
TEST_F(TimedOpensTest, AnEndingPassIsToldWhileItsBlockApplies) {
    opens().passEnding(Uuid::random());
    EXPECT_TRUE(announced.empty());
    opens().passEnding(games.id);
    EXPECT_EQ(announced, std::vector<QString>{QStringLiteral("Games closes in 1 minute")});
    blocks[0].isEnabled = false;
    opens().passEnding(games.id);
    EXPECT_EQ(announced.size(), 1u);
}

// The usage of a block that is gone is forgotten with its running pass.
TEST_F(TimedOpensTest, TheUsageOfBlocksThatAreGoneIsForgotten) {
    ASSERT_TRUE(opens().open(games.id));
    opens().keepOnly({games, plain});
    EXPECT_TRUE(opens().passRuns());
    opens().keepOnly({plain});
    EXPECT_FALSE(opens().passRuns());
    EXPECT_FALSE(opens().firstPass(clock->now()));
}

} // namespace
} // namespace halvenmoor
