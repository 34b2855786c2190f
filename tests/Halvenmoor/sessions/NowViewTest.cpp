#include "Halvenmoor/sessions/NowView.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/sessions/ActiveSessionView.h"
#include "Halvenmoor/sessions/FirmExitSheet.h"
#include "Halvenmoor/sessions/IdleSessionCard.h"
#include "Halvenmoor/sessions/NowViewModel.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "tests/support/FakeClock.h"

namespace halvenmoor {
namespace {

struct NowScene {
    DaemonState state;
    Date now = Date::fromUnix(1772442000);
    int endRequests = 0;

    SessionViewServices services() {
        SessionViewServices s;
        s.session.block = [](const Uuid&) { return std::optional<Block>(); };
        s.session.requestEnd =
            [this](QObject*, std::function<void(std::optional<EndChallenge>, std::exception_ptr)> done) {
                ++endRequests;
                done(EndChallenge::firm("abc", now + 900), nullptr);
            };
        s.session.refresh = [](QObject*, std::function<void()> done) { done(); };
        s.state = [this]() -> const DaemonState& { return state; };
        s.now = [this] { return now; };
        s.blocks = [blocks = std::vector<Block>{}]() -> const std::vector<Block>& { return blocks; };
        s.browserConnected = [] { return true; };
        s.browserWarning = [] { return std::optional<QString>(); };
        return s;
    }

    Session session(Tier tier) const {
        Session running;
        running.id = Uuid::random();
        running.blockName = "Focus";
        running.tier = tier;
        running.startedAt = now - 600;
        running.endsAt = now + 2400;
        return running;
    }
};

QStringList texts(const QWidget& view) {
    QStringList shown;
    for (const auto* label : view.findChildren<TextLabel*>()) {
        if (label->isVisibleTo(&view)) {
            shown << label->text();
        }
    }
    return shown;
}

TEST(NowView, AWaitingFirmEndKeepsTheScreenAndItsSheet) {
    NowScene scene;
    scene.state.activeSession = scene.session(Tier::firm);
    NowView view(scene.services());
    ActiveSessionView* active = view.active();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->countdown(), nullptr);

    view.model().requestEnd();
    ASSERT_EQ(scene.endRequests, 1);
    auto* sheet = active->findChild<FirmExitSheet*>();
    ASSERT_NE(sheet, nullptr);
    scene.state.activeSession->pendingEnd = PendingEnd{scene.now, scene.now + 900};
    scene.now = scene.now + 60.4;
    view.refresh();
    EXPECT_EQ(view.active(), active) << "the same screen, not a new one";
    EXPECT_EQ(active->findChild<FirmExitSheet*>(), sheet);
    ASSERT_NE(active->countdown(), nullptr);
    EXPECT_EQ(active->countdown()->text(), QStringLiteral("Ending in 14:00"));
    scene.now = scene.now + 2000; // past the wait: never a negative time
    view.refresh();
    EXPECT_EQ(active->countdown()->text(), QStringLiteral("Ending in 00:00"));
}

TEST(NowView, ALockedSessionHasNoWayOutAndTheEndShowsTheNewestThreeRecords) {
    NowScene scene;
    scene.state.activeSession = scene.session(Tier::locked);
    NowView view(scene.services());
    ASSERT_NE(view.active(), nullptr);
    EXPECT_EQ(view.active()->holdButton(), nullptr);
    EXPECT_EQ(view.active()->countdown(), nullptr);
    scene.state.recentBlocked = {};
    view.refresh();
    EXPECT_TRUE(texts(view).contains(QStringLiteral("Blocked so far · 0")));

    scene.state.activeSession.reset();
    for (const char* name : {"A", "B", "C", "D"}) {
        scene.state.recentRecords.push_back(SessionRecord{Uuid::random(), name, Tier::gentle, scene.now - 600,
                                                          scene.now, false, std::nullopt});
    }
    view.refresh();
    ASSERT_EQ(view.active(), nullptr);
    ASSERT_NE(view.idleCard(), nullptr);
    QStringList names;
    for (const QString& text : texts(view)) {
        if (text.size() == 1) {
            names << text;
        }
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B")}));
}

// The start form takes the place of a session ended by holding: a click
// that lands on Start as it appears was meant for the screen before it.
TEST(NowView, AClickOnStartAsTheFormAppearsStartsNothing) {
    NowScene scene;
    Block focus;
    focus.id = Uuid::random();
    focus.name = "Focus";
    focus.websites.push_back(WebsiteRule{"example.com", false});
    auto clock = std::make_shared<testing::FakeClock>();
    std::vector<Tier> started;
    SessionViewServices services = scene.services();
    const std::vector<Block> blocks{focus};
    services.blocks = [&]() -> const std::vector<Block>& { return blocks; };
    services.session.block = [&](const Uuid&) { return std::optional<Block>(focus); };
    services.session.startSession = [&](const StartSessionRequest& request, QObject*,
                                        std::function<void(std::exception_ptr)> done) {
        started.push_back(request.tier);
        done(nullptr);
    };
    services.clock = clock;
    scene.state.activeSession = scene.session(Tier::gentle);
    NowView view(services);
    view.show();
    scene.state.activeSession.reset();
    view.refresh();
    IdleSessionCard* card = view.idleCard();
    ASSERT_NE(card, nullptr);
    // It appears once the page holding it is shown, as in a window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isVisible(); }, 10000));
    ASSERT_TRUE(card->startButton()->isEnabled());

    card->startButton()->click();
    clock->advance(0.9);
    card->startButton()->click();
    EXPECT_TRUE(started.empty());
    clock->advance(0.2);
    card->startButton()->click();
    EXPECT_EQ(started.size(), 1u);
}

} // namespace
} // namespace halvenmoor

namespace halvenmoor {
namespace {

TEST(FirmExitSheet, AWrongKeyStartsOverAndTheWholeTextEndsTheSession) {
    NowScene scene;
    SessionViewServices services = scene.services();
    std::vector<std::string> submitted;
    services.session.submitEndChallenge = [&](const std::string& typed, QObject*,
                                              std::function<void(bool)> done) {
        submitted.push_back(typed);
        done(true);
    };
    std::function<void(const QString&)> type;
    services.typingField = [&](QWidget* parent, std::function<void(const QString&)> typed,
                               std::function<void()>) {
        type = std::move(typed);
        return SessionViewServices::TypingField{new QWidget(parent), [](const QString&) {}};
    };
    NowViewModel model(services.session);
    model.setChallenge(EndChallenge::firm("abc", scene.now + 900));
    FirmExitSheet sheet(services, model, ChallengeSpec::standard());
    ASSERT_TRUE(type);
    type(QStringLiteral("a"));
    EXPECT_EQ(sheet.counterText(), QStringLiteral("\u200E1 / 3"));
    type(QStringLiteral("ax"));
    EXPECT_EQ(model.typed(), QString());
    EXPECT_TRUE(sheet.isFlashing());
    EXPECT_TRUE(submitted.empty());
    type(QStringLiteral("a"));
    type(QStringLiteral("ab"));
    type(QStringLiteral("abc"));
    EXPECT_EQ(submitted, std::vector<std::string>{"abc"});
    EXPECT_EQ(model.challenge(), std::nullopt);
}

} // namespace
} // namespace halvenmoor
