#include "HalvenmoorCore/stores/OpenPasses.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/stores/OpenDecisions.h"
#include "tests/support/Berlin.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::berlin;
using testing::fileContents;
using testing::fileMode;
using testing::TempFolder;

// Monday 15 June 2026, 10:00 in Berlin.
const Date morning = Date::fromUnix(1781510400);

Block limited(std::int64_t opens, std::int64_t minutes, std::string name = "Study") {
    Block block;
    block.id = Uuid::random();
    block.name = std::move(name);
    block.isEnabled = true;
    block.openLimit = OpenLimit{opens, minutes};
    return block;
}

class OpenPassesTest : public ::testing::Test {
  protected:
    std::unique_ptr<OpenPasses> open() {
        auto passes = std::make_unique<OpenPasses>(folder.path(),
                                                   OpenPasses::Services{.now = [this] { return now; },
                                                                        .calendar = [] { return berlin(); },
                                                                        .pause = [](double) {}});
        passes->onEnding = [this](const Uuid& id) { endings.push_back(id); };
        passes->onChange = [this] { ++changes; };
        return passes;
    }
    std::filesystem::path file() const { return folder / "opens.json"; }

    TempFolder folder;
    Date now = morning;
    std::vector<Uuid> endings;
    int changes = 0;
};

TEST_F(OpenPassesTest, APassGrantsCountsDownWarnsOnceAndExpiresAtItsEnd) {
    auto passes = open();
    const Block block = limited(3, 5);
    ASSERT_TRUE(passes->grant(block, now));
    EXPECT_TRUE(passes->awake());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(passes->remaining(block, now), 2);
    EXPECT_FALSE(passes->grant(block, now + 10)); // one pass at a time
    EXPECT_EQ(passes->passEnd(block, now + 10), now + 300);
    EXPECT_EQ(fileMode(file()), 0600u);

    passes->tick(now + 239.5); // 60.5 s left: not yet
    EXPECT_TRUE(endings.empty());
    passes->tick(now + 240); // 60.0 s left
    passes->tick(now + 250);
    EXPECT_EQ(endings, std::vector<Uuid>{block.id});

    passes->tick(now + 300); // the end itself is over
    EXPECT_FALSE(passes->isOpen(block.id, now + 300));
    EXPECT_FALSE(passes->awake());
    EXPECT_EQ(passes->ended().at(block.id), now + 300);
    EXPECT_EQ(changes, 2);
    // Written without the pass, the open still counted.
    const auto stored = OpenPasses::read(fileContents(file()));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->at(block.id).passUntil);
    EXPECT_EQ(stored->at(block.id).used, 1);

    // A second pass the same day is announced again.
    ASSERT_TRUE(passes->grant(block, now + 400));
    passes->tick(now + 650);
    EXPECT_EQ(endings.size(), 2u);
}

TEST_F(OpenPassesTest, PassesOfTwoMinutesOrLessAreNeverWarnedOf) {
    auto passes = open();
    for (const std::int64_t minutes : {0, 1, 2}) {
        const Block block = limited(1, minutes);
        ASSERT_TRUE(passes->grant(block, now));
        for (int second = 0; second <= 130; second += 5) {
            passes->tick(now + second);
        }
    }
    EXPECT_TRUE(endings.empty());
}

TEST_F(OpenPassesTest, ClosingEndsThePassKeepsTheCountAndAnIdleCloseDoesNothing) {
    auto passes = open();
    const Block block = limited(0, 0); // one open a day of one minute
    ASSERT_TRUE(passes->grant(block, now));
    passes->close(block.id);
    EXPECT_FALSE(passes->isOpen(block.id, now));
    EXPECT_EQ(passes->remaining(block, now), 0);
    EXPECT_EQ(changes, 2);
    const std::string before = fileContents(file());
    passes->close(block.id);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(fileContents(file()), before);
    // The next local day gives the allowance again.
    EXPECT_EQ(passes->remaining(block, now + 14 * 3600), 1);
    EXPECT_EQ(passes->remaining(limited(25, 1), now), 20);
}

TEST_F(OpenPassesTest, LoadingDropsFarPassesSkipsBadKeysAndStartsEmptyOnADamagedFile) {
    const Uuid kept = Uuid::random();
    folder.write("opens.json",
                 "{\"" + kept.text() + "\":{\"day\":" + std::to_string(morning.sinceReference - 36000) +
                     ",\"used\":2,\"passUntil\":" + std::to_string(morning.sinceReference + 7200) +
                     "},\"not-a-uuid\":{\"day\":0,\"used\":1}}");
    const std::string before = fileContents(file());
    auto passes = open();
    ASSERT_EQ(passes->usage().size(), 1u);
    EXPECT_EQ(passes->usage().at(kept).used, 2);
    EXPECT_FALSE(passes->usage().at(kept).passUntil);
    EXPECT_EQ(fileContents(file()), before); // rewritten only at the next change

    // A member lacking "used": nothing is kept, the file is left in place.
    folder.write("opens.json", "{\"" + kept.text() + "\":{\"day\":0}}");
    auto damaged = open();
    EXPECT_TRUE(damaged->usage().empty());
    EXPECT_TRUE(std::filesystem::exists(file()));
    const Block block = limited(2, 5);
    ASSERT_TRUE(damaged->grant(block, now));
    EXPECT_EQ(OpenPasses::read(fileContents(file()))->size(), 1u);
}

