#include "Halvenmoor/notch/NotchPlacement.h"

#include <gtest/gtest.h>

#include "Halvenmoor/notch/NotchMode.h"

namespace halvenmoor {
namespace {

NotchScreen plainScreen(QRectF frame, double panel) {
    return NotchScreen{frame, frame.adjusted(0, panel, 0, 0), 0, std::nullopt, std::nullopt};
}

TEST(NotchPlacement, ACameraNotchIsMeasuredFromTheAreasBesideIt) {
    struct Case {
        std::optional<double> left, right;
        double width;
    };
    const Case cases[] = {
        {600, 813.0, 185}, // 99 wide
        {600, 812.0, 100},          {400, 712.0, 400},       {400, 711.0, 185},
        {std::nullopt, 700.0, 185}, {std::nullopt, {}, 185},
    };
    for (const Case& c : cases) {
        NotchScreen screen{{0, 0, 1512, 982}, {0, 38, 1512, 944}, 38, c.left, c.right};
        const auto notch = NotchPlacement::measure(screen);
        ASSERT_TRUE(notch);
        EXPECT_EQ(*notch, (NotchGeometry{c.width, 38, true}));
    }
    EXPECT_FALSE(NotchPlacement::measure(plainScreen({0, 0, 1920, 1080}, 32)));
}

TEST(NotchPlacement, TheIslandGoesToANotchedScreenElseItDrawsOneOnThePrimary) {
    NotchScreen notched{{1920, 0, 1512, 982}, {1920, 38, 1512, 944}, 38, 663.0, 664.0};
    const std::vector<NotchScreen> two{plainScreen({0, 0, 1920, 1080}, 32), notched};
    for (const bool drawn : {false, true}) {
        const auto found = NotchPlacement::locate(two, drawn);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->first, 1u);
        EXPECT_TRUE(found->second.isReal);
    }

    struct Case {
        double panel;
        double height;
    };
    for (const Case c : {Case{0, 24}, Case{32, 32}, Case{44, 40}, Case{20, 24}}) {
        const std::vector<NotchScreen> plain{plainScreen({0, 0, 1920, 1080}, c.panel),
                                             plainScreen({1920, 0, 1920, 1080}, 0)};
        EXPECT_FALSE(NotchPlacement::locate(plain, false));
        const auto found = NotchPlacement::locate(plain, true);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->first, 0u);
        EXPECT_EQ(found->second, (NotchGeometry{160, c.height, false}));
    }
    EXPECT_FALSE(NotchPlacement::locate({}, true));
}

TEST(NotchPlacement, ThePanelHangsFromTheTopCentreAndTakesClicksOnlyNearTheIsland) {
    EXPECT_EQ(NotchPlacement::panelFrame({0, 0, 1513, 982}), QRectF(437, 0, 640, 320));
    EXPECT_EQ(NotchPlacement::panelFrame({1920, 0, 1920, 1080}), QRectF(2560, 0, 640, 320));
    EXPECT_EQ(NotchPlacement::panelFrame({-1000.5, 24, 1001, 600}), QRectF(-820, 24, 640, 320));

    EXPECT_TRUE(NotchPlacement::liveRect({640, 320}, {0, 0}).isEmpty());
    EXPECT_EQ(NotchPlacement::liveRect({640, 320}, {316, 32}), QRectF(150, 0, 340, 32));
    EXPECT_EQ(NotchPlacement::liveRect({640, 320}, {480, 208}), QRectF(68, 0, 504, 208));
}

// ---- Modes -----------------------------------------------------------------

using Kind = NotchMode::Kind;

BrowserClosingCountdown closing(std::string id, long long seconds) {
    return {Browser{id, id}, seconds, true};
}

NotchPulse started() {
    return NotchPulse{NotchPulse::Started{Session{}}};
}

NotchPulse offer() {
    return NotchPulse{NotchPulse::Offer{OpenOffer{Uuid::random(), "Video", 5, 2, 3}}};
}

const NotchGeometry drawn{160, 32, false};
const NotchGeometry camera{185, 38, true};

TEST(NotchModes, ABrowserClosingSoonOrFarOffExpandsTheIsland) {
    struct Case {
        long long seconds;
        bool hovering;
        Kind kind;
    };
    const Case cases[] = {{15, false, Kind::closingExpanded},
                          {16, false, Kind::closing},
                          {53, false, Kind::closing},
                          {54, false, Kind::closingExpanded},
                          {30, true, Kind::closingExpanded}};
    for (const Case& c : cases) {
        const std::vector<BrowserClosingCountdown> list{closing("a", c.seconds + 5), closing("b", c.seconds)};
        NotchModeInputs in;
        in.closing = &list;
        in.hovering = c.hovering;
        in.geometry = drawn;
        in.pulse = started();
        in.sessionActive = true;
        EXPECT_EQ(NotchModes::choose(in).kind, c.kind) << c.seconds;
    }
    const std::vector<BrowserClosingCountdown> tie{closing("first", 20), closing("second", 20),
                                                   closing("later", 40)};
    EXPECT_EQ(NotchModes::closingCandidate(tie)->browser.id, "first");
    EXPECT_FALSE(NotchModes::closingCandidate({}));
}

