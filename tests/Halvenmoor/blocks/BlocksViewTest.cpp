#include "Halvenmoor/blocks/BlocksView.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "Halvenmoor/blocks/BlockListRow.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/AccentSwitch.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "tests/Halvenmoor/blocks/StoredBlocksTest.h"
#include "tests/support/FakeLockQuestions.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

QPushButton* buttonTitled(QMessageBox* box, const QString& title) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

class BlocksViewTest : public testing::StoredBlocksTest {
  protected:
    void SetUp() override { setAnimationsEnabled(false); }
    void TearDown() override { setAnimationsEnabled(true); }
};

TEST_F(BlocksViewTest, RowsFollowTheStoreAndDeletingAsksFirst) {
    BlocksView view({.store = store.get()});
    view.show();
    ASSERT_EQ(view.rows().size(), 3u);
    EXPECT_FALSE(view.emptyText()->isVisibleTo(&view));
    EXPECT_FALSE(view.saveWarning()->isVisibleTo(&view));
    EXPECT_EQ(view.rows()[1]->block().name, "No Social");

    const Block doomed = store->blocks()[0];
    view.askToDelete(doomed);
    ASSERT_NE(view.alert(), nullptr);
    EXPECT_EQ(view.alert()->text(), QStringLiteral("Delete “Deep Work”?"));
    buttonTitled(view.alert(), QStringLiteral("Cancel"))->click();
    EXPECT_EQ(store->blocks().size(), 3u);

    view.askToDelete(doomed);
    buttonTitled(view.alert(), QStringLiteral("Delete"))->click();
    EXPECT_EQ(view.rows().size(), 2u);
    EXPECT_FALSE(store->block(doomed.id));
    EXPECT_FALSE(BlocksStore(folder.path().toStdString(), {}).block(doomed.id)) << "gone from the file too";

    for (const Block& block : std::vector<Block>(store->blocks())) {
        store->remove(block.id);
    }
    EXPECT_TRUE(view.rows().empty());
    EXPECT_TRUE(view.emptyText()->isVisibleTo(&view));
    EXPECT_EQ(view.emptyText()->text(), QStringLiteral("No blocks yet."));
}

// A save that can't be written keeps the change and says so until a later
// save is written.
TEST_F(BlocksViewTest, AFailedSaveShowsALineUntilASaveWorks) {
    BlocksView view({.store = store.get()});
    view.show();
    const std::filesystem::path file = folder.filePath(QStringLiteral("blocks.json")).toStdString();
    std::filesystem::rename(file, file.string() + ".aside");
    std::filesystem::create_directories(file / "in-the-way");
    view.rows()[0]->toggle()->click();
    EXPECT_TRUE(store->blocks()[0].isEnabled);
    EXPECT_TRUE(view.saveWarning()->isVisibleTo(&view));
    EXPECT_EQ(view.saveWarning()->text(), QStringLiteral("Some changes couldn't be saved."));

    std::filesystem::remove_all(file);
    view.rows()[1]->toggle()->click();
    EXPECT_FALSE(view.saveWarning()->isVisibleTo(&view));
    const BlocksStore reread(folder.path().toStdString(), {});
    EXPECT_TRUE(reread.blocks()[0].isEnabled) << "the next save wrote the earlier change too";
    EXPECT_TRUE(reread.blocks()[1].isEnabled);
}

// A blocks file that couldn't be read whole holds the screen: nothing can be
// switched until the user keeps what could be read, and only after asking.
TEST_F(BlocksViewTest, AHeldFileTakesNoChangeUntilTheUserKeepsWhatCouldBeRead) {
    const std::filesystem::path file = folder.filePath(QStringLiteral("blocks.json")).toStdString();
    std::string text = testing::fileContents(file);
    text.resize(text.rfind("\"name\""));
    { std::ofstream(file) << text; }
    store = std::make_unique<ObservableBlocksStore>(folder.path().toStdString(), *defaults);
    ASSERT_TRUE(store->held());
    BlocksView view({.store = store.get()});
    view.show();
    ASSERT_EQ(view.rows().size(), 2u) << "the last record is cut short";
    EXPECT_TRUE(view.heldNotice()->isVisibleTo(&view));
    EXPECT_FALSE(view.damagedWarning()->isVisibleTo(&view));
    EXPECT_FALSE(view.saveWarning()->isVisibleTo(&view));
    view.rows()[0]->toggle()->click();
    EXPECT_FALSE(store->blocks()[0].isEnabled);
    EXPECT_EQ(testing::fileContents(file), text);

    view.keepReadableButton()->click();
    ASSERT_NE(view.alert(), nullptr);
    EXPECT_EQ(view.alert()->text(), QStringLiteral("Keep only the blocks that could be read?"));
    buttonTitled(view.alert(), QStringLiteral("Cancel"))->click();
    EXPECT_TRUE(store->held());

    view.keepReadableButton()->click();
    buttonTitled(view.alert(), QStringLiteral("Keep What Could Be Read"))->click();
    EXPECT_FALSE(store->held());
    EXPECT_FALSE(view.heldNotice()->isVisibleTo(&view));
    EXPECT_TRUE(view.damagedWarning()->isVisibleTo(&view)) << "something may be missing";
    view.rows()[0]->toggle()->click();
    EXPECT_TRUE(store->blocks()[0].isEnabled);
    EXPECT_EQ(BlocksStore(folder.path().toStdString(), {}).blocks().size(), 2u);
}

TEST_F(BlocksViewTest, TheSwitchSavesOrAsksForABrowser) {
    bool refuse = true;
    testing::FakeLockQuestions locks;
    locks.siteLockRefused = [&](const std::optional<Block>&, const Block&) { return refuse; };
    BlocksView view({.store = store.get(), .locks = &locks});
    view.show();
    view.rows()[0]->toggle()->click();
    ASSERT_NE(view.alert(), nullptr);
    EXPECT_EQ(view.alert()->text(), QStringLiteral("Connect a browser first"));
    EXPECT_FALSE(store->blocks()[0].isEnabled);
    EXPECT_FALSE(view.rows()[0]->toggle()->isChecked());
    buttonTitled(view.alert(), QStringLiteral("Close"))->click();

    refuse = false;
    view.rows()[0]->toggle()->click();
    EXPECT_EQ(view.alert(), nullptr);
    EXPECT_TRUE(store->blocks()[0].isEnabled);
    EXPECT_TRUE(view.rows()[0]->toggle()->isChecked());
    EXPECT_EQ(view.rows()[0]->look().onOff, QStringLiteral("On"));
}

} // namespace
} // namespace halvenmoor