// A write killed before its rename leaves its temporary file; the next start
// removes it, and nothing of anyone else's.
TEST_F(OpenPassesTest, OpeningRemovesTemporariesOfAKilledWrite) {
    folder.write("opens.json", "{}");
    folder.write("opens.json.tmp-" + Uuid::random().text(), "{\"half");
    folder.write("opens.json.tmp-notes", "kept");
    folder.write("blocks.json.tmp-" + Uuid::random().text(), "kept");
    auto passes = open();
    const auto names = testing::folderNames(folder.path());
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) { return name.starts_with("opens.json.tmp-"); }),
              1);
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(OpenPassesTest, PruningForgetsGoneBlocksAndWritesOnlyWhenSomethingGoes) {
    auto passes = open();
    const Block a = limited(2, 5);
    const Block b = limited(2, 5);
    ASSERT_TRUE(passes->grant(a, now));
    ASSERT_TRUE(passes->grant(b, now));
    std::filesystem::remove(file());
    passes->prune({a.id, b.id});
    EXPECT_FALSE(std::filesystem::exists(file()));
    passes->prune({a.id});
    EXPECT_EQ(OpenPasses::read(fileContents(file()))->count(b.id), 0u);
}

class OpenDecisionsTest : public OpenPassesTest {};

TEST_F(OpenDecisionsTest, TheStateClampsAndARunningPassWinsOverASession) {
    auto passes = open();
    PlacePresence presence;
    std::vector<Block> blocks{limited(0, 0), limited(30, 90)};
    const OpenDecisions idle(blocks, presence, false, *passes);
    EXPECT_EQ(idle.state(blocks[0], now), (OpenState{OpenState::Available{1, 1, 1}}));
    EXPECT_EQ(idle.state(blocks[1], now), (OpenState{OpenState::Available{20, 20, 60}}));

    ASSERT_TRUE(passes->grant(blocks[0], now));
    const OpenDecisions session(blocks, presence, true, *passes);
    EXPECT_EQ(session.state(blocks[0], now), (OpenState{OpenState::Open{now + 60, 60}}));
    EXPECT_EQ(session.state(blocks[1], now), OpenState{OpenState::Paused{}});
    EXPECT_FALSE(session.offer("Study", std::nullopt, now));
    EXPECT_EQ(idle.state(blocks[0], now + 60), OpenState{OpenState::Spent{}});

    Block off = blocks[1];
    off.isEnabled = false;
    EXPECT_FALSE(idle.state(off, now));
    Block away = blocks[1];
    away.lock = BlockLock::location(PlaceMode::only, {Uuid::random()});
    PlacePresence elsewhere;
    elsewhere.known = std::set<Uuid>{};
    const OpenDecisions far(blocks, elsewhere, false, *passes);
    EXPECT_FALSE(far.state(away, now));
}

TEST_F(OpenDecisionsTest, OffersSkipSpentAndJustClosedBlocksAndNameTheApp) {
    auto passes = open();
    Block spent = limited(1, 5, "Social");
    Block available = limited(2, 5, "Focus");
    for (Block* block : {&spent, &available}) {
        block->apps.push_back(
            AppRule{.bundleID = "org.chromium.Chromium", .displayName = "Chromium", .path = std::nullopt});
    }
    const std::vector<Block> blocks{spent, available};
    PlacePresence presence;
    ASSERT_TRUE(passes->grant(spent, now));
    passes->tick(now + 300);
    const OpenDecisions decisions(blocks, presence, false, *passes);
    const auto offer = decisions.offer(std::nullopt, "org.chromium.Chromium", now + 301);
    ASSERT_TRUE(offer);
    EXPECT_EQ(*offer, (OpenOffer{available.id, "Chromium", 5, 2, 2}));

    now = morning + 301;
    ASSERT_TRUE(passes->grant(available, now));
    passes->close(available.id); // closed at the store's clock: now
    EXPECT_FALSE(decisions.offer("Focus", std::nullopt, now + 19.9));
    EXPECT_TRUE(decisions.offer("Focus", std::nullopt, now + 20));
}

TEST_F(OpenDecisionsTest, TheFirstPassIsTheEarliestEndThenListOrder) {
    auto passes = open();
    const std::vector<Block> blocks{limited(2, 10, "A"), limited(2, 5, "B"), limited(2, 5, "C")};
    PlacePresence presence;
    for (const Block& block : blocks) {
        ASSERT_TRUE(passes->grant(block, now));
    }
    const OpenDecisions decisions(blocks, presence, false, *passes);
    const auto first = decisions.firstPass(now + 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "B");
    EXPECT_EQ(first->length, 300);
}

} // namespace
} // namespace halvenmoor
