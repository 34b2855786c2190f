// Pictures of the Sessions, Statistics and Home screens, in every look.

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/BrowserProtectionCard.h"
#include "Halvenmoor/browser/BrowserStatusLine.h"
#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/locks/NoPasteTextField.h"
#include "Halvenmoor/sessions/FirmExitSheet.h"
#include "Halvenmoor/sessions/HistoryView.h"
#include "Halvenmoor/sessions/HomeView.h"
#include "Halvenmoor/sessions/InsightsCard.h"
#include "Halvenmoor/sessions/LockedConfirmationSheet.h"
#include "Halvenmoor/sessions/NowView.h"
#include "Halvenmoor/sessions/NowViewModel.h"
#include "Halvenmoor/sessions/ObservableHistoryStore.h"
#include "Halvenmoor/sessions/SessionRing.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/MenuBarPanel.h"
#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/BlockIcon.h"
#include "Halvenmoor/ui/Card.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/model/LockQuestions.h"
#include "tests/Halvenmoor/browser/BrowserSamples.h"
#include "tests/Halvenmoor/ui/LongNames.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"
#include "tests/support/Berlin.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

using testing::allLooks;
using testing::Look;
using testing::mixedBrowsers;
using testing::sampleBlock;
using testing::longNames::arabicBlock;
using testing::longNames::block;

class SessionsScreensTest : public testing::ScreenTest {};

// The Sessions, Statistics and Home screens with a running session and with
// a history of finished sessions.
struct SessionScene {
    DaemonState state;
    std::vector<Block> blocks;
    bool connected = true;
    // Looked up when asked, as the browsers' warning is.
    std::optional<QString> warningKey;

    SessionViewServices services() {
        SessionViewServices s;
        s.session.block = [this](const Uuid& id) -> std::optional<Block> {
            for (const Block& block : blocks) {
                if (block.id == id) {
                    return block;
                }
            }
            return std::nullopt;
        };
        s.session.startSession = [](const StartSessionRequest&, QObject*,
                                    std::function<void(std::exception_ptr)>) {};
        s.session.requestEnd = [](QObject*,
                                  std::function<void(std::optional<EndChallenge>, std::exception_ptr)>) {};
        s.session.cancelPendingEnd = [](QObject*, std::function<void()>) {};
        s.session.submitEndChallenge = [](const std::string&, QObject*, std::function<void(bool)>) {};
        s.session.refresh = [](QObject*, std::function<void()> done) { done(); };
        s.state = [this]() -> const DaemonState& { return state; };
        s.now = [] { return testing::monday0900(); };
        s.blocks = [this]() -> const std::vector<Block>& { return blocks; };
        s.browserConnected = [this] { return connected; };
        s.browserWarning = [this] {
            return warningKey ? std::optional(localized(*warningKey)) : std::nullopt;
        };
        s.blockIcon = [](const QString& icon) {
            return QIcon(blockArtImage(blockArtFromIcon(icon.toStdString()), 2));
        };
        s.typingField = [](QWidget* parent, std::function<void(const QString&)>, std::function<void()>) {
            auto* field = new NoPasteTextField(localized(QStringLiteral("Type here")), parent);
            return SessionViewServices::TypingField{field,
                                                    [field](const QString& text) { field->setTyped(text); }};
        };
        return s;
    }
};

std::vector<SessionRecord> sampleHistory() {
    const Date now = testing::monday0900();
    std::vector<SessionRecord> records;
    const std::vector<std::tuple<double, double, const char*, Tier, bool>> rows{
        {-7 * 86400 - 3600, 5400, block, Tier::firm, false},
        {-3 * 86400, 3000, arabicBlock, Tier::gentle, false},
        {-2 * 86400, 1500, block, Tier::firm, true},
        {-86400 - 7200, 7200, "Deep work", Tier::firm, false},
        {-86400, 3000, "Study", Tier::gentle, false},
        {-2 * 3600, 3000, block, Tier::firm, false},
        {-3600 + 600, 1200, "No social", Tier::gentle, true},
    };
    for (const auto& [offset, length, name, tier, early] : rows) {
        records.push_back(SessionRecord{Uuid::random(), name, tier, now + offset, now + offset + length,
                                        early, std::nullopt});
    }
    return records;
}

Session sampleSession(Tier tier, const Uuid& blockID) {
    Session session;
    session.id = Uuid::random();
    session.blockID = blockID;
    session.blockName = block;
    session.tier = tier;
    session.startedAt = testing::monday0900() - 1234;
    session.endsAt = session.startedAt + 3000;
    return session;
}

