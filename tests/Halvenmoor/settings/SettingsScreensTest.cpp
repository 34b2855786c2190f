// Pictures of the settings page with the real sections, whole and scrolled to
// its end, and of the locked view in its place, in every look.

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/BrowserRows.h"
#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/control/ClaudeSection.h"
#include "Halvenmoor/enforcement/LockGuardSection.h"
#include "Halvenmoor/locks/ObservableSettingsLockStore.h"
#include "Halvenmoor/locks/SettingsLockScreens.h"
#include "Halvenmoor/look/AppLook.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/notch/NotchSection.h"
#include "Halvenmoor/notch/NotchSettings.h"
#include "Halvenmoor/onboarding/OnboardingRedoSection.h"
#include "Halvenmoor/settings/BackgroundSection.h"
#include "Halvenmoor/settings/SettingsRows.h"
#include "Halvenmoor/settings/SettingsView.h"
#include "Halvenmoor/settings/UninstallSection.h"
#include "Halvenmoor/settings/Uninstaller.h"
#include "Halvenmoor/settings/UpdateNotice.h"
#include "Halvenmoor/settings/UpdateWindow.h"
#include "Halvenmoor/settings/Updater.h"
#include "Halvenmoor/settings/UpdatesSection.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/RootView.h"
#include "HalvenmoorCore/support/Base64.h"
#include "tests/Halvenmoor/settings/FakeLoginAgent.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

// An installed copy that is never removed.
class StillPlatform final : public UninstallPlatform {
  public:
    bool keepAgentPresent() const override { return false; }
    bool installed() const override { return true; }
    UninstallRemoval removeApp(bool) override { return UninstallOutcome::failed; }
    void stopKeepAgent() override {}
    void removeUserData(std::function<void()> done) override { done(); }
    void bootOutAgents() override {}
    void quit() override {}
};

class SettingsScreensTest : public testing::ScreenTest {};

TEST_F(SettingsScreensTest, TheWholePageAndTheLockedView) {
    const Browser chrome{"com.google.Chrome", "Google Chrome"};
    const Browser chromium{"org.chromium.Chromium", "Chromium"};
    for (const testing::Look& look : testing::allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        testing::ScratchDefaults defaults;
        QTemporaryDir folder;
        ObservableSettingsLockStore lock(folder.path().toStdString());
        bool engaged = false;
        testing::FakeLockQuestions locks;
        locks.settingsLockEngaged = [&engaged] { return engaged; };
        SettingsLockServices lockServices{.store = &lock, .locks = &locks};
        BrowserViewSource browsers(
            BrowserViewState{.installed = {chrome, chromium},
                             .access = {{chrome.id, BrowserBlocker::Access::connected}},
                             .running = {chrome.id},
                             .checked = true},
            {});
        auto agent = std::make_shared<testing::AgentState>();
        agent->status = LoginAgent::Status::enabled;
        BackgroundKeeper keeper(std::make_unique<testing::FakeLoginAgent>(agent), *defaults, {});

        SettingsServices services;
        services.defaults = &*defaults;
        services.locks = &locks;
        services.lockedView = [&](QWidget* parent) { return new LockedSettingsView(lockServices, parent); };
        services.browserRows = [&](QWidget* parent) { return new BrowserRows(browsers, parent); };
        services.location.authorization = [] { return 2; };
        services.settingsLock = [&](QWidget* parent) {
            return new SettingsLockSection(lockServices, parent);
        };
        services.lockGuard = [&](QWidget* parent) {
            return new LockGuardSection(LockGuardSwitches(*defaults, &locks), parent);
        };
        services.background = [&](QWidget* parent) { return new BackgroundSection(keeper, parent); };
        services.claude = [](QWidget* parent) {
            return new ClaudeSection(QStringLiteral("/home/you/.local/opt/halvenmoor/bin/halvenmoor-mcp"),
                                     parent);
        };
        services.onboardingRedo = [&](QWidget* parent) {
            return new OnboardingRedoSection(*defaults, parent);
        };

        NotchSettings notch(*defaults);
        services.notch = [&notch](QWidget* parent) {
            return new NotchSection(notch, false, std::nullopt, parent);
        };

        Updater updater({.version = "0.1.0"});
        services.updates = [&updater](QWidget* parent) { return new UpdatesSection(updater, parent); };
        Uninstaller uninstaller({}, std::make_shared<StillPlatform>());
        services.uninstall = [&uninstaller, &locks](QWidget* parent) {
            return new UninstallSection(uninstaller, &locks, parent);
        };

        MainWindow window;
        auto* view = new SettingsView(services);
        window.setContent(view);
        window.resize(1000, 680);
        window.show();
        // The whole column at once: a window as tall as the page.
        const int pageHeight = view->scrollArea()->widget()->sizeHint().height();
        window.resize(1000, pageHeight);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->height() >= pageHeight; }, 10000));
        testing::saveScreen(window, QStringLiteral("settings-page-%1").arg(look.name()));
        window.resize(1000, 680);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->height() < pageHeight; }, 10000));
        QScrollBar* bar = view->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        testing::saveScreen(window, QStringLiteral("settings-page-end-%1").arg(look.name()));
        // Where the language is chosen: the page is left at its end.
        testing::expectLanguageFollows(window, QStringLiteral("settings-page-end-%1").arg(look.name()),
                                       {chrome.name.c_str(), chromium.name.c_str()});
        auto* uninstall = view->findChild<UninstallSection*>();
        ASSERT_NE(uninstall, nullptr);
        uninstall->confirm();
        ASSERT_NE(uninstall->confirmation(), nullptr);
        testing::saveScreen(*uninstall->confirmation(),
                            QStringLiteral("settings-uninstall-confirm-%1").arg(look.name()));
        uninstall->confirmation()->reject();

        engaged = true;
        lock.setLock(BlockLock::password("x"));
        view->refresh();
        ASSERT_TRUE(view->showsLocked());
        testing::saveScreen(window, QStringLiteral("settings-locked-page-%1").arg(look.name()));
    }
}

