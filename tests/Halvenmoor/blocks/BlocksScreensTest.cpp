// Pictures of the blocks list, the icon picker and the block editor, in every
// look.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/blocks/AppsTab.h"
#include "Halvenmoor/blocks/BlockEditor.h"
#include "Halvenmoor/blocks/BlockIconPicker.h"
#include "Halvenmoor/blocks/BlocksView.h"
#include "Halvenmoor/blocks/ObservableBlocksStore.h"
#include "Halvenmoor/blocks/SiteListEditor.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/text/Localized.h"
#include "tests/Halvenmoor/blocks/BlockEditorTestSupport.h"
#include "tests/Halvenmoor/ui/LongNames.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

using testing::allLooks;
using testing::Look;
using testing::sampleBlock;

class BlocksScreensTest : public testing::ScreenTest {};

// The blocks list with one block of each kind: on, off, locked, SafeSearch
// only, and the warning of a damaged file.
TEST_F(BlocksScreensTest, BlocksListAndIconPicker) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        QTemporaryDir folder;
        QSettings defaults(folder.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
        // A record whose lock can't be read: the file is moved aside.
        QFile damaged(folder.filePath(QStringLiteral("blocks.json")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(
            R"([{"id": "11111111-1111-4111-8111-111111111111", "name": "Old", "lock": {"timer": {}}}])");
        damaged.close();
        ObservableBlocksStore store(folder.path().toStdString(), defaults,
                                    {.domains = [](PresetID) { return std::vector<std::string>{}; }});
        Block on = sampleBlock(testing::longNames::block, false);
        on.icon = "block-deepwork";
        on.isEnabled = true;
        on.websites.push_back(WebsiteRule{"news.example", false});
        on.websites.push_back(WebsiteRule{"video.example", false});
        on.apps = {AppRule{testing::longNames::appID, testing::longNames::app, std::nullopt},
                   AppRule{"org.example.Game", "Game", std::nullopt}};
        Block off = sampleBlock("Evenings", false);
        off.icon = "moon";
        off.openLimit = OpenLimit{3, 5};
        Block locked = sampleBlock(testing::longNames::arabicBlock, false);
        locked.icon = "block-study";
        locked.isEnabled = true;
        locked.lock = BlockLock::timer(Date::now() + 3600);
        Block safeSearch = sampleBlock("SafeSearch", true);
        safeSearch.icon = "block-safesearch";
        safeSearch.safeSearch = true;
        safeSearch.isEnabled = true;
        store.store().setBlocks({on, off, locked, safeSearch, sampleBlock("New Block", true)});
        ASSERT_TRUE(store.damagedFileKept());

        BlocksServices services;
        services.store = &store;
        testing::FakeLockQuestions locks;
        locks.blockLocked = [id = locked.id](const Block& block) { return block.id == id; };
        services.locks = &locks;
        MainWindow window;
        auto* view = new BlocksView(services);
        window.setContent(view);
        window.resize(1000, 760);
        window.show();
        save(window, QStringLiteral("blocks-list-%1").arg(look.name()));
        testing::expectLanguageFollows(
            window, QStringLiteral("blocks-list-%1").arg(look.name()),
            QStringList{QStringLiteral("SafeSearch"), QStringLiteral("New Block")} +
                testing::longNames::userTexts());

        BlockIconPicker picker(QStringLiteral("book"));
        picker.setAttribute(Qt::WA_DeleteOnClose, false);
        picker.setLayoutDirection(QApplication::layoutDirection());
        picker.show();
        save(picker, QStringLiteral("blocks-icon-picker-%1").arg(look.name()));
    }
}

// The blocks list held by a blocks file that couldn't be read whole.
TEST_F(BlocksScreensTest, BlocksListHeldByAnUnreadableFile) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        QTemporaryDir folder;
        QSettings defaults(folder.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
        QFile cut(folder.filePath(QStringLiteral("blocks.json")));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(R"([{"id": "11111111-1111-4111-8111-111111111111", "name": "Evenings", "icon": "moon",)"
                  R"( "isEnabled": true, "lock": {"restart": {"bootID": "x"}}}, {"id": "22222222-2222)");
        cut.close();
        ObservableBlocksStore store(folder.path().toStdString(), defaults,
                                    {.domains = [](PresetID) { return std::vector<std::string>{}; }});
        ASSERT_TRUE(store.held());
        MainWindow window;
        window.setContent(new BlocksView(BlocksServices{.store = &store}));
        window.resize(1000, 760);
        window.show();
        save(window, QStringLiteral("blocks-list-held-%1").arg(look.name()));
    }
}