TEST_F(SessionsScreensTest, SessionsHistoryAndHome) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        SessionScene scene;
        Block deep = sampleBlock(block, false);
        deep.icon = "block-deepwork";
        deep.isEnabled = true;
        deep.apps.push_back(AppRule{testing::longNames::appID, testing::longNames::app, std::nullopt});
        Block study = sampleBlock(arabicBlock, false);
        study.icon = "block-study";
        study.isEnabled = true;
        study.lock = BlockLock::timer(Date::now() + 3600);
        Block empty = sampleBlock("Empty", true);
        scene.blocks = {deep, study, empty};
        // The names the test gave, which no language changes, "Study" among
        // them though a table holds it.
        const QStringList names = QStringList{QStringLiteral("Deep work"), QStringLiteral("Study"),
                                              QStringLiteral("Empty"), QStringLiteral("No social")} +
                                  testing::longNames::userTexts();
        const auto history = sampleHistory();
        scene.state.recentRecords = history;

        // Sessions, idle: the start card and the recent list.
        {
            MainWindow window;
            auto* now = new NowView(scene.services());
            window.setContent(now);
            window.resize(1000, 760);
            window.show();
            save(window, QStringLiteral("sessions-idle-%1").arg(look.name()));
            testing::expectLanguageFollows(window, QStringLiteral("sessions-idle-%1").arg(look.name()),
                                           names);
            // The Locked confirmation, reached only with a state that has a guard.
            now->model().setDuration(9 * 3600);
            LockedConfirmationSheet sheet(now->model(), false, {});
            sheet.setLayoutDirection(QApplication::layoutDirection());
            sheet.show();
            save(sheet, QStringLiteral("sessions-locked-confirmation-%1").arg(look.name()));
        }
        // Sessions, running: gentle with blocked items and a warning; firm waiting to end.
        for (const Tier tier : {Tier::gentle, Tier::firm}) {
            scene.state.activeSession = sampleSession(tier, deep.id);
            if (tier == Tier::firm) {
                scene.state.activeSession->pendingEnd =
                    PendingEnd{testing::monday0900() - 60, testing::monday0900() + 840};
                scene.warningKey.reset();
            } else {
                scene.warningKey = QStringLiteral("No browser is connected, so websites aren't blocked.");
                for (const char* site : {"news.example", "video.example", testing::longNames::appID,
                                         "social.example", "mail.example"}) {
                    scene.state.recentBlocked.push_back(
                        BlockedEvent{BlockedEvent::Kind::host, site, Date{}, {}});
                }
            }
            MainWindow window;
            auto* now = new NowView(scene.services());
            window.setContent(now);
            window.resize(1000, 760);
            window.show();
            const QString running =
                QStringLiteral("sessions-running-%1-%2")
                    .arg(QString::fromStdString(std::string(rawValue(tier))), look.name());
            save(window, running);
            testing::expectLanguageFollows(window, running, names);
            if (tier == Tier::firm) {
                now->model().setChallenge(
                    EndChallenge::firm(std::string(64, 'k') + "Qx7pLm2vTz9", testing::monday0900() + 840));
                now->model().setTyped(QStringLiteral("kkkkkkkk"));
                FirmExitSheet sheet(scene.services(), now->model(),
                                    ChallengeSpec{ChallengeStyle::characters, 75});
                sheet.setLayoutDirection(QApplication::layoutDirection());
                sheet.show();
                save(sheet, QStringLiteral("sessions-firm-exit-%1").arg(look.name()));
            }
        }

        // The tray panel of the running session, with its ring.
        {
            MenuBarPanel panel;
            panel.setLayoutDirection(QApplication::layoutDirection());
            auto* ring = new SessionRing(72);
            panel.setSessionRing(ring);
            const Session& session = *scene.state.activeSession;
            panel.setSession(session);
            ring->setValues(1234.0 / 3000, 3000 - 1234, session.endsAt - session.startedAt);
            panel.setBrowsers({true, true, std::nullopt});
            panel.show();
            panel.fitToContent();
            save(panel, QStringLiteral("tray-panel-ring-%1").arg(look.name()));
        }

        // Statistics and Home, with the firm session still running.
        QTemporaryDir folder;
        ObservableHistoryStore store(folder.path().toStdString(), HistoryStore::Services{});
        testing::FakeClock clock;
        {
            MainWindow window;
            window.setContent(new HistoryView(store, clock, Calendar::current()));
            window.resize(1000, 760);
            window.show();
            save(window, QStringLiteral("history-empty-%1").arg(look.name()));
        }
        store.append(history);
        {
            MainWindow window;
            window.setContent(new HistoryView(store, clock, Calendar::current()));
            window.resize(1000, 760);
            window.show();
            save(window, QStringLiteral("history-%1").arg(look.name()));
            testing::expectLanguageFollows(window, QStringLiteral("history-%1").arg(look.name()), names);
        }
        // Home's services for the scene: the enforced blocks are listed, and
        // the browsers say whether websites go unblocked and why.
        auto homeServices = [&scene, &study](testing::FakeLockQuestions& locks,
                                             std::function<std::optional<QString>()> warning) {
            HomeServices home;
            home.state = [&scene]() -> const DaemonState& { return scene.state; };
            home.blocks = [&scene]() -> const std::vector<Block>& { return scene.blocks; };
            home.block = [&scene](const Uuid& id) { return scene.services().session.block(id); };
            locks.blockLocked = [&study](const Block& block) { return block.id == study.id; };
            home.locks = &locks;
            home.browserWarning = std::move(warning);
            home.blockIcon = [](const QString& icon, int side) -> QWidget* {
                return new BlockIcon(icon, side);
            };
            home.lockKindName = [](const BlockLock& lock) { return kindName(lock); };
            return home;
        };
        ObservableHistoryStore emptyStore((folder.path() + QStringLiteral("/none")).toStdString(),
                                          HistoryStore::Services{});
        // Home in the main window as the app opens it.
        auto showHome = [&](MainWindow& window, RootView* root, HomeServices home,
                            BrowserViewSource& browsers, bool history) {
            auto* insights = new InsightsCard(
                history ? store : emptyStore, [] { return testing::monday0900(); }, clock, testing::berlin());
            auto* homeView = new HomeView(std::move(home), new BrowserProtectionCard(browsers), insights);
            root->setSectionScreen(AppSection::home, homeView);
            root->navigation().select(AppSection::home);
            window.setContent(root);
            window.resize(MainWindow::defaultSize());
            window.show();
            return homeView;
        };
        BrowserViewSource browsers(mixedBrowsers(), {});
        testing::followLanguage(browsers, mixedBrowsers);
        for (const bool running : {true, false}) {
            if (!running) {
                scene.state.activeSession.reset();
            }
            // Whole, with nothing to scroll and every browser's name in full.
            testing::ScratchDefaults defaults;
            MainWindow window;
            testing::FakeLockQuestions locks;
            locks.blockEnforced = [running](const Block& block) { return running && block.isEnabled; };
            HomeView* homeView =
                showHome(window, new RootView(*defaults),
                         homeServices(locks, [] { return std::optional<QString>(); }), browsers, running);
            const QString name =
                QStringLiteral("home-%1-%2")
                    .arg(running ? QStringLiteral("running") : QStringLiteral("idle"), look.name());
            save(window, name);
            testing::expectLanguageFollows(window, name, names);
            const auto* scroll = homeView->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << name.toStdString();
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << name.toStdString();
            int names = 0;
            for (const QLabel* label : homeView->findChildren<QLabel*>()) {
                if (std::ranges::none_of(mixedBrowsers().installed, [&](const Browser& b) {
                        return label->text() == QString::fromStdString(b.name);
                    })) {
                    continue;
                }
                ++names;
                EXPECT_EQ(label->visibleRegion().boundingRect(), label->rect())
                    << label->text().toStdString();
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
            EXPECT_EQ(names, 4) << name.toStdString();
        }

        // Home while a timer lock runs: Chromium closed by the countdown, so
        // no browser is connected; and Chromium back with its extension kept
        // out of its private windows.
        for (const bool back : {false, true}) {
            using Access = BrowserBlocker::Access;
            using testing::longNames::chrome;
            using testing::longNames::chromium;
            BrowserViewState state{
                .installed = {chromium, chrome}, .access = {{chromium.id, Access::denied}}, .checked = true};
            if (back) {
                state.running = {chromium.id};
                state.limits = {{chromium, BrowserBlocker::Limit::privateWindows}};
            }
            const BrowserStatusInputs inputs{.checked = true,
                                             .hasSiteRules = true,
                                             .anyConnected = back,
                                             .closesUnconnected = true,
                                             .blockPageUp = true,
                                             .installed = state.installed,
                                             .access = state.access,
                                             .running = state.running,
                                             .limits = state.limits};
            const LockQuestions locks(LockQuestions::Sources{.browsers = [&inputs] {
                return LockQuestions::Browsers{.checked = inputs.checked,
                                               .hasSiteRules = inputs.hasSiteRules,
                                               .anyConnected = inputs.anyConnected,
                                               .closesUnconnected = inputs.closesUnconnected};
            }});
            BrowserViewSource lockedBrowsers(state, {});
            testing::ScratchDefaults defaults;
            MainWindow window;
            testing::FakeLockQuestions homeLocks;
            homeLocks.exposed = [&locks] { return locks.websitesExposed(); };
            HomeView* homeView =
                showHome(window, new RootView(*defaults),
                         homeServices(homeLocks, [&inputs] { return browserStatusLine(inputs); }),
                         lockedBrowsers, false);
            const QString name =
                QStringLiteral("home-locked-%1-%2")
                    .arg(back ? QStringLiteral("private-windows") : QStringLiteral("closed"), look.name());
            save(window, name);
            EXPECT_EQ(homeView->statusWord(), localized(QStringLiteral("FOCUS ACTIVE")))
                << name.toStdString();
            testing::expectLanguageFollows(window, name, names);
            const auto* scroll = homeView->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << name.toStdString();
        }
    }
}

} // namespace
} // namespace halvenmoor
