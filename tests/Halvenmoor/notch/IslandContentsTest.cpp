#include "Halvenmoor/notch/IslandContents.h"

#include <algorithm>

#include <QTextLayout>

#include <gtest/gtest.h>

#include "Halvenmoor/notch/IslandShapes.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/TierName.h"
#include "HalvenmoorCore/web/AdultList.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using Style = CardLine::Style;

QString text(const char* key, std::initializer_list<TextArgument> arguments = {}) {
    return localized(QString::fromUtf8(key), arguments);
}

const Date now = Date::fromUnix(1772442000);

OpenPass pass(double length, double left) {
    return OpenPass{Uuid::random(), "Video", now + left, length};
}

TEST(IslandContents, TheWingsFollowTheSessionTheClosingBrowserAndThePass) {
    EXPECT_EQ(IslandContents::sessionRow(0.25, 61, false),
              (CompactRow{RingValue{0.25, false}, ClockValue{61, false}}));
    EXPECT_EQ(IslandContents::closingRow(BrowserClosingCountdown{{"b", "B"}, 30, true}),
              (CompactRow{RingValue{0.5, true}, ClockValue{30, true}}));
    EXPECT_EQ(IslandContents::closingRow(std::nullopt), CompactRow{});

    struct Case {
        double length;
        double left;
        CompactRow row;
    };
    const Case cases[] = {
        {300, 180, {RingValue{0.6, false}, ClockValue{180, false}}},
        {300, 45, {RingValue{0.15, true}, ClockValue{45, true}}},
        {300, -1, {RingValue{0, true}, ClockValue{0, true}}}, // just over, still returned
        {0, 30, {RingValue{0, true}, ClockValue{30, true}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IslandContents::passRow(pass(c.length, c.left), now), c.row) << c.left;
    }
    EXPECT_EQ(IslandContents::passRow(std::nullopt, now), CompactRow{});
}

TEST(IslandContents, TheVerseChangesEveryFiveMinutes) {
    std::vector<Verse> verses;
    for (const char* source : {"one", "two", "three"}) {
        verses.push_back(Verse{"ع", "t", "e", source});
    }
    const Date hour = Date::fromUnix(1772442000); // a whole hour: minute 29540700, a multiple of 5
    EXPECT_EQ(IslandContents::verseAt(hour, verses), IslandContents::verseAt(hour + 299, verses));
    EXPECT_NE(IslandContents::verseAt(hour + 299, verses), IslandContents::verseAt(hour + 300, verses));
    EXPECT_FALSE(IslandContents::verseAt(hour, {}));
    EXPECT_TRUE(IslandContents::verseAt(Date{std::numeric_limits<double>::infinity()}, verses));
}

TEST(IslandContents, TheSessionCardTellsLengthProgressBlockedAndTheHold) {
    Session session;
    session.blockName = "Deep Work";
    session.tier = Tier::gentle;
    session.startedAt = now - 600;
    session.endsAt = now + 2400;
    const Verse verse{"ع", "t", "By time", "Qur'an 103:1–3"};
    std::vector<BlockedEvent> blocked;
    for (int i = 0; i < 6; ++i) {
        blocked.push_back({BlockedEvent::Kind::host, "site" + std::to_string(i) + ".example", now, {}});
    }
    blocked.push_back({BlockedEvent::Kind::app, "org.example.Game", now, {}});

    const SessionCard card = IslandContents::sessionCard(session, blocked, 0.2, 2400, verse, false);
    EXPECT_EQ(card.blockName, QStringLiteral("Deep Work"));
    EXPECT_EQ(card.tier, Tier::gentle);
    EXPECT_EQ(card.length, text("of %@", {formatDuration(3000)}));
    EXPECT_DOUBLE_EQ(card.progress, 0.2);
    EXPECT_FALSE(card.urgent);
    EXPECT_TRUE(card.hold);
    EXPECT_TRUE(card.englishLine);
    EXPECT_EQ(card.blocked,
              (BlockedSummary{7, text("%lld blocked", {7}), QStringLiteral("org.example.Game")}));

    session.tier = Tier::firm;
    blocked.push_back({BlockedEvent::Kind::host, std::string(AdultList::label), now, {}});
    const SessionCard firm = IslandContents::sessionCard(session, blocked, 0.98, 60, verse, true);
    EXPECT_FALSE(firm.hold);
    EXPECT_TRUE(firm.urgent);
    EXPECT_FALSE(firm.englishLine);
    EXPECT_TRUE(firm.sourceTrailing);
    EXPECT_EQ(firm.blocked.newest, localized(QString::fromUtf8(AdultList::label.data())));

    const SessionCard none = IslandContents::sessionCard(std::nullopt, {}, 0, 0, std::nullopt, false);
    EXPECT_TRUE(none.blockName.isEmpty());
    EXPECT_FALSE(none.tier);
    EXPECT_FALSE(none.hold);
    EXPECT_EQ(none.length, text("of %@", {formatDuration(0)}));
    EXPECT_EQ(none.blocked, (BlockedSummary{0, text("Nothing blocked yet"), {}}));
}

TEST(IslandContents, TheIdleCardOffersTheLastSessionWhenItCanStart) {
    struct Line {
        bool connected;
        double focused;
        std::int64_t streak;
        QString line;
    };
    const Line lines[] = {
        {false, 5000, 9, text("Connect a browser in Halven Moor first.")},
        {true, 59, 9, text("Start your last session again.")},
        {true, 1500, 1, text("%@ focused today.", {formatDuration(1500)})},
        {true, 1500, 3, text("%@ focused today · Day %lld.", {formatDuration(1500), 3})},
    };
    for (const Line& l : lines) {
        EXPECT_EQ(IslandContents::focusLine(l.connected, l.focused, l.streak), l.line);
    }

    Block focus;
    focus.name = "Focus";
    focus.apps.push_back(AppRule{"org.example.Game", "Game", std::nullopt});
    const NotchModel::QuickStart quick{focus, 1500, Tier::firm};
    const IdleCard ready = IslandContents::idleCard(quick, true, false, 0, 0);
    EXPECT_EQ(ready.title, text("%@ · %@ · %@", {"Focus", tierName(Tier::firm), formatDuration(1500)}));
    EXPECT_TRUE(ready.start);
    EXPECT_EQ(ready.button, text("Start"));
    EXPECT_FALSE(IslandContents::idleCard(quick, false, false, 0, 0).start);
    EXPECT_FALSE(IslandContents::idleCard(quick, true, true, 0, 0).start);
    EXPECT_FALSE(
        IslandContents::idleCard(NotchModel::QuickStart{Block{}, 1500, Tier::firm}, true, false, 0, 0).start)
        << "an empty block";
    const IdleCard none = IslandContents::idleCard(std::nullopt, true, false, 0, 0);
    EXPECT_EQ(none.title, text("No blocks yet"));
    EXPECT_EQ(none.detail, text("Create one in Halven Moor to start from here."));
    EXPECT_EQ(none.button, text("Open"));
}

TEST(IslandContents, ThePassAndClosingCardsCountDown) {
    const auto running = IslandContents::passCard(pass(300, 90), now);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->ring, (RingValue{0.3, false}));
    EXPECT_EQ(running->title, text("%@ is open", {"Video"}));
    EXPECT_EQ(running->detail, text("Blocked again at %@", {formattedTime(now + 90)}));
    EXPECT_EQ(running->button, text("Close now"));
    EXPECT_TRUE(IslandContents::passCard(pass(300, 60), now)->ring.urgent);
    EXPECT_EQ(IslandContents::passCard(pass(300, -5), now)->clock, (ClockValue{0, true}));
    EXPECT_FALSE(IslandContents::passCard(std::nullopt, now));

    const BrowserClosingCountdown unreadable{{"org.example.Reader", "Reader"}, 12, false};
    const auto card = IslandContents::closingCard(unreadable, std::nullopt);
    ASSERT_TRUE(card);
    EXPECT_DOUBLE_EQ(card->ring, 0.2);
    EXPECT_EQ(card->seconds, 12);
    EXPECT_EQ(card->detail, text("Halven Moor can't read it. Use a connected browser."));
    EXPECT_FALSE(card->button);
    const BrowserClosingCountdown connectable{{"org.chromium.Chromium", "Chromium"}, 40, true};
    EXPECT_EQ(IslandContents::closingCard(connectable, std::nullopt)->button, text("Connect"));
    EXPECT_EQ(IslandContents::closingCard(connectable, "org.chromium.Chromium")->button, text("Asking…"));
    EXPECT_EQ(IslandContents::closingCard(connectable, "com.google.Chrome")->button, text("Connect"));
    // The app's own account of the browser, when it gives one, is the detail.
    const QString account = QStringLiteral("It's connected, but not in private windows.");
    EXPECT_EQ(IslandContents::closingCard(connectable, std::nullopt, account)->detail, account);
    EXPECT_EQ(IslandContents::closingCard(connectable, std::nullopt)->detail,
              text("Connect it to keep using it."));
    // And its button offers the app's fix, or none.
    const std::optional<QString> allow = QStringLiteral("Allow in Incognito");
    EXPECT_EQ(IslandContents::closingCard(connectable, std::nullopt, account, allow)->button, allow);
    EXPECT_EQ(IslandContents::closingCard(connectable, "org.chromium.Chromium", account, allow)->button,
              text("Asking…"));
    EXPECT_FALSE(
        IslandContents::closingCard(connectable, std::nullopt, account, std::optional<QString>())->button);
}

