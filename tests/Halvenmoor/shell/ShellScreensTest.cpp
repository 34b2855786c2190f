// Pictures of the shell for a person to look at: the main window on every
// section and the tray's panel and picture, in English and Arabic, dark and
// light.

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/MenuBarExtra.h"
#include "Halvenmoor/shell/MenuBarLabel.h"
#include "Halvenmoor/shell/MenuBarPanel.h"
#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "tests/Halvenmoor/ui/LongNames.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using testing::allLooks;
using testing::Look;
using testing::sampleBlock;

class ShellScreensTest : public testing::ScreenTest {};

TEST_F(ShellScreensTest, MainWindowOnEverySection) {
    const DaemonState& state = DaemonState::empty();
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        testing::ScratchDefaults defaults;
        MainWindow window;
        auto* root = new RootView(*defaults);
        window.setContent(root);
        window.resize(1100, 720);
        window.show();
        EXPECT_FALSE(state.activeSession);
        for (const AppSection section : allAppSections) {
            root->navigation().select(section);
            // The settings section shows the sidebar's footer of an open settings lock.
            const Date now = Date::now();
            root->setSettingsOpen(section == AppSection::settings, now + 600, now);
            EXPECT_EQ(window.layoutDirection(),
                      look.language == AppLanguage::Choice::arabic ? Qt::RightToLeft : Qt::LeftToRight);
            save(window, QStringLiteral("main-%1-%2").arg(rawValue(section), look.name()));
            testing::expectLanguageFollows(window,
                                           QStringLiteral("main-%1-%2").arg(rawValue(section), look.name()));
        }
    }
}

TEST_F(ShellScreensTest, TrayPanelAndPicture) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        {
            MenuBarPanel panel;
            panel.setLayoutDirection(QApplication::layoutDirection());
            panel.setBlocks(
                [blocks = std::vector<Block>{sampleBlock(testing::longNames::block, false),
                                             sampleBlock("Evenings", true)}]() -> const std::vector<Block>& {
                    return blocks;
                });
            panel.setBrowsers({true, true, std::nullopt});
            panel.setSession(DaemonState::empty().activeSession);
            panel.show();
            panel.fitToContent();
            save(panel, QStringLiteral("tray-panel-quickstart-%1").arg(look.name()));
        }
        {
            MenuBarPanel panel;
            panel.setLayoutDirection(QApplication::layoutDirection());
            panel.setBlocks(
                [blocks = std::vector<Block>{}]() -> const std::vector<Block>& { return blocks; });
            panel.setBrowsers({true, false, std::nullopt});
            panel.show();
            panel.fitToContent();
            save(panel, QStringLiteral("tray-panel-noblocks-%1").arg(look.name()));
        }
        {
            Session session;
            session.blockName = testing::longNames::block;
            session.tier = Tier::firm;
            session.startedAt = Date::now() - 600;
            session.endsAt = Date::now() + 2400;
            MenuBarPanel panel;
            panel.setLayoutDirection(QApplication::layoutDirection());
            panel.setSession(session);
            panel.setBrowsers(
                {true, true, QStringLiteral("Websites aren't blocked: no browser is connected.")});
            panel.show();
            panel.fitToContent();
            save(panel, QStringLiteral("tray-panel-session-%1").arg(look.name()));
        }
    }
    // The tray's pictures at the sizes desktops ask for.
    const Date now = Date::now();
    Session session;
    session.endsAt = now + 1500;
    const std::vector<MenuBarLabelContent> labels{
        menuBarLabel({{}, std::nullopt, std::nullopt, now, now}),
        menuBarLabel({{}, session, std::nullopt, now, now}),
        menuBarLabel({{{QStringLiteral("Zen"), 42}}, std::nullopt, std::nullopt, now, now}),
        menuBarLabel({{}, std::nullopt, TimedOpenPass{QStringLiteral("Social"), now + 7300}, now, now})};
    // On a dark and on a light panel, at 16, 22 and 32 pixels.
    QPixmap strip(int(labels.size()) * 100, 2 * 48);
    strip.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&strip);
    painter.fillRect(QRect(0, 48, strip.width(), 48), QColor(0xEE, 0xEE, 0xEE));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const QIcon icon = menuBarIcon(labels[i]);
        for (int row = 0; row < 2; ++row) {
            const int x = int(i) * 100 + 8;
            const int y = row * 48;
            painter.drawPixmap(x, y + 16, icon.pixmap(16, 16));
            painter.drawPixmap(x + 22, y + 13, icon.pixmap(22, 22));
            painter.drawPixmap(x + 52, y + 8, icon.pixmap(32, 32));
        }
    }
    painter.end();
    ASSERT_TRUE(strip.save(testing::screensFolder().filePath(QStringLiteral("tray-icons.png"))));
}

// The tray's panel opened again after the language changed in the settings,
// with a running session and with the quick start.
TEST_F(ShellScreensTest, TrayPanelAfterALanguageChange) {
    using Choice = AppLanguage::Choice;
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        for (const bool running : {false, true}) {
            MenuBarExtra extra;
            MenuBarPanel& panel = *extra.panel();
            panel.setBlocks(
                [blocks = std::vector<Block>{sampleBlock(testing::longNames::block, false),
                                             sampleBlock("Evenings", true)}]() -> const std::vector<Block>& {
                    return blocks;
                });
            panel.setBrowsers({true, true, std::nullopt});
            if (running) {
                Session session;
                session.blockName = testing::longNames::block;
                session.tier = Tier::firm;
                session.startedAt = Date::now() - 600;
                session.endsAt = Date::now() + 2400;
                panel.setSession(session);
            }
            const QString name =
                QStringLiteral("tray-panel-%1-%2")
                    .arg(running ? QStringLiteral("session") : QStringLiteral("quickstart"), look.name());
            const QStringList names =
                QStringList{QStringLiteral("Evenings")} + testing::longNames::userTexts();
            extra.showPanel(QPoint(0, 0));
            testing::expectInLanguage(panel, name, names);
            for (const Choice other :
                 {look.language == Choice::arabic ? Choice::english : Choice::arabic, look.language}) {
                panel.hide();
                AppLanguage::shared().setCurrent(other);
                extra.showPanel(QPoint(0, 0));
                testing::expectInLanguage(panel, name + QStringLiteral("-to-") + AppLanguage::rawValue(other),
                                          names);
            }
        }
    }
}

} // namespace
} // namespace halvenmoor