// The block editor on each tab, and a locked block's editor with its banner.
TEST_F(BlocksScreensTest, BlockEditorOnEveryTab) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        testing::EditorWorld world;
        for (const char* app : {"chromium", "vim", "python3.11"}) {
            world.installed.push_back({std::string("org.example.") + app, app,
                                       std::string("/usr/share/applications/") + app + ".desktop"});
        }
        world.installed.push_back(
            {testing::longNames::appID, testing::longNames::app, "/usr/share/applications/gimp.desktop"});
        world.installed.push_back({"org.example.Chat", "Chat", std::nullopt});
        world.installed.push_back({"org.example.Launcher", "Game launcher", std::nullopt, false});
        Block block = testing::sampleStoredBlock(testing::longNames::block);
        block.icon = "block-deepwork";
        block.lock = BlockLock::none();
        block.websites = {
            {"youtube.com", false},          {"reddit.com", false}, {"search:celebrity gossip", false},
            {"youtube.com/@lectures", true}, {"*.xxx", false},      {"url:shorts", false}};
        block.apps = {{"org.example.vim", "vim", std::nullopt},
                      {testing::longNames::appID, testing::longNames::app, std::nullopt}};
        block.openLimit = OpenLimit::standard();
        world.blocks.push_back(block);
        {
            BlockEditor editor(world.services(), block, false);
            editor.show();
            for (const auto tab : BlockEditorModel::allTabs) {
                editor.showTab(tab);
                if (editor.appsTab()) {
                    editor.appsTab()->reload();
                }
                const QString name = QStringLiteral("editor-%1-%2")
                                         .arg(BlockEditorModel::rawValue(tab).toLower().replace(
                                                  QLatin1Char(' '), QLatin1Char('-')),
                                              look.name());
                save(editor, name);
                testing::expectLanguageFollows(
                    editor, name, QStringList{QStringLiteral("Chat")} + testing::longNames::userTexts());
            }
        }
        {
            world.locked.insert(block.id);
            BlockEditor editor(world.services(), block, false);
            editor.show();
            save(editor, QStringLiteral("editor-locked-%1").arg(look.name()));
            testing::expectLanguageFollows(editor, QStringLiteral("editor-locked-%1").arg(look.name()),
                                           testing::longNames::userTexts());
        }
        {
            // A paste and a save past the blocks' limits, each refused whole.
            world.locked.clear();
            world.overflow = BlocksOverflow{BlocksOverflow::Limit::bytes, 48'000'000, 23'000};
            BlockEditor editor(world.services(), block, false);
            editor.show();
            editor.siteList()->model().add({"one.example", "two.example"});
            editor.siteList()->refresh();
            editor.model().save(false);
            editor.refresh();
            save(editor, QStringLiteral("editor-over-the-limits-%1").arg(look.name()));
            world.overflow.reset();
        }
        {
            Block fresh;
            fresh.id = Uuid::random();
            BlockEditor editor(world.services(), fresh, true);
            editor.show();
            save(editor, QStringLiteral("editor-new-%1").arg(look.name()));
            testing::expectLanguageFollows(editor, QStringLiteral("editor-new-%1").arg(look.name()));
        }
    }
}

// A delete confirmed after the block's lock began: the list's alert and the
// editor's footer say the block stayed.
TEST_F(BlocksScreensTest, ADeleteRefusedSinceTheLockBegan) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        QTemporaryDir folder;
        QSettings defaults(folder.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
        ObservableBlocksStore store(folder.path().toStdString(), defaults,
                                    {.domains = [](PresetID) { return std::vector<std::string>{}; }});
        Block study = sampleBlock("Study", false);
        study.icon = "block-study";
        study.isEnabled = true;
        store.store().setBlocks({study});
        bool locked = false;
        store.store().isLocked = [&locked](const Block&) { return locked; };
        testing::FakeLockQuestions locks;
        locks.blockLocked = [&locked](const Block&) { return locked; };
        BlocksServices services;
        services.store = &store;
        services.locks = &locks;
        MainWindow window;
        auto* view = new BlocksView(services);
        window.setContent(view);
        window.resize(1000, 760);
        window.show();
        view->askToDelete(study);
        locked = true;
        for (QAbstractButton* button : view->alert()->buttons()) {
            if (button->text() == localized(QStringLiteral("Delete"))) {
                button->click();
            }
        }
        ASSERT_NE(view->alert(), nullptr);
        save(*view->alert(), QStringLiteral("blocks-not-deleted-%1").arg(look.name()));
        view->alert()->reject();

        testing::EditorWorld world;
        Block block = testing::sampleStoredBlock("Deep work");
        block.icon = "block-deepwork";
        block.lock = BlockLock::none();
        world.blocks.push_back(block);
        BlockEditor editor(world.services(), block, false);
        editor.show();
        world.locked.insert(block.id);
        ASSERT_EQ(editor.model().deleteBlock(), BlockEditorModel::Result::stay);
        editor.refresh();
        save(editor, QStringLiteral("editor-not-deleted-%1").arg(look.name()));
        testing::expectLanguageFollows(editor, QStringLiteral("editor-not-deleted-%1").arg(look.name()));
    }
}

} // namespace
} // namespace halvenmoor