TEST(IslandContents, EachPulseHasItsCard) {
    Session session;
    session.blockName = "Deep Work";
    session.tier = Tier::firm;
    session.startedAt = now;
    session.endsAt = now + 5400;
    SessionRecord record;
    record.blockName = "Deep Work";
    record.startedAt = now;
    record.endedAt = now + 1500;
    SessionRecord early = record;
    early.endedEarly = true;
    const QString ranFor = text("%@ of %@", {formatDuration(1500), "Deep Work"});

    struct Case {
        NotchPulse pulse;
        PulseCard card;
    };
    const Case cases[] = {
        {{NotchPulse::Started{session}},
         {PulseCard::Mark::symbol,
          "lock.fill",
          IslandInk::accent,
          {{text("Bismillah."), Style::title},
           {text("%@ · %@ · %@", {"Deep Work", tierName(Tier::firm), formatDuration(5400)}), Style::detail}},
          {}}},
        {{NotchPulse::Blocked{{BlockedEvent::Kind::host, "video.example", now, {}}}},
         {PulseCard::Mark::symbol,
          "hand.raised.fill",
          IslandInk::red,
          {{text("Website blocked"), Style::caption}, {"video.example", Style::struck}},
          {}}},
        {{NotchPulse::Blocked{{BlockedEvent::Kind::app, "org.example.Game", now, {}}}},
         {PulseCard::Mark::symbol,
          "hand.raised.fill",
          IslandInk::red,
          {{text("App blocked"), Style::caption}, {"org.example.Game", Style::struck}},
          {}}},
        {{NotchPulse::Ended{record, 3}},
         {PulseCard::Mark::checkmark,
          {},
          IslandInk::secondary,
          {{text("Alhamdulillah."), Style::title},
           {ranFor, Style::detailLine},
           {text("Day %lld in a row", {3}), Style::streak}},
          {}}},
        {{NotchPulse::Ended{record, 1}},
         {PulseCard::Mark::checkmark,
          {},
          IslandInk::secondary,
          {{text("Alhamdulillah."), Style::title}, {ranFor, Style::detailLine}},
          {}}},
        {{NotchPulse::Ended{early, 5}},
         {PulseCard::Mark::checkmark,
          {},
          IslandInk::secondary,
          {{text("Session ended early."), Style::title}, {ranFor, Style::detailLine}},
          {}}},
        {{NotchPulse::Ended{std::nullopt, 5}},
         {PulseCard::Mark::checkmark,
          {},
          IslandInk::secondary,
          {{text("Alhamdulillah."), Style::title}},
          {}}},
        {{NotchPulse::Failed{"Could not start the session."}},
         {PulseCard::Mark::symbol,
          "exclamationmark.triangle.fill",
          IslandInk::amber,
          {{text("Could not start"), Style::title}, {"Could not start the session.", Style::detail}},
          {}}},
        {{NotchPulse::Milestone{"circle.lefthalf.filled", "Halfway there.", "10 min to go."}},
         {PulseCard::Mark::symbol,
          "circle.lefthalf.filled",
          IslandInk::secondary,
          {{"Halfway there.", Style::title}, {"10 min to go.", Style::detail}},
          {}}},
        {{NotchPulse::Offer{OpenOffer{Uuid{}, "Safari", 5, 2, 3}}},
         {PulseCard::Mark::symbol,
          "hourglass",
          IslandInk::accent,
          {{text("%@ is blocked", {"Safari"}), Style::pairTitle},
           {text("%lld of %lld left today", {2, 3}), Style::detail}},
          text("Open for %lld min", {5})}},
        {{NotchPulse::Starting{}},
         {PulseCard::Mark::spinner,
          {},
          IslandInk::secondary,
          {{text("Starting…"), Style::title}, {text("Snapshotting your block."), Style::detail}},
          {}}},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        EXPECT_EQ(IslandContents::pulseCard(cases[index].pulse), cases[index].card) << "case " << index;
    }
}

