#include <QCoreApplication>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/browser/ClosingBanner.h"
#include "Halvenmoor/shell/MenuBarExtra.h"
#include "Halvenmoor/shell/MenuBarLabel.h"
#include "Halvenmoor/shell/MenuBarPanel.h"
#include "Halvenmoor/text/FormatClock.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/MenuField.h"
#include "Halvenmoor/ui/PrimaryButton.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

const Date start = Date::fromUnix(1700000000);

Session sessionEndingIn(double seconds, double length = 5400) {
    Session session;
    session.blockName = "Deep work";
    session.tier = Tier::firm;
    session.startedAt = start + seconds - length;
    session.endsAt = start + seconds;
    return session;
}

TEST(FormatClockTest, MinutesAndSecondsThenHours) {
    const std::vector<std::pair<double, QString>> cases{
        {0, QStringLiteral("00:00")},        {-5, QStringLiteral("00:00")},
        {0.2, QStringLiteral("00:01")},      {59.01, QStringLiteral("01:00")},
        {299, QStringLiteral("04:59")},      {3599.5, QStringLiteral("1:00:00")},
        {3723, QStringLiteral("1:02:03")},   {5400, QStringLiteral("1:30:00")},
        {36000, QStringLiteral("10:00:00")},
    };
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(formatClock(seconds), expected) << seconds;
    }
}

TEST(MenuBarLabelTest, ShowsTheMostUrgentCountdown) {
    struct Case {
        const char* what;
        MenuBarLabelInput input;
        MenuBarLabelContent::Kind kind;
        QString text;
        QString spoken;
    };
    const TimedOpenPass pass{QStringLiteral("Social"), start + 125};
    const TimedOpenPass longName{QStringLiteral("Twenty characters!!!"), start + 60};
    const std::vector<Case> cases{
        {"nothing",
         {{}, std::nullopt, std::nullopt, start, start},
         MenuBarLabelContent::Kind::logo,
         QString(),
         QStringLiteral("Halven Moor")},
        {"the fewest seconds",
         {{{QStringLiteral("Zen"), 12}, {QStringLiteral("Orion"), 5}},
          sessionEndingIn(600),
          pass,
          start,
          start},
         MenuBarLabelContent::Kind::closing,
         QStringLiteral("Orion 00:05"),
         QStringLiteral("Orion closes in 5 seconds")},
        {"the first on a tie",
         {{{QStringLiteral("Zen"), 5}, {QStringLiteral("Orion"), 5}},
          std::nullopt,
          std::nullopt,
          start,
          start},
         MenuBarLabelContent::Kind::closing,
         QStringLiteral("Zen 00:05"),
         QStringLiteral("Zen closes in 5 seconds")},
        {"the session over a pass",
         {{}, sessionEndingIn(5400), pass, start, start},
         MenuBarLabelContent::Kind::session,
         QStringLiteral("1:30:00"),
         QStringLiteral("1:30:00")},
        {"a pass, timed from the later clock",
         {{}, std::nullopt, pass, start, start + 5},
         MenuBarLabelContent::Kind::timedOpen,
         QStringLiteral("Social 02:00"),
         QStringLiteral("Social is open")},
        {"a pass past its end",
         {{}, std::nullopt, pass, start + 200, start},
         MenuBarLabelContent::Kind::timedOpen,
         QStringLiteral("Social 00:00"),
         QStringLiteral("Social is open")},
        {"a long name cut to 14",
         {{}, std::nullopt, longName, start, start},
         MenuBarLabelContent::Kind::timedOpen,
         QStringLiteral("Twenty charact 01:00"),
         QStringLiteral("Twenty characters!!! is open")},
        {"the session from the monitor's poll",
         {{}, sessionEndingIn(90), std::nullopt, start + 30, start + 45},
         MenuBarLabelContent::Kind::session,
         QStringLiteral("01:00"),
         QStringLiteral("01:00")},
    };
    for (const Case& c : cases) {
        const MenuBarLabelContent label = menuBarLabel(c.input);
        EXPECT_EQ(label.kind, c.kind) << c.what;
        EXPECT_EQ(label.text, c.text) << c.what;
        EXPECT_EQ(label.accessibilityLabel, c.spoken) << c.what;
    }
}

