#include "Halvenmoor/blocks/BlockEditor.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/blocks/AppsTab.h"
#include "Halvenmoor/blocks/BlockOptions.h"
#include "Halvenmoor/blocks/SiteListEditor.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/AccentSwitch.h"
#include "Halvenmoor/ui/PlainButton.h"
#include "Halvenmoor/ui/RowGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "tests/Halvenmoor/blocks/BlockEditorTestSupport.h"
#include "tests/support/AppScopes.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using Tab = BlockEditorModel::Tab;

QStringList titles(const BlockEditor& editor) {
    QStringList shown;
    for (const auto* button : editor.footerButtons()) {
        shown << button->text();
    }
    return shown;
}

SheetButton* footerButton(const BlockEditor& editor, const QString& title) {
    for (auto* button : editor.footerButtons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

class BlockEditorTest : public ::testing::Test {
  protected:
    testing::EditorWorld world;
};

TEST_F(BlockEditorTest, TypingANameEnablesSavingAndSaveWritesTheStore) {
    Block block;
    block.id = Uuid::random();
    BlockEditor editor(world.services(), block, true);
    EXPECT_FALSE(editor.deleteButton()->isVisibleTo(&editor));
    EXPECT_FALSE(editor.banner()->isVisibleTo(&editor));
    EXPECT_EQ(titles(editor), (QStringList{"Close without saving", "Save", "Save and turn on"}));
    EXPECT_FALSE(footerButton(editor, "Save")->isEnabled());

    QTest::keyClicks(editor.nameField(), "Evenings");
    ASSERT_NE(editor.siteList(), nullptr);
    QTest::keyClicks(editor.siteList()->field(), "example.com");
    EXPECT_TRUE(footerButton(editor, "Save and turn on")->isEnabled());
    footerButton(editor, "Save and turn on")->click();

    EXPECT_EQ(editor.result(), QDialog::Accepted);
    ASSERT_EQ(world.blocks.size(), 1u);
    EXPECT_EQ(world.blocks[0].name, "Evenings");
    EXPECT_TRUE(world.blocks[0].isEnabled);
    EXPECT_EQ(world.blocks[0].websites, (std::vector<WebsiteRule>{{"example.com", false}}));
}

TEST_F(BlockEditorTest, AnExceptionThatCantBeReadBringsItsTabForward) {
    Block stored = testing::sampleStoredBlock();
    stored.lock = BlockLock::none();
    world.blocks.push_back(stored);
    BlockEditor editor(world.services(), stored, false);
    editor.showTab(Tab::exceptions);
    QTest::keyClicks(editor.siteList()->field(), "*");
    editor.showTab(Tab::options);
    ASSERT_NE(editor.options(), nullptr);
    footerButton(editor, "Save")->click();
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.model().tab(), Tab::exceptions);
    ASSERT_NE(editor.siteList(), nullptr);
    EXPECT_TRUE(editor.tabButtons()[1]->isCurrent());
    EXPECT_EQ(editor.siteList()->message()->text(),
              QStringLiteral("An exception can't be the entire internet."));
    EXPECT_TRUE(editor.siteList()->message()->isVisibleTo(editor.siteList()));
    EXPECT_EQ(editor.siteList()->field()->text(), QStringLiteral("*"));
}

TEST_F(BlockEditorTest, ALockedBlockShowsTheBannerAndOnlyAdds) {
    Block stored = testing::sampleStoredBlock();
    world.blocks.push_back(stored);
    world.locked.insert(stored.id);
    BlockEditor editor(world.services(), stored, false);
    EXPECT_TRUE(editor.banner()->isVisibleTo(&editor));
    EXPECT_FALSE(editor.deleteButton()->isVisibleTo(&editor));
    EXPECT_FALSE(editor.nameField()->isEnabled());
    EXPECT_FALSE(editor.iconButton()->isEnabled());
    ASSERT_NE(editor.bannerButton(), nullptr);
    EXPECT_EQ(editor.bannerButton()->text(), QStringLiteral("See when it unlocks"));
    editor.bannerButton()->click();
    EXPECT_EQ(world.unlockedBlocks, (std::vector<Uuid>{stored.id}));
    EXPECT_EQ(titles(editor), (QStringList{"Close"}));

    // The stored rows are locked; the Import menu has no "The entire internet".
    QListWidget* list = editor.siteList()->list();
    ASSERT_EQ(list->count(), 3);
    QStringList entries;
    for (const QAction* action : editor.siteList()->importMenu()->actions()) {
        entries << action->text();
    }
    EXPECT_TRUE(entries.contains("All adult websites"));
    EXPECT_FALSE(entries.contains("The entire internet"));

    QTest::keyClicks(editor.siteList()->field(), "new.com");
    EXPECT_EQ(titles(editor), (QStringList{"Close without saving", "Save"}));
    footerButton(editor, "Save")->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    ASSERT_EQ(world.saves.size(), 1u);
    EXPECT_TRUE(world.saves[0].allowLocked);
    EXPECT_EQ(world.blocks[0].websites.back(), (WebsiteRule{"new.com", false}));
}

TEST_F(BlockEditorTest, ARefusedSaveShowsWhatItCommittedAndWhy) {
    Block stored = testing::sampleStoredBlock();
    world.blocks.push_back(stored);
    world.locked.insert(stored.id);
    world.siteLockRefused = true;
    BlockEditor editor(world.services(), stored, false);
    QTest::keyClicks(editor.siteList()->field(), "new.com");
    footerButton(editor, "Save")->click();
    EXPECT_NE(editor.result(), QDialog::Accepted);
    // The typed site became a row; the box is empty and the footer says why.
    EXPECT_EQ(editor.siteList()->field()->text(), QString());
    EXPECT_EQ(editor.siteList()->list()->count(), 4);
    EXPECT_EQ(
        editor.footerMessage()->text(),
        localized(QStringLiteral("With no browser connected, a lock on websites would close every browser "
                                 "on this Mac. Connect one on Home, then try again.")));
    EXPECT_EQ(editor.footerMessage()->paletteColorName(), PaletteColor::danger);
    // Typing alone changes no rule; adding one clears it.
    QTest::keyClicks(editor.siteList()->field(), "x");
    EXPECT_EQ(
        editor.footerMessage()->text(),
        localized(QStringLiteral("With no browser connected, a lock on websites would close every browser "
                                 "on this Mac. Connect one on Home, then try again.")));
    QTest::keyClicks(editor.siteList()->field(), ".com");
    QTest::keyClick(editor.siteList()->field(), Qt::Key_Return);
    EXPECT_EQ(editor.footerMessage()->text(), QString());
}

TEST_F(BlockEditorTest, TheExceptionsAndOptionsOfALockedBlockCantChange) {
    Block stored = testing::sampleStoredBlock();
    world.blocks.push_back(stored);
    world.locked.insert(stored.id);
    BlockEditor editor(world.services(), stored, false);
    editor.showTab(Tab::exceptions);
    EXPECT_FALSE(editor.siteList()->field()->isVisibleTo(editor.siteList()));
    EXPECT_FALSE(editor.siteList()->exportButton()->isVisibleTo(editor.siteList()));
    editor.showTab(Tab::options);
    EXPECT_FALSE(editor.options()->isEnabled());

    // The lock runs out while the sheet is open.
    world.locked.clear();
    editor.refresh();
    EXPECT_FALSE(editor.banner()->isVisibleTo(&editor));
    EXPECT_TRUE(editor.options()->isEnabled());
    EXPECT_EQ(titles(editor), (QStringList{"Close without saving", "Save"}));
}

TEST_F(BlockEditorTest, AppsAreSwitchedIntoTheWorkingCopy) {
    Block stored = testing::sampleStoredBlock();
    stored.lock = BlockLock::none();
    world.blocks.push_back(stored);
    world.installed = {{"org.example.Chat", "Chat", std::string("/apps/chat.desktop")},
                       {"org.example.Game", "Game", std::string("/apps/game.desktop")}};
    BlockEditor editor(world.services(), stored, false);
    editor.showTab(Tab::apps);
    ASSERT_NE(editor.appsTab(), nullptr);
    editor.appsTab()->reload();
    editor.appsTab()->switchFor("org.example.Game")->click();
    EXPECT_TRUE(AppsTab::isPicked(editor.model().block(), "org.example.Game"));
    footerButton(editor, "Save")->click();
    EXPECT_EQ(world.blocks[0].apps.size(), 2u);
}

TEST_F(BlockEditorTest, DeleteAsksWithTheCurrentName) {
    Block stored = testing::sampleStoredBlock();
    stored.lock = BlockLock::none();
    world.blocks.push_back(stored);
    BlockEditor editor(world.services(), stored, false);
    editor.nameField()->setText(QString());
    QTest::keyClicks(editor.nameField(), "Late nights");
    editor.deleteButton()->click();
    ASSERT_NE(editor.deleteAlert(), nullptr);
    EXPECT_EQ(editor.deleteAlert()->text(), QStringLiteral("Delete “Late nights”?"));
    QAbstractButton* remove = nullptr;
    for (auto* button : editor.deleteAlert()->buttons()) {
        if (button->text() == "Delete") {
            remove = button;
        }
    }
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_EQ(world.deletes, (std::vector<Uuid>{stored.id}));
    EXPECT_TRUE(world.blocks.empty());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

TEST_F(BlockEditorTest, SiteListsImportAndExportRealFiles) {
    testing::TempFolder folder;
    Block block;
    block.id = Uuid::random();
    block.presets = {PresetID::adult};
    SiteDraft draft;
    SiteListEditor editor(block, draft, false, {}, nullptr);
    EXPECT_EQ(editor.list()->count(), 1);
    EXPECT_FALSE(editor.exportButton()->isEnabled());
    EXPECT_EQ(editor.count()->text(), QStringLiteral("1 entry"));
    EXPECT_EQ(editor.exportName(), QStringLiteral("Websites.txt"));

    folder.write("list.txt", "# mine\r\na.com\r\n\r\n  b.com \r\nc.com, d.com\r\n");
    editor.importFrom(folder / "list.txt");
    EXPECT_EQ(editor.list()->count(), 3);
    EXPECT_EQ(editor.message()->text(),
              QStringLiteral("Added 2. Skipped 1 line that isn't a website address."));

    editor.exportTo(folder / "out.txt");
    EXPECT_EQ(testing::fileContents(folder / "out.txt"), "a.com\nb.com\n");
    struct stat info {};
    ASSERT_EQ(::stat((folder / "out.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Neither a missing file nor one in a missing folder changes the list.
    editor.importFrom(folder / "missing.txt");
    EXPECT_EQ(editor.message()->text(), QStringLiteral("Couldn't read that file."));
    EXPECT_EQ(editor.message()->paletteColorName(), PaletteColor::danger);
    editor.exportTo(folder / "no" / "out.txt");
    EXPECT_EQ(editor.message()->text(), QStringLiteral("Couldn't save the file."));
    EXPECT_EQ(block.websites.size(), 2u);

    SiteDraft exceptionsDraft;
    SiteListEditor exceptions(block, exceptionsDraft, true, {}, nullptr);
    EXPECT_EQ(exceptions.exportName(), QStringLiteral("Exceptions.txt"));
    EXPECT_EQ(exceptions.list()->count(), 0);
    EXPECT_FALSE(exceptions.selectButton()->isEnabled());
    EXPECT_FALSE(exceptions.removeSelectedButton()->isEnabled());
}

// The list shows the model's selection, rows apart included, and the model
// follows what is selected in the list.
TEST_F(BlockEditorTest, TheSiteListShowsAndFollowsTheSelection) {
    Block block;
    block.id = Uuid::random();
    block.presets = {PresetID::adult};
    block.websites = {{"a.com", false}, {"open.a.com", true}, {"b.com", false}, {"c.com", false}};
    SiteDraft draft;
    SiteListEditor editor(block, draft, false, {false, {"b.com"}, true, true}, nullptr);
    const auto selected = [&] {
        std::vector<std::string> keys;
        for (int i = 0; i < editor.list()->count(); ++i) {
            if (editor.list()->item(i)->isSelected()) {
                keys.push_back(editor.list()->item(i)->text().toStdString());
            }
        }
        return keys;
    };
    ASSERT_EQ(editor.list()->count(), 4);
    EXPECT_TRUE(selected().empty());

    editor.model().setSelection({"#adult", "b.com", "c.com", "gone.com"});
    editor.refresh();
    EXPECT_EQ(selected(), (std::vector<std::string>{"All adult websites", "b.com", "c.com"}));
    editor.model().setSelection({"a.com", "c.com"});
    editor.refresh();
    EXPECT_EQ(selected(), (std::vector<std::string>{"a.com", "c.com"}));

    editor.list()->item(2)->setSelected(true);
    EXPECT_EQ(editor.model().selection(), (std::set<std::string>{"a.com", "b.com", "c.com"}));
    editor.list()->clearSelection();
    EXPECT_TRUE(editor.model().selection().empty());

    editor.model().selectAll();
    editor.refresh();
    EXPECT_EQ(selected().size(), 4u);
    editor.removeSelectedButton()->click();
    // The fixed rows stay, and stay selected.
    EXPECT_EQ(block.websites, (std::vector<WebsiteRule>{{"open.a.com", true}, {"b.com", false}}));
    EXPECT_EQ(selected(), (std::vector<std::string>{"All adult websites", "b.com"}));
}

} // namespace
} // namespace halvenmoor

namespace halvenmoor {
namespace {

// Where a list draws its ink: the leftmost and rightmost columns that differ
// from the top-left pixel.
std::pair<int, int> inkColumns(const QImage& image) {
    const QRgb background = image.pixel(image.width() / 2, 1);
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

TEST(SiteListEditorLook, TheListReadsLeftToRightInArabic) {
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    Block block;
    block.websites = {{"a.com", false}};
    SiteDraft draft;
    SiteListEditor editor(block, draft, false, {}, nullptr);
    editor.resize(600, 400);
    editor.show();
    QCoreApplication::processEvents();
    const QRect row = editor.list()->visualItemRect(editor.list()->item(0));
    const QImage image = editor.list()->viewport()->grab(row.adjusted(0, 0, 0, -2)).toImage();
    const auto [left, right] = inkColumns(image);
    EXPECT_LT(left, image.width() / 4);
    EXPECT_LT(right, image.width() / 2);
}

TEST(SiteListEditorLook, TypedAddressesReadLeftToRightAndThePromptInTheAppsDirection) {
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    Block block;
    SiteDraft draft;
    SiteListEditor editor(block, draft, false, {}, nullptr);
    EXPECT_EQ(editor.field()->layoutDirection(), Qt::RightToLeft);
    QTest::keyClicks(editor.field(), "a.com");
    EXPECT_EQ(editor.field()->layoutDirection(), Qt::LeftToRight);
    QTest::keyClick(editor.field(), Qt::Key_Return);
    EXPECT_EQ(block.websites, (std::vector<WebsiteRule>{{"a.com", false}}));
    EXPECT_EQ(editor.field()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(editor.list()->layoutDirection(), Qt::LeftToRight);
}

TEST(AppsTabLook, OnlyTheCurrentPanelIsShown) {
    Block block;
    AppsTab tab(block, false, {}, [] { return std::vector<AppChoice>{{"x", "X", std::nullopt}}; });
    tab.show();
    tab.reload();
    tab.reload();
    QCoreApplication::processEvents();
    int shown = 0;
    for (const auto* group : tab.findChildren<RowGroup*>()) {
        shown += group->isVisibleTo(&tab) ? 1 : 0;
    }
    EXPECT_EQ(shown, 1);
}

} // namespace
} // namespace halvenmoor
