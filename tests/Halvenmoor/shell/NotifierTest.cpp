#include "Halvenmoor/shell/Notifier.h"

#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Halvenmoor/browser/BrowserSamples.h"
#include "tests/support/RecordingNotifications.h"

namespace halvenmoor {
namespace {

using testing::RecordingCenter;

Session sessionNamed(const std::string& name) {
    Session session;
    session.id = Uuid::random();
    session.blockName = name;
    return session;
}

BlockedEvent blocked(const std::string& identifier) {
    return BlockedEvent{BlockedEvent::Kind::host, identifier, Date::fromUnix(1772442000), std::nullopt};
}

DaemonState running(const Session& session, std::vector<BlockedEvent> events = {}) {
    DaemonState state;
    state.activeSession = session;
    state.recentBlocked = std::move(events);
    return state;
}

TEST(NotifierTest, EachBlockedItemIsAnnouncedOncePerSession) {
    RecordingCenter center;
    Notifier notifier(center);
    const Session first = sessionNamed("Deep work");
    const auto state =
        running(first, {blocked("example.com"), blocked("org.example.Game"), blocked("example.com")});
    notifier.update(state, false);
    notifier.update(state, false);
    EXPECT_EQ(center.identifiers(), (std::vector<QString>{QStringLiteral("blocked-example.com"),
                                                          QStringLiteral("blocked-org.example.Game")}));
    EXPECT_EQ(std::get<1>(center.posts[0]), QStringLiteral("Blocked by Halven Moor"));
    EXPECT_EQ(std::get<2>(center.posts[0]), QStringLiteral("example.com"));

    // The session ends, then a new one blocks the same site: announced again.
    notifier.update(DaemonState{}, false);
    EXPECT_TRUE(notifier.notified().empty());
    notifier.update(running(sessionNamed("Evening"), {blocked("example.com")}), false);
    EXPECT_EQ(center.posts.size(), 3u);
}

TEST(NotifierTest, LabelsOfTheCoreAreShownByTheirDisplayName) {
    RecordingCenter center;
    Notifier notifier(center);
    notifier.update(running(sessionNamed("Focus"), {blocked("Private window")}), false);
    ASSERT_EQ(center.posts.size(), 1u);
    EXPECT_EQ(std::get<0>(center.posts[0]), QStringLiteral("blocked-Private window"));
    EXPECT_FALSE(std::get<2>(center.posts[0]).isEmpty());
}

TEST(NotifierTest, NothingIsPostedWithoutASession) {
    RecordingCenter center;
    Notifier notifier(center);
    DaemonState idle;
    idle.recentBlocked = {blocked("example.com")};
    notifier.update(idle, true);
    EXPECT_TRUE(center.posts.empty());
}

TEST(NotifierTest, TheExposedWarningComesOncePerSession) {
    RecordingCenter center;
    Notifier notifier(center);
    const Session session = sessionNamed("Deep work");
    for (const bool exposed : {true, false, true, true}) {
        notifier.update(running(session), exposed);
    }
    ASSERT_EQ(center.posts.size(), 1u);
    EXPECT_EQ(center.posts[0],
              std::make_tuple(QStringLiteral("exposed"), QStringLiteral("Deep work isn't blocking websites"),
                              QStringLiteral("Open Halven Moor and connect a browser.")));

    notifier.update(running(sessionNamed("Next")), true);
    EXPECT_EQ(center.posts.size(), 2u);
}

TEST(NotifierTest, GuardAndClosingNotices) {
    RecordingCenter center;
    Notifier notifier(center);
    notifier.guardClosed(QStringLiteral("Activity Monitor"));
    notifier.closingWarning({{"org.mozilla.firefox", "Firefox"}, 30, true});
    notifier.closingWarning({{"com.example.Odd", "Odd Browser"}, 5, false});
    notifier.post(QStringLiteral("Reading closes in 1 minute"), QStringLiteral("Save."),
                  QStringLiteral("open-ending"));
    ASSERT_EQ(center.posts.size(), 4u);
    EXPECT_EQ(center.posts[0],
              std::make_tuple(QStringLiteral("guard-Activity Monitor"),
                              QStringLiteral("Closed while locked."), QStringLiteral("Activity Monitor")));
    EXPECT_EQ(center.posts[1], std::make_tuple(QStringLiteral("closing-org.mozilla.firefox"),
                                               QStringLiteral("Firefox closes in 30 seconds"),
                                               QStringLiteral("Connect it to keep using it.")));
    EXPECT_EQ(std::get<2>(center.posts[2]),
              QStringLiteral("Halven Moor can't read it. Use a connected browser."));
    EXPECT_EQ(std::get<0>(center.posts[3]), QStringLiteral("open-ending"));
}

// The notice says what the banner and the island say: what keeps the
// browser from being read, and which of its copies close.
TEST(NotifierTest, AClosingNoticeSaysWhatIsMissingAndWhichCopyCloses) {
    RecordingCenter center;
    Notifier notifier(center);
    notifier.closingWarning(testing::privateWindowsHidden(30));
    notifier.closingWarning(testing::secondCopyUnconnected(20));
    ASSERT_EQ(center.posts.size(), 2u);
    EXPECT_EQ(center.posts[0],
              std::make_tuple(QStringLiteral("closing-org.chromium.Chromium"),
                              QStringLiteral("Chromium closes in 30 seconds"),
                              QStringLiteral("It's connected, but not in private windows. Turn on Allow in "
                                             "Incognito in its extension's details.")));
    EXPECT_EQ(std::get<2>(center.posts[1]),
              QStringLiteral("Its copy with the profile /tmp/chromium-work closes: Halven Moor's "
                             "extension isn't connected there. Connect it to keep that copy."));
}

// A newly opened copy is announced before its extension connects; once it
// does, the notice gives the new account in place of the old one, and it is
// taken away when the browser is no longer counted down. The seconds alone
// post nothing new.
TEST(NotifierTest, AClosingNoticeFollowsTheAccountAndGoesWithTheCountdown) {
    RecordingCenter center;
    Notifier notifier(center);
    const auto unconnected = testing::secondCopyUnconnected(60);
    notifier.closingWarning(unconnected);
    notifier.closingChanged({testing::secondCopyUnconnected(59)});
    EXPECT_EQ(center.posts.size(), 1u);

    BrowserClosingCountdown connected = testing::secondCopyUnconnected(58);
    connected.copies[0].lacks = BrowserClosingCopy::Lacks::privateWindows;
    notifier.closingChanged({connected});
    ASSERT_EQ(center.posts.size(), 2u);
    EXPECT_EQ(
        center.posts[1],
        std::make_tuple(QStringLiteral("closing-org.chromium.Chromium"),
                        QStringLiteral("Chromium closes in 58 seconds"),
                        QStringLiteral("Its copy with the profile /tmp/chromium-work closes: it's "
                                       "connected, but not in private windows. Turn on Allow in Incognito "
                                       "there.")));
    notifier.closingChanged({connected});
    EXPECT_EQ(center.posts.size(), 2u);
    EXPECT_TRUE(center.withdrawn.empty());

    notifier.closingChanged({});
    EXPECT_EQ(center.withdrawn, std::vector<QString>{QStringLiteral("closing-org.chromium.Chromium")});
    notifier.closingChanged({});
    EXPECT_EQ(center.withdrawn.size(), 1u);
}

} // namespace
} // namespace halvenmoor
