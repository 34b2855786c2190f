// Pictures of the browser views in every state, in every look.

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/BrowserProtectionCard.h"
#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/browser/ClosingBanner.h"
#include "Halvenmoor/browser/ConnectStepsSheet.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/MenuBarPanel.h"
#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/shell/SectionPage.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Card.h"
#include "tests/Halvenmoor/browser/BrowserSamples.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using testing::allLooks;
using testing::Look;
using testing::sampleBlock;

class BrowserScreensTest : public testing::ScreenTest {};

using testing::mixedBrowsers;
using testing::longNames::brave;
using testing::longNames::chrome;
using testing::longNames::chromium;
using testing::longNames::firefox;

// The browser views in every state, in a column.
QWidget* browserGallery(BrowserViewSource& mixed, BrowserViewSource& connecting, BrowserViewSource& none,
                        BrowserViewSource& closingConnectable) {
    auto* gallery = new QWidget;
    gallery->setAutoFillBackground(true);
    auto* columns = new QHBoxLayout(gallery);
    columns->setContentsMargins(24, 24, 24, 24);
    columns->setSpacing(24);
    auto* left = new QVBoxLayout;
    left->setSpacing(24);
    left->addWidget(new BrowserProtectionCard(mixed));
    left->addWidget(new BrowserProtectionCard(connecting));
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(24);
    right->addWidget(new BrowserProtectionCard(none));
    right->addWidget(new ClosingBanner(mixed));
    right->addWidget(new ClosingBanner(closingConnectable));
    right->addWidget(new ClosingBanner(connecting));
    right->addStretch(1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    return gallery;
}

TEST_F(BrowserScreensTest, BrowserViews) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        BrowserViewSource mixed(mixedBrowsers(), {});
        testing::followLanguage(mixed, mixedBrowsers);
        // The browsers' names, which no language changes.
        const QStringList names = testing::longNames::userTexts();
        BrowserViewSource connecting(
            BrowserViewState{.installed = {chrome, chromium, brave},
                             .access = {{chromium.id, BrowserBlocker::Access::denied}},
                             .connecting = chrome.id,
                             .checked = true,
                             .closing = {{chrome, 8, true}}},
            {});
        BrowserViewSource none(BrowserViewState{.unsupported = {firefox}, .checked = true}, {});
        BrowserViewSource closingConnectable(
            BrowserViewState{.installed = {brave}, .closing = {{brave, 1, true}}}, {});
        {
            std::unique_ptr<QWidget> gallery(browserGallery(mixed, connecting, none, closingConnectable));
            gallery->resize(860, 560);
            gallery->show();
            save(*gallery, QStringLiteral("browsers-%1").arg(look.name()));
            testing::expectLanguageFollows(*gallery, QStringLiteral("browsers-%1").arg(look.name()), names);
        }
        {
            // Home's stand-in with the card, under the closing banner.
            testing::ScratchDefaults defaults;
            MainWindow window;
            auto* root = new RootView(*defaults);
            root->setClosingBanner(new ClosingBanner(mixed));
            root->setBrowsersClosing(true);
            auto* home = new SectionPage(AppSection::home);
            auto* card = new BrowserProtectionCard(mixed);
            card->setFixedWidth(290);
            home->addContent(card);
            root->setSectionScreen(AppSection::home, home);
            root->navigation().select(AppSection::home);
            window.setContent(root);
            window.resize(1100, 720);
            window.show();
            save(window, QStringLiteral("main-home-browsers-%1").arg(look.name()));
            testing::expectLanguageFollows(window, QStringLiteral("main-home-browsers-%1").arg(look.name()),
                                           names);
        }
        {
            MenuBarPanel panel;
            panel.setLayoutDirection(QApplication::layoutDirection());
            panel.setClosingBanner(new ClosingBanner(closingConnectable));
            panel.setBlocks([blocks = std::vector<Block>{sampleBlock(testing::longNames::block, false)}]()
                                -> const std::vector<Block>& { return blocks; });
            panel.setBrowsers({true, true, std::nullopt});
            panel.show();
            panel.fitToContent();
            save(panel, QStringLiteral("tray-panel-closing-%1").arg(look.name()));
        }
        {
            // What a browser lacks and which copy closes, in the banner, and
            // the same account on its row: a copy whose folder was left
            // alone, a copy that hides its private windows, and a browser
            // that quit unread; Home's width for the card, the tray's for
            // the banners.
            using Access = BrowserBlocker::Access;
            BrowserViewSource rows(
                BrowserViewState{
                    .installed = {chromium, chrome, brave},
                    .access = {{chromium.id, Access::denied},
                               {chrome.id, Access::denied},
                               {brave.id, Access::denied}},
                    .running = {chromium.id, chrome.id},
                    .checked = true,
                    .accounts = {testing::folderLeftAlone().account(),
                                 testing::secondCopyHidesPrivateWindows().account()},
                    .lastAccounts = {{brave.id,
                                      {brave, {{"", BrowserClosingCopy::Lacks::privateWindows}}, 1}}}},
                {});
            // The two banners of Debian's Chromium by its desktop entry's
            // name, with a long profile folder.
            using Lacks = BrowserClosingCopy::Lacks;
            BrowserViewSource hidden(
                BrowserViewState{.closing = {testing::longProfileClosing(Lacks::privateWindows)}}, {});
            BrowserViewSource second(
                BrowserViewState{.closing = {testing::longProfileClosing(Lacks::extension)}}, {});
            BrowserViewSource leftAlone(BrowserViewState{.closing = {testing::folderLeftAlone(30)}}, {});
            QWidget gallery;
            gallery.setAutoFillBackground(true);
            auto* columns = new QHBoxLayout(&gallery);
            columns->setContentsMargins(24, 24, 24, 24);
            columns->setSpacing(24);
            auto* card = new BrowserProtectionCard(rows);
            card->setFixedWidth(290);
            columns->addWidget(card, 0, Qt::AlignTop);
            auto* banners = new QVBoxLayout;
            banners->setSpacing(24);
            for (BrowserViewSource* source : {&hidden, &second, &leftAlone}) {
                auto* banner = new ClosingBanner(*source);
                banner->setFixedWidth(256);
                banners->addWidget(banner);
            }
            banners->addStretch(1);
            columns->addLayout(banners);
            gallery.resize(660, 820);
            gallery.show();
            save(gallery, QStringLiteral("browsers-accounts-%1").arg(look.name()));
        }
        {
            // What Connect shows: the installer's steps for a browser.
            NativeHostInstaller::Result result;
            result.extensionsPage = "chrome://extensions";
            result.extensionFolder = "/usr/share/halvenmoor/browser-extension/chromium";
            ConnectStepsSheet sheet(ConnectSteps::of(chromium, result));
            sheet.setLayoutDirection(QApplication::layoutDirection());
            sheet.show();
            sheet.resize(sheet.width(), sheet.heightForWidth(sheet.width()));
            save(sheet, QStringLiteral("browser-connect-steps-%1").arg(look.name()));
        }
    }
}

} // namespace
} // namespace halvenmoor