TEST(NotchModes, ADrawnNotchWithoutTheSwitchShowsOnlyOffersAndPasses) {
    const OpenPass pass{Uuid::random(), "Video", Date{}, 300};
    struct Case {
        NotchGeometry geometry;
        bool onAnyDisplay;
        bool idleQuickStart;
        std::optional<NotchPulse> pulse;
        bool session;
        std::optional<OpenPass> pass;
        bool hovering;
        Kind kind;
    };
    const Case cases[] = {
        {drawn, false, true, started(), true, {}, false, Kind::hidden},
        {drawn, false, true, offer(), true, {}, false, Kind::pulse},
        {drawn, false, true, {}, true, pass, false, Kind::pass},
        {drawn, false, true, {}, false, pass, true, Kind::passExpanded},
        {drawn, true, true, {}, false, {}, false, Kind::hidden},
        {drawn, true, true, started(), true, {}, false, Kind::pulse},
        {drawn, true, true, {}, true, pass, false, Kind::session},
        {drawn, true, true, {}, true, {}, true, Kind::sessionExpanded},
        {camera, false, false, {}, false, {}, false, Kind::hidden},
        {camera, false, true, {}, false, {}, false, Kind::idle},
        {camera, false, true, {}, false, {}, true, Kind::idleExpanded},
        {camera, false, true, {}, false, pass, false, Kind::pass},
        {camera, false, true, started(), true, pass, false, Kind::pulse},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        NotchModeInputs in;
        in.geometry = c.geometry;
        in.onAnyDisplay = c.onAnyDisplay;
        in.idleQuickStart = c.idleQuickStart;
        in.pulse = c.pulse;
        in.sessionActive = c.session;
        in.pass = c.pass;
        in.hovering = c.hovering;
        const NotchMode mode = NotchModes::choose(in);
        EXPECT_EQ(mode.kind, c.kind) << "case " << index;
        if (mode.kind == Kind::pulse) {
            EXPECT_EQ(mode.pulse, c.pulse) << "case " << index;
        }
    }
}

TEST(NotchModes, EachModeHasItsSizeAndIdentity) {
    const NotchMode blocked = NotchMode::showing(
        NotchPulse{NotchPulse::Blocked{BlockedEvent{BlockedEvent::Kind::host, "x.example", Date{}, {}}}});
    const NotchMode ended = NotchMode::showing(NotchPulse{NotchPulse::Ended{std::nullopt, 1}});
    struct Case {
        NotchMode mode;
        QSizeF english;
        QString id;
    };
    const Case cases[] = {
        {NotchMode::of(Kind::hidden), {0, 0}, "hidden"},
        {NotchMode::of(Kind::idle), {185, 38}, "idle"},
        {NotchMode::of(Kind::session), {341, 38}, "session"},
        {NotchMode::of(Kind::closing), {341, 38}, "closing"},
        {NotchMode::of(Kind::idleExpanded), {400, 102}, "idleExpanded"},
        {NotchMode::of(Kind::sessionExpanded), {480, 214}, "sessionExpanded"},
        {NotchMode::of(Kind::passExpanded), {420, 102}, "passExpanded"},
        {NotchMode::showing(started()), {400, 94}, "pulse.started"},
        {blocked, {400, 90}, "pulse.blocked.x.example"},
        {ended, {420, 110}, "pulse.ended"},
        {NotchMode::showing(NotchPulse{NotchPulse::Milestone{"hourglass", "Five minutes left.", "d"}}),
         {400, 94},
         "pulse.milestone.Five minutes left."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NotchModes::islandSize(c.mode, camera, false), c.english) << c.id.toStdString();
        EXPECT_EQ(c.mode.id(), c.id);
    }
    const NotchMode session = NotchMode::of(Kind::sessionExpanded);
    EXPECT_EQ(NotchModes::islandSize(session, camera, false).height() -
                  NotchModes::islandSize(session, camera, true).height(),
              28);
    const NotchMode offered = NotchMode::showing(offer());
    EXPECT_EQ(offered.id(),
              QStringLiteral("pulse.offer.") +
                  QString::fromStdString(offered.pulse->get<NotchPulse::Offer>()->offer.blockID.text()));
    EXPECT_TRUE(NotchMode::of(Kind::pass).isCompact());
    EXPECT_FALSE(NotchMode::of(Kind::hidden).isCompact());
    EXPECT_FALSE(offered.isCompact());
}

TEST(NotchModes, TheLastMinuteOfASessionIsUrgent) {
    EXPECT_FALSE(NotchModes::isUrgent(true, 61));
    EXPECT_TRUE(NotchModes::isUrgent(true, 60));
    EXPECT_FALSE(NotchModes::isUrgent(false, 0));
}

} // namespace
} // namespace halvenmoor
