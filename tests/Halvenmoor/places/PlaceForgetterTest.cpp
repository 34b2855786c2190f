#include "Halvenmoor/places/PlaceForgetter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/model/SettingsLock.h"
#include "tests/Halvenmoor/places/FakeLocation.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/MemorySecrets.h"
#include "tests/support/FakeClock.h"

namespace halvenmoor {
namespace {

// A real places store with Home and Work, the lock questions over blocks and
// a settings lock the test sets, and a block save that can be made to fail.
class PlaceForgetterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlacesStore::Services services;
        services.secrets = &secrets_;
        services.location = std::make_unique<testing::FakeLocation>(location_);
        places_ = std::make_unique<PlacesStore>(folder_.path().toStdString(), std::move(services));
        home = add(QStringLiteral("Home"));
        work = add(QStringLiteral("Work"));
        presence.inside = std::set<Uuid>{}; // at neither place
    }

    Uuid add(const QString& name) {
        std::optional<std::optional<Uuid>> added;
        places_->add(name, 52.5, 13.4, 200, [&](std::optional<Uuid> id) { added = id; });
        EXPECT_TRUE(testing::waitUntil([&] { return added.has_value(); }));
        return added->value_or(Uuid::random());
    }

    PlaceForgetter forgetter() {
        return PlaceForgetter(PlaceForgetter::Services{
            .locks = &locks_,
            .places = places_.get(),
            .saveBlock =
                [this](const Block& block) {
                    // A lock never loses a place the store no longer has.
                    placesAtSave.push_back(places_->places().size());
                    if (!saveWorks) {
                        return false;
                    }
                    saved.push_back(block);
                    return true;
                },
            .setSettingsLock = [this](const BlockLock& lock) { newSettingsLock = lock; },
            .setSettingsOpenUntil = [this](Date until) { newOpenUntil = until; },
        });
    }

    std::vector<Uuid> placeIDs() const {
        std::vector<Uuid> ids;
        for (const Place& place : places_->places()) {
            ids.push_back(place.id);
        }
        return ids;
    }

    static Block blockLockedBy(BlockLock lock, bool enabled) {
        Block block;
        block.id = Uuid::random();
        block.name = "Focus";
        block.websites = {WebsiteRule{"example.com", false}};
        block.isEnabled = enabled;
        block.lock = std::move(lock);
        return block;
    }

    Uuid home;
    Uuid work;
    std::vector<Block> blocks;
    SettingsLock settingsLock;
    std::optional<Date> openUntil;
    PlacePresence presence;
    bool saveWorks = true;
    std::vector<Block> saved;
    std::vector<std::size_t> placesAtSave;
    std::optional<BlockLock> newSettingsLock;
    std::optional<Date> newOpenUntil;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();

  private:
    QTemporaryDir folder_;
    testing::MemorySecrets secrets_;
    std::shared_ptr<testing::FakeLocation::Record> location_ =
        std::make_shared<testing::FakeLocation::Record>();
    std::unique_ptr<PlacesStore> places_;
    LockQuestions locks_{LockQuestions::Sources{
        .blocks = [this]() -> const std::vector<Block>& { return blocks; },
        .settingsLock = [this]() -> const SettingsLock& { return settingsLock; },
        .settingsOpenUntil = [this] { return openUntil; },
        .presence = [this]() -> const PlacePresence& { return presence; },
        .state = []() -> const DaemonState& { return DaemonState::empty(); },
        .monitorNow = [this] { return clock->now(); },
        .bootID = [] { return std::optional<std::string>("boot"); },
        .browsers = [] { return LockQuestions::Browsers{}; },
        .clock = clock,
    }};
};

TEST_F(PlaceForgetterTest, APlaceNoLockNamesGoesAndNothingElseChanges) {
    blocks = {blockLockedBy(BlockLock::location(PlaceMode::only, {home}), false)};
    settingsLock = SettingsLock{BlockLock::location(PlaceMode::only, {home}), false};
    EXPECT_TRUE(forgetter().forget(work));
    EXPECT_EQ(placeIDs(), std::vector<Uuid>{home});
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(newSettingsLock);
    EXPECT_FALSE(newOpenUntil);
}

// Each lock naming the place loses it while the place still exists; a block
// left with no place loses its lock and is switched off.
TEST_F(PlaceForgetterTest, EveryLockNamingThePlaceLosesItBeforeThePlaceGoes) {
    const Block both = blockLockedBy(BlockLock::location(PlaceMode::except, {home, work}), false);
    const Block homeOnly = blockLockedBy(BlockLock::location(PlaceMode::only, {home}), false);
    blocks = {both, homeOnly};
    settingsLock = SettingsLock{BlockLock::location(PlaceMode::only, {home, work}), true};

    EXPECT_TRUE(forgetter().forget(home));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].id, both.id);
    EXPECT_EQ(saved[0].lock, BlockLock::location(PlaceMode::except, {work}));
    EXPECT_EQ(saved[1].id, homeOnly.id);
    EXPECT_EQ(saved[1].lock, BlockLock::none());
    EXPECT_FALSE(saved[1].isEnabled);
    EXPECT_EQ(placesAtSave, (std::vector<std::size_t>{2, 2}));
    EXPECT_EQ(newSettingsLock, BlockLock::location(PlaceMode::only, {work}));
    EXPECT_FALSE(newOpenUntil) << "the settings weren't open";
    EXPECT_EQ(placeIDs(), std::vector<Uuid>{work});
}

// Settings opened by their lock stay open after it loses the place: the
// window starts again on the lock time.
TEST_F(PlaceForgetterTest, OpenSettingsStayOpenWhenTheirLockLosesThePlace) {
    settingsLock = SettingsLock{BlockLock::location(PlaceMode::except, {home}), true};
    openUntil = clock->now() + 120;
    EXPECT_TRUE(forgetter().forget(home));
    EXPECT_EQ(newSettingsLock, BlockLock::none());
    EXPECT_EQ(newOpenUntil, clock->now() + SettingsLock::openTime);
    EXPECT_EQ(placeIDs(), std::vector<Uuid>{work});
}

// Nothing is forgotten, and no lock is touched, while a lock in force holds
// the place, and the place stays when a block naming it can't be saved.
TEST_F(PlaceForgetterTest, APlaceStaysWhileALockHoldsItOrABlockCantBeSaved) {
    struct Case {
        const char* name;
        bool blockOn;
        bool inside;
        bool saveWorks;
        std::size_t saveAttempts;
    };
    for (const Case& test : {Case{"a block locked here holds it", true, true, true, 0},
                             Case{"the save is refused", false, false, false, 1}}) {
        SCOPED_TRACE(test.name);
        blocks = {blockLockedBy(BlockLock::location(PlaceMode::only, {home}), test.blockOn)};
        presence.inside = test.inside ? std::set<Uuid>{home} : std::set<Uuid>{};
        saveWorks = test.saveWorks;
        placesAtSave.clear();
        EXPECT_FALSE(forgetter().forget(home));
        EXPECT_EQ(placesAtSave.size(), test.saveAttempts);
        EXPECT_TRUE(saved.empty());
        EXPECT_FALSE(newSettingsLock);
        EXPECT_EQ(placeIDs(), (std::vector<Uuid>{home, work}));
    }
}

} // namespace
} // namespace halvenmoor
