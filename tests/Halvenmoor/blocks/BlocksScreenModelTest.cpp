#include "Halvenmoor/blocks/BlocksScreenModel.h"

#include <gtest/gtest.h>

#include "tests/Halvenmoor/blocks/StoredBlocksTest.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

// A real store in a temporary folder, and a record of what the screen asked
// the rest of the app to show.
class BlocksScreenModelTest : public testing::StoredBlocksTest {
  protected:
    void SetUp() override {
        services.store = store.get();
        locks.blockLocked = [this](const Block& block) { return locked.contains(block.id); };
        locks.siteLockRefused = [this](const std::optional<Block>&, const Block& to) {
            return !browserConnected && locked.contains(to.id) && to.isEnabled;
        };
        locks.settingsCoverEngaged = [this] { return settingsEngaged; };
        services.locks = &locks;
        services.openEditor = [this](const Block& block, bool isNew) { edited.emplace_back(block, isNew); };
        services.openLockSheet = [this](const Block& block) { lockSheets.push_back(block.id); };
        services.openUnlockSheet = [this](const Block& block) { unlockSheets.push_back(block.id); };
        services.openSettingsUnlock = [this](const Block& block, std::function<void()> closed) {
            settingsSheets.push_back(block.id);
            settingsClosed = std::move(closed);
        };
    }
    const Block& stored(std::size_t index) const { return store->blocks()[index]; }

    BlocksServices services;
    testing::FakeLockQuestions locks;
    std::set<Uuid> locked;
    bool browserConnected = false;
    bool settingsEngaged = false;
    std::vector<std::pair<Block, bool>> edited;
    std::vector<Uuid> lockSheets;
    std::vector<Uuid> unlockSheets;
    std::vector<Uuid> settingsSheets;
    std::function<void()> settingsClosed;
};

TEST_F(BlocksScreenModelTest, SwitchingOnAnEmptyBlockOpensTheEditorInstead) {
    BlocksScreenModel model(services);
    Block empty = BlocksScreenModel::newBlock();
    ASSERT_TRUE(store->save(empty, false, false));
    EXPECT_FALSE(model.setEnabled(empty.id, true));
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].first.id, empty.id);
    EXPECT_FALSE(edited[0].second) << "a stored block is not new";
    EXPECT_FALSE(store->block(empty.id)->isEnabled);

    model.openNew();
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_TRUE(edited[1].second);
    EXPECT_EQ(edited[1].first.name, "New Block");
    EXPECT_EQ(edited[1].first.icon, "block-default");
    EXPECT_EQ(store->blocks().size(), 4u) << "nothing stored until the editor saves";
}

TEST_F(BlocksScreenModelTest, ASiteLockWithoutABrowserIsRefusedAndSaysSo) {
    BlocksScreenModel model(services);
    const Uuid id = stored(0).id;
    locked.insert(id);
    EXPECT_TRUE(model.setEnabled(id, true)) << "the screen must show \"Connect a browser first\"";
    EXPECT_FALSE(store->block(id)->isEnabled);
    browserConnected = true;
    EXPECT_FALSE(model.setEnabled(id, true));
    EXPECT_TRUE(store->block(id)->isEnabled);
}

TEST_F(BlocksScreenModelTest, SwitchingOffALockedBlockGoesThroughTheSettingsThenItsOwnLock) {
    BlocksScreenModel model(services);
    const Uuid id = stored(1).id;
    Block on = stored(1);
    on.isEnabled = true;
    ASSERT_TRUE(store->save(on, false, false));
    locked.insert(id);
    settingsEngaged = true;

    model.setEnabled(id, false);
    ASSERT_EQ(settingsSheets, std::vector<Uuid>{id});
    EXPECT_TRUE(unlockSheets.empty());
    // Closed without opening the settings: nothing more, and a later try starts again.
    settingsClosed();
    EXPECT_TRUE(unlockSheets.empty());
    model.setEnabled(id, false);
    EXPECT_EQ(settingsSheets.size(), 2u);

    // Opened: the block's own lock is met next.
    settingsEngaged = false;
    settingsClosed();
    EXPECT_EQ(unlockSheets, std::vector<Uuid>{id});
    EXPECT_TRUE(store->block(id)->isEnabled);

    // With its own lock not engaged it is switched off at once.
    settingsEngaged = true;
    model.setEnabled(id, false);
    locked.clear();
    settingsEngaged = false;
    settingsClosed();
    EXPECT_FALSE(store->block(id)->isEnabled);
}

TEST_F(BlocksScreenModelTest, TheLockControlChoosesTheLockOrTheUnlockSheet) {
    BlocksScreenModel model(services);
    const Uuid id = stored(2).id;
    model.lockTapped(id);
    EXPECT_EQ(lockSheets, std::vector<Uuid>{id});
    locked.insert(id);
    model.lockTapped(id);
    EXPECT_EQ(unlockSheets, std::vector<Uuid>{id});
    model.lockTapped(Uuid::random());
    EXPECT_EQ(lockSheets.size() + unlockSheets.size(), 2u) << "a block gone from the store is ignored";

    // Sheets that don't exist yet: nothing happens.
    services.openLockSheet = nullptr;
    services.openUnlockSheet = nullptr;
    BlocksScreenModel bare(services);
    bare.lockTapped(id);
    locked.clear();
    bare.lockTapped(id);
}

TEST_F(BlocksScreenModelTest, RowFlagsComeFromTheServices) {
    locks.sessionBlock = [this] { return std::optional<Uuid>(stored(0).id); };
    locks.exposed = [] { return true; };
    locks.blockEnforced = [](const Block&) { return true; };
    BlocksScreenModel model(services);
    locked.insert(stored(1).id);
    const BlockRowFlags first = model.flags(stored(0));
    EXPECT_TRUE(first.inSession);
    EXPECT_FALSE(first.isLocked);
    EXPECT_TRUE(first.isEnforced);
    EXPECT_TRUE(first.blocksNothing);
    const BlockRowFlags second = model.flags(stored(1));
    EXPECT_FALSE(second.inSession);
    EXPECT_TRUE(second.isLocked);
}

} // namespace
} // namespace halvenmoor