// Where a line laid out in a direction puts the middle of the character at
// `index`.
qreal middleOf(const QString& line, qsizetype index, Qt::LayoutDirection direction) {
    QTextLayout layout(line, QFont());
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine laid = layout.createLine();
    laid.setLineWidth(10000);
    layout.endLayout();
    return (laid.cursorToX(static_cast<int>(index)) + laid.cursorToX(static_cast<int>(index) + 1)) / 2;
}

// In Arabic the offer's title, which opens with a Latin block name, reads
// from the right, the name first, whichever way the island lays the line
// out (its own layout goes left to right).
TEST(IslandContents, TheOfferTitleReadsFromTheRightInArabic) {
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    const QString title =
        IslandContents::pulseCard(NotchPulse{NotchPulse::Offer{OpenOffer{Uuid{}, "Social", 5, 2, 3}}})
            .lines.at(0)
            .text;
    const auto arabicLetter =
        std::find_if(title.begin(), title.end(), [](QChar c) { return c.direction() == QChar::DirAL; });
    ASSERT_NE(arabicLetter, title.end()) << title.toStdString();
    ASSERT_GE(title.indexOf(QStringLiteral("Social")), 0) << title.toStdString();
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        EXPECT_GT(middleOf(title, title.indexOf(QStringLiteral("Social")), direction),
                  middleOf(title, arabicLetter - title.begin(), direction))
            << title.toStdString() << ", laid out " << static_cast<int>(direction);
    }
}

TEST(IslandShapes, TheShakeFadesAndTheBarKeepsANub) {
    EXPECT_NEAR(IslandShapes::shakeOffset(0.5), -2.5, 1e-9);
    for (const qreal whole : {0.0, 1.0, 7.0}) {
        EXPECT_NEAR(IslandShapes::shakeOffset(whole), 0, 1e-9);
    }
    EXPECT_EQ(IslandShapes::barFill(200, 0), 3);
    EXPECT_EQ(IslandShapes::barFill(200, 0.5), 100);
    EXPECT_EQ(IslandShapes::barFill(200, 7), 200);

    // The flares reach past the sides by the top radius; the bottom is flat.
    const QRectF bounds = IslandShapes::notch({100, 0, 200, 38}, 9.5, 15.2).boundingRect();
    EXPECT_EQ(bounds, QRectF(90.5, 0, 219, 38));
    const QPainterPath tick = IslandShapes::tick({0, 0, 100, 100});
    EXPECT_EQ(tick.elementAt(1), QPointF(38, 90));
    EXPECT_EQ(tick.currentPosition(), QPointF(100, 15));
}

} // namespace
} // namespace halvenmoor