TEST(MenuBarLabelTest, CutsNamesByCharactersAsReadersSeeThem) {
    // "é" written as e and a combining accent is one character.
    const QString composed = QStringLiteral("Cafe\u0301 time");
    EXPECT_EQ(leadingCharacters(composed, 4), QStringLiteral("Cafe\u0301"));
    EXPECT_EQ(leadingCharacters(QStringLiteral("ab"), 14), QStringLiteral("ab"));
    EXPECT_EQ(leadingCharacters(QString(), 14), QString());
    EXPECT_EQ(leadingCharacters(QStringLiteral("👍🏽👍🏽👍🏽"), 2),
              QStringLiteral("👍🏽👍🏽"));
}

TEST(MenuBarLabelTest, TheTrayPictureShowsACompactCountdown) {
    const std::vector<std::pair<double, QString>> cases{
        {0, QStringLiteral("0")},      {45, QStringLiteral("45")},   {59.5, QStringLiteral("1m")},
        {60, QStringLiteral("1m")},    {61, QStringLiteral("2m")},   {1500, QStringLiteral("25m")},
        {3599, QStringLiteral("60m")}, {3600, QStringLiteral("1h")}, {7300, QStringLiteral("2h")},
    };
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(compactCountdown(seconds), expected) << seconds;
    }
    const MenuBarLabelContent label =
        menuBarLabel({{{QStringLiteral("Zen"), 9}}, std::nullopt, std::nullopt, start, start});
    EXPECT_EQ(menuBarToolTip(label), QStringLiteral("Zen 00:09\nZen closes in 9 seconds"));
    EXPECT_FALSE(menuBarIcon(label).isNull());
}

Block blockNamed(const char* name, bool empty) {
    Block block;
    block.id = Uuid::random();
    block.name = name;
    if (!empty) {
        block.websites.push_back(WebsiteRule{"example.com", false});
    } else {
        block.websites.push_back(WebsiteRule{"example.org", true}); // an exception alone blocks nothing
    }
    return block;
}

TEST(MenuBarPanelTest, StartNeedsAConnectedBrowserAndABlockThatBlocksSomething) {
    const Block full = blockNamed("Work", false);
    const Block empty = blockNamed("Nothing", true);
    struct Case {
        bool busy;
        bool connected;
        const Block* selected;
        bool expected;
    };
    const std::vector<Case> cases{
        {false, true, &full, true},    {true, true, &full, false},   {false, false, &full, false},
        {false, true, nullptr, false}, {false, true, &empty, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quickStartEnabled(c.busy, c.connected, c.selected), c.expected);
    }
}