// The "Location" group on a computer without a location service, in every
// look: no "Allow", only why location locks can't work here.
TEST_F(SettingsScreensTest, TheLocationGroupWithoutALocationService) {
    for (const testing::Look& look : testing::allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        MainWindow window;
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(32, 32, 32, 32);
        column->addWidget(new LocationSection(
            LocationServices{.authorization = [] { return 0; }, .available = [] { return false; }}));
        column->addStretch(1);
        window.setContent(page);
        window.resize(720, 240);
        window.show();
        save(window, QStringLiteral("settings-location-no-service-%1").arg(look.name()));
    }
}

// Each step of the update framework's window, the notice over the main
// window, and "About" with its button, in every look.
TEST_F(SettingsScreensTest, TheUpdateWindowsAndTheNotice) {
    const UpdateItem item{"0.2.0",
                          "0.2.0",
                          "https://example.org/0.2.0.tar.gz",
                          5'400'000,
                          "c2ln",
                          "Blocks can now be copied.\nThe block page loads faster.\nFixes a crash when a "
                          "schedule ended at midnight."};
    const auto ignore = [](auto...) {};
    for (const testing::Look& look : testing::allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        const QString name = look.name();
        UpdateWindow window(QStringLiteral("0.1.0"));
        window.showChecking(ignore);
        save(window, QStringLiteral("update-checking-%1").arg(name));
        window.showFound(item, false, ignore);
        save(window, QStringLiteral("update-found-%1").arg(name));
        // A window of its own, open while the settings change the language.
        testing::expectLanguageFollows(window, QStringLiteral("update-found-%1").arg(name));
        window.showNoneFound("0.1.0", ignore);
        save(window, QStringLiteral("update-none-%1").arg(name));
        window.showDownloading(ignore);
        window.showProgress(2'300'000, item.length);
        save(window, QStringLiteral("update-downloading-%1").arg(name));
        window.showReadyToInstall(item, ignore);
        save(window, QStringLiteral("update-ready-%1").arg(name));
        window.showInstalling();
        save(window, QStringLiteral("update-installing-%1").arg(name));
        window.showProblem(UpdateProblem::notVerified, ignore);
        save(window, QStringLiteral("update-refused-%1").arg(name));
        testing::expectLanguageFollows(window, QStringLiteral("update-refused-%1").arg(name));
        window.closeWindow();

        testing::ScratchDefaults defaults;
        Updater updater({.version = "0.1.0",
                         .feed = "https://example.org/appcast.xml",
                         .publicKey = base64Encode(Bytes(32, 7)),
                         .firstCheck = std::chrono::hours(1)});
        MainWindow main;
        auto* root = new RootView(*defaults);
        auto* about = new UpdatesSection(updater);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(32, 32, 32, 32);
        column->addWidget(about);
        column->addStretch(1);
        root->setSectionScreen(AppSection::settings, page);
        root->navigation().select(AppSection::settings);
        main.setContent(root);
        main.resize(1000, 680);
        main.show();
        root->setUpdateNotice(new UpdateNotice(updater, QStringLiteral("0.2.0")));
        ASSERT_TRUE(root->updateNotice()->isVisible());
        save(main, QStringLiteral("update-notice-%1").arg(name));
        // The notice follows the language itself; "About" is built again
        // with the rest of the settings, so the title page stands in.
        root->setSectionScreen(AppSection::settings, nullptr);
        testing::expectLanguageFollows(main, QStringLiteral("update-notice-%1").arg(name));
    }
}

} // namespace
} // namespace halvenmoor