TEST(MenuBarPanelTest, ShowsAtMostOneStatusLine) {
    const Block full = blockNamed("Work", false);
    const Block empty = blockNamed("Nothing", true);
    const QString warning = QStringLiteral("Websites aren't blocked");
    const QString connect = QStringLiteral("Connect a browser in Halven Moor to start.");
    const QString isEmpty = QStringLiteral("This block is empty.");
    struct Case {
        MenuBarBrowsers browsers;
        bool sessionRuns;
        const Block* selected;
        std::optional<MenuBarStatus> expected;
    };
    const std::vector<Case> cases{
        {{true, false, warning}, false, &empty, MenuBarStatus{warning, true}},
        {{true, false, warning}, true, nullptr, MenuBarStatus{warning, true}},
        {{true, false, std::nullopt}, false, &empty, MenuBarStatus{connect, false}},
        {{false, false, std::nullopt}, false, &empty, MenuBarStatus{isEmpty, false}},
        {{true, true, std::nullopt}, false, &empty, MenuBarStatus{isEmpty, false}},
        {{true, false, std::nullopt}, true, &empty, std::nullopt},
        {{true, true, std::nullopt}, false, &full, std::nullopt},
        {{false, false, std::nullopt}, false, nullptr, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(menuBarStatusLine(c.browsers, c.sessionRuns, c.selected), c.expected) << "case " << i;
    }
}

TEST(MenuBarPanelTest, QuickStartSelectsTheFirstBlockAndReportsFailures) {
    const Block work = blockNamed("Work", false);
    std::vector<Block> blocks;
    MenuBarPanel panel;
    EXPECT_EQ(panel.blockField()->title(), QStringLiteral("Choose a block"));
    EXPECT_FALSE(panel.startButton()->isEnabled());
    panel.setBlocks([&blocks]() -> const std::vector<Block>& { return blocks; });
    EXPECT_EQ(panel.blockField()->title(), QStringLiteral("Choose a block"));
    blocks = {work, blockNamed("Other", false)};
    panel.blocksChanged();
    panel.setBrowsers({true, true, std::nullopt});
    panel.show();
    ASSERT_EQ(panel.selectedBlockID(), work.id);
    EXPECT_EQ(panel.blockField()->title(), QStringLiteral("Work"));
    EXPECT_TRUE(panel.startButton()->isEnabled());
    EXPECT_EQ(panel.duration(), 3000);
    EXPECT_EQ(panel.tier(), Tier::firm);

    std::optional<QuickStart> asked;
    std::function<void(std::optional<LocalizedText>)> finish;
    panel.setStartSession(
        [&](const QuickStart& request, std::function<void(std::optional<LocalizedText>)> done) {
            asked = request;
            finish = std::move(done);
        });
    panel.startButton()->click();
    ASSERT_TRUE(asked);
    EXPECT_EQ(*asked, (QuickStart{work.id, 3000, Tier::firm}));
    EXPECT_TRUE(panel.isBusy());
    EXPECT_FALSE(panel.startButton()->isEnabled());
    finish(LocalizedText::lookedUp(QStringLiteral("Could not start the session.")));
    EXPECT_FALSE(panel.isBusy());
    EXPECT_EQ(panel.error(), QStringLiteral("Could not start the session."));
    // The sentence stays, in the language chosen since.
    {
        testing::LanguageScope arabic(AppLanguage::Choice::arabic);
        EXPECT_EQ(panel.error(), localized(QStringLiteral("Could not start the session.")));
        EXPECT_NE(panel.error(), QStringLiteral("Could not start the session."));
    }
    EXPECT_TRUE(panel.startButton()->isEnabled());

    panel.setSession(sessionEndingIn(600));
    EXPECT_TRUE(panel.sessionBox()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.quickStartBox()->isVisibleTo(&panel));
}

TEST(MenuBarExtraTest, WorksWithoutATray) {
    MenuBarExtra extra;
    extra.setLabelInput({{}, sessionEndingIn(60), std::nullopt, start, start});
    EXPECT_EQ(extra.label().text, QStringLiteral("01:00"));
    EXPECT_NE(extra.panel(), nullptr);
}

// A banner whose lines wrap in the narrow panel is as tall as its text needs,
// and the quick start below it keeps its full height.
TEST(MenuBarExtraTest, ThePanelMakesRoomForTextThatWraps) {
    BrowserViewSource browsers(
        BrowserViewState{.closing = {{Browser{"com.brave.Browser", "Brave"}, 1, true}}}, {});
    MenuBarExtra extra;
    MenuBarPanel& panel = *extra.panel();
    auto* banner = new ClosingBanner(browsers);
    panel.setClosingBanner(banner);
    Block block;
    block.name = "Deep work";
    block.websites.push_back(WebsiteRule{"example.com", false});
    panel.setBlocks([blocks = std::vector<Block>{block}]() -> const std::vector<Block>& { return blocks; });
    extra.showPanel(QPoint(0, 0));
    QCoreApplication::processEvents();
    EXPECT_GE(banner->height(), banner->heightForWidth(banner->width()));
    EXPECT_GE(panel.startButton()->height(), panel.startButton()->sizeHint().height());
    panel.hide();
}

} // namespace
} // namespace halvenmoor
