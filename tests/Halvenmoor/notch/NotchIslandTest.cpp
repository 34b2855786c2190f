// The island's window, its contents from the model and the app's state, and
// its settings section, on the screens the test's display has.

#include <cmath>
#include <cstdint>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/BrowserStatusLine.h"
#include "Halvenmoor/notch/IslandWidgets.h"
#include "Halvenmoor/notch/NotchController.h"
#include "Halvenmoor/notch/NotchModel.h"
#include "Halvenmoor/notch/NotchSection.h"
#include "Halvenmoor/notch/NotchSettings.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/ui/ToggleRow.h"
#include "HalvenmoorCore/model/Verse.h"
#include "tests/Halvenmoor/browser/BrowserSamples.h"
#include "tests/Halvenmoor/ui/LongNames.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/support/AppScopes.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

// The app's side of the island, as plain values the test sets.
struct Island {
    Island() : settings(*defaults) {
        defaults->setValue(QStringLiteral("notchTipShown"), true);
        NotchModel::Services modelServices;
        modelServices.settings = &settings;
        model = std::make_unique<NotchModel>(std::move(modelServices));
        NotchViewServices& view = services.view;
        view.model = model.get();
        view.settings = &settings;
        view.closing = [this] { return closing; };
        // As the shell gives it: the browser views' account of the browser,
        // in the island's words.
        view.closingDetail = [](const BrowserClosingCountdown& closing) {
            return browserClosingDetail(closing, ClosingWording::brief);
        };
        view.closingFix = [](const BrowserClosingCountdown& closing) {
            return closing.canConnect ? browserFixTitle(closing.account().fix()) : std::nullopt;
        };
        view.pass = [this](Date) { return pass; };
        view.session = [this] { return session; };
        view.progress = [this] { return progress; };
        view.remaining = [this] { return remaining; };
        view.blocked = [this] { return blocked; };
        view.monitorNow = [this] { return monitor; };
        view.openBlock = [this](const Uuid& id) { opened.push_back(id); };
        view.follow = [this](QObject* context, std::function<void()> changed) {
            QObject::connect(&changes, &QTimer::timeout, context, changed);
        };
        services.hasSomethingToShow = [this] { return pass.has_value(); };
    }
    // Tells the island that what it reads has changed.
    void changed() { emit changes.timeout({}); }

    testing::ScratchDefaults defaults;
    NotchSettings settings;
    std::unique_ptr<NotchModel> model;
    NotchController::Services services;
    std::vector<BrowserClosingCountdown> closing;
    std::optional<OpenPass> pass;
    std::optional<Session> session;
    double progress = 0;
    double remaining = 0;
    std::vector<BlockedEvent> blocked;
    Date monitor; // the daemon's time; the island's clock never runs behind it
    std::vector<Uuid> opened;
    QTimer changes;
};

// A moment to come when the island shows the verse at `index`.
Date showingVerse(std::size_t index) {
    const double cycle = 300.0 * static_cast<double>(Verses::all().size());
    const double start = std::ceil(Date::now().unix() / cycle + 1) * cycle;
    return Date::fromUnix(start + 300.0 * static_cast<double>(index) + 30);
}

// Every text of the island shows whole: none is cut short, none is taller
// than its box. A block's or a browser's name longer than the island's line
// ends in an ellipsis instead.
void expectNoTextCut(const QWidget& root, const QString& name) {
    for (const IslandText* text : root.findChildren<IslandText*>()) {
        if (!text->isVisibleTo(&root)) {
            continue;
        }
        const QStringList names = testing::longNames::userTexts();
        const bool named =
            std::ranges::any_of(names, [&](const QString& each) { return text->text().contains(each); });
        EXPECT_TRUE(!text->isElided() || named) << name.toStdString() << ": " << text->text().toStdString();
        EXPECT_LE(text->linesHeight(), text->height())
            << name.toStdString() << ": " << text->text().toStdString();
        const QRect box(text->mapTo(&root, QPoint(0, 0)), text->size());
        EXPECT_TRUE(root.rect().contains(box)) << name.toStdString() << ": " << text->text().toStdString();
    }
}

Session running(double length, double gone) {
    Session session;
    session.id = Uuid::random();
    session.blockName = "Deep work";
    session.tier = Tier::gentle;
    session.startedAt = Date::now() - gone;
    session.endsAt = session.startedAt + length;
    return session;
}

// The island's view alone in a window of 640 × 320, hovering nothing
// wherever the test's pointer is.
struct IslandPanel {
    explicit IslandPanel(const NotchViewServices& services) {
        panel.setFixedSize(640, 320);
        view = new NotchView(NotchGeometry{160, 32, false}, services, {}, &panel);
        view->setGeometry(panel.rect());
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        panel.show();
    }
    QWidget panel;
    NotchView* view = nullptr;
};

class NotchIslandTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setAnimationsEnabled(false);
        installAppLook();
    }
    static void TearDownTestSuite() { setAnimationsEnabled(true); }

    // Whether the controller's window is up within seconds.
    static bool windowShows(NotchController& controller) {
        return QTest::qWaitFor([&] { return controller.window() && controller.window()->isVisible(); },
                               10000);
    }
};

TEST_F(NotchIslandTest, AClosingBrowserShowsAtTheTopCentreUntilTheSwitchGoesOff) {
    Island island;
    island.session = running(1500, 300);
    island.closing = {{Browser{"org.example.Browser", "Example"}, 30, true}};
    NotchController controller(island.services);
    controller.start();
    ASSERT_TRUE(windowShows(controller));
    NotchWindow& window = *controller.window();
    const Qt::WindowFlags flags = window.windowFlags();
    for (const Qt::WindowType flag :
         {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus}) {
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    }
    EXPECT_EQ(window.focusPolicy(), Qt::NoFocus);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window.size(), QSize(640, 320));
    EXPECT_EQ(window.y(), screen.top());
    EXPECT_EQ(window.x(), qRound(QRectF(screen).center().x() - 320));
    // 30 seconds lie inside the compact closing window.
    ASSERT_EQ(window.view()->mode().kind, NotchMode::Kind::closing);
    const auto clocks = window.view()->findChildren<IslandCountdown*>();
    ASSERT_EQ(clocks.size(), 1);
    EXPECT_EQ(clocks.front()->text(), QStringLiteral("00:30"));
    // Only the island and 12 points each side take clicks.
    EXPECT_EQ(window.liveRect(), QRectF(320 - (160 + 156) / 2.0 - 12, 0, 160 + 156 + 24, 24));
    EXPECT_FALSE(window.mask().contains(QPoint(5, 200)));

    island.closing.front().seconds = 29;
    island.changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clocks.front()->text() == QStringLiteral("00:29"); }, 10000));

    island.settings.setValue(NotchSettings::enabledKey, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.window() == nullptr; }, 10000));
    island.settings.setValue(NotchSettings::enabledKey, true);
    ASSERT_TRUE(windowShows(controller));
}

TEST_F(NotchIslandTest, ADrawnNotchShowsASessionOnlyWhenAskedTo) {
    Island island;
    island.session = running(1500, 300);
    island.remaining = 1200;
    island.progress = 0.2;
    NotchController controller(island.services);
    controller.start();
    controller.update();
    EXPECT_EQ(controller.window(), nullptr);
    island.settings.setValue(NotchSettings::onAnyDisplayKey, true);
    ASSERT_TRUE(windowShows(controller));
    NotchView& view = *controller.window()->view();
    EXPECT_EQ(view.mode().kind, NotchMode::Kind::session);
    EXPECT_FALSE(view.geometry().isReal);
    EXPECT_EQ(view.geometry().width, 160);
    EXPECT_EQ(view.findChildren<IslandCountdown*>().front()->text(), QStringLiteral("20:00"));
    // A blocked site: the pulse card replaces the row; a tap takes it away.
    island.model->show(NotchPulse{NotchPulse::Blocked{
        BlockedEvent{BlockedEvent::Kind::host, "example.com", Date::now(), std::nullopt}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.mode().kind == NotchMode::Kind::pulse; }, 10000));
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.islandRect().center().toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.mode().kind == NotchMode::Kind::session; }, 10000));
}

TEST_F(NotchIslandTest, AnOfferOpensItsBlockThroughTheApp) {
    Island island;
    NotchController controller(island.services);
    controller.start();
    const Uuid block = Uuid::random();
    island.model->show(NotchPulse{NotchPulse::Offer{OpenOffer{block, "Social", 10, 2, 3}}});
    ASSERT_TRUE(windowShows(controller));
    const auto buttons = controller.window()->view()->findChildren<IslandButton*>();
    ASSERT_EQ(buttons.size(), 1);
    buttons.front()->click();
    EXPECT_EQ(island.opened, std::vector<Uuid>{block});
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.window() == nullptr; }, 10000));
}

TEST_F(NotchIslandTest, CloseNowEndsThePassAtOnceAndLeavesOnlyTheBand) {
    testing::TempFolder folder;
    OpenPasses passes(folder.path());
    Block block;
    block.name = "Social";
    block.isEnabled = true;
    block.openLimit = OpenLimit{3, 5};
    const std::vector<Block> blocks{block};
    const PlacePresence presence;
    ASSERT_TRUE(passes.grant(block, Date::now()));
    Island island;
    island.services.view.pass = [&](Date now) {
        return OpenDecisions(blocks, presence, false, passes).firstPass(now);
    };
    island.services.view.closePass = [&](const Uuid& id) { passes.close(id); };
    passes.onChange = [&] { island.changed(); };
    island.model->setHovering(true);
    IslandPanel shown(island.services.view);
    NotchView* view = shown.view;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.panel));
    ASSERT_EQ(view->mode().kind, NotchMode::Kind::passExpanded);
    QPointer<QWidget> card = view->content();
    ASSERT_NE(card, nullptr);
    const auto buttons = card->findChildren<IslandButton*>();
    ASSERT_EQ(buttons.size(), 1);
    IslandButton* close = buttons.front();
    EXPECT_EQ(close->text(), text("Close now"));
    EXPECT_FALSE(close->prominent());
    const auto clocks = card->findChildren<IslandCountdown*>();
    ASSERT_EQ(clocks.size(), 1);
    ASSERT_TRUE(clocks.front()->isVisibleTo(card));

    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    EXPECT_FALSE(passes.isOpen(block.id, Date::now())) << "the pass ends at once";
    EXPECT_FALSE(passes.usage().at(block.id).passUntil.has_value());
    EXPECT_EQ(passes.usage().at(block.id).used, 1) << "the open stays counted";
    // The card that was pressed goes only after the press has ended, and
    // until then keeps only its band; the island no longer shows a pass.
    ASSERT_FALSE(card.isNull());
    EXPECT_FALSE(clocks.front()->isVisibleTo(card));
    EXPECT_FALSE(close->isVisibleTo(card));
    EXPECT_NE(view->mode().kind, NotchMode::Kind::passExpanded);
}

// The closing card says what the banner and the notification say: what
// keeps the browser from being read, and which of its copies close.
TEST_F(NotchIslandTest, TheClosingCardSaysWhatIsMissingAndWhichCopyCloses) {
    struct Case {
        const char* what;
        BrowserClosingCountdown closing;
        QString detail;
    };
    using Lacks = BrowserClosingCopy::Lacks;
    // Debian's Chromium by the name its desktop entry gives it, in two
    // copies each missing something, in long folders: the most there is to say.
    const Browser debian{"org.chromium.Chromium", "Chromium Web Browser"};
    const std::vector<Case> cases{
        {"connected but not in private windows", testing::privateWindowsHidden(10),
         QStringLiteral("Its extension needs Allow in Incognito.")},
        {"a second copy without its extension", testing::secondCopyUnconnected(10),
         QStringLiteral("Its copy in chromium-\u2060work lacks Halven Moor's extension.")},
        {"two copies, each missing something",
         {debian,
          10,
          true,
          {{"/home/samantha/projects/client-work/chromium-work-profile", Lacks::extension},
           {"/home/samantha/.config/chromium", Lacks::privateWindows}},
          2},
         QStringLiteral("Its copy in chromium-\u2060work-\u2060profile lacks Halven Moor's extension. Its "
                        "copy in chromium "
                        "needs Allow in Incognito.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Island island;
        island.closing = {c.closing};
        IslandPanel shown(island.services.view);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.panel));
        ASSERT_EQ(shown.view->mode().kind, NotchMode::Kind::closingExpanded);
        QWidget* card = shown.view->content();
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(testing::waitForLayout(shown.panel));
        QStringList texts;
        for (const IslandText* each : card->findChildren<IslandText*>()) {
            texts << each->text();
        }
        EXPECT_TRUE(texts.contains(c.detail)) << texts.join('|').toStdString();
        EXPECT_EQ(card->findChildren<IslandButton*>().size(), 1);
        expectNoTextCut(*card, QString::fromUtf8(c.what));
    }
}

TEST_F(NotchIslandTest, ABrowserItCantReadShowsItsSecondsOnTheDialAndNoButton) {
    Island island;
    island.closing = {{Browser{"org.example.Reader", "Reader"}, 12, false}};
    IslandPanel shown(island.services.view);
    NotchView* view = shown.view;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.panel));
    ASSERT_EQ(view->mode().kind, NotchMode::Kind::closingExpanded);
    QWidget* card = view->content();
    ASSERT_NE(card, nullptr);
    const auto rings = card->findChildren<IslandRing*>();
    const auto numbers = card->findChildren<IslandCountdown*>();
    ASSERT_EQ(rings.size(), 1);
    ASSERT_EQ(numbers.size(), 1);
    IslandRing* ring = rings.front();
    IslandCountdown* number = numbers.front();
    EXPECT_EQ(ring->value(), (RingValue{0.2, true}));
    EXPECT_EQ(number->text(), QStringLiteral("12"));
    EXPECT_EQ(number->amber(), 1);
    // The number stands on the ring's centre.
    const QPoint ringCentre = ring->mapTo(card, ring->rect().center());
    const QPoint numberCentre = number->mapTo(card, number->rect().center());
    EXPECT_LE((ringCentre - numberCentre).manhattanLength(), 2);
    QStringList texts;
    for (const IslandText* each : card->findChildren<IslandText*>()) {
        texts << each->text();
    }
    EXPECT_TRUE(texts.contains(text("%@ is about to close", {"Reader"}))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(text("Halven Moor can't read it. Use a connected browser.")));
    EXPECT_TRUE(card->findChildren<IslandButton*>().isEmpty());

    // A second later the number rolls down to 11, and with motion reduced
    // it changes at once.
    setAnimationsEnabled(true);
    struct Still {
        ~Still() { setAnimationsEnabled(false); }
    } still;
    island.closing.front().seconds = 11;
    island.changed();
    EXPECT_EQ(number->text(), QStringLiteral("11"));
    EXPECT_TRUE(number->isMoving());
    EXPECT_LT(number->rolled(), 1);
    ASSERT_TRUE(testing::waitUntil([&] { return !number->isMoving(); }, std::chrono::seconds(5)));
    setAnimationsEnabled(false);
    island.closing.front().seconds = 10;
    island.changed();
    EXPECT_EQ(number->text(), QStringLiteral("10"));
    EXPECT_FALSE(number->isMoving());
    EXPECT_EQ(number->rolled(), 1);
    EXPECT_EQ(ring->value(), (RingValue{10.0 / 60, true}));
}

TEST_F(NotchIslandTest, TheIslandMovesOnlyWhileItChangesAndIsSeen) {
    using namespace std::chrono_literals;
    setAnimationsEnabled(true);
    struct Still {
        ~Still() { setAnimationsEnabled(false); }
    } still;
    Island island;
    island.settings.setValue(NotchSettings::onAnyDisplayKey, true);
    island.session = running(1500, 300);
    island.remaining = 1200;
    island.progress = 0.2;
    IslandPanel shown(island.services.view);
    QWidget& panel = shown.panel;
    NotchView* view = shown.view;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto atRest = [&] {
        return !view->isAnimating() && view->drawnIslandRect() == view->islandRect() &&
               view->leavingCount() == 0 && view->extent() == view->islandSize() &&
               (!view->content() || !view->content()->graphicsEffect());
    };
    // The first frame stands still.
    EXPECT_TRUE(atRest());

    // Hovered, it springs open: the row fades out under the card coming in,
    // and the window keeps room for the larger of the two.
    island.model->setHovering(true);
    ASSERT_EQ(view->mode().kind, NotchMode::Kind::sessionExpanded);
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->leavingCount(), 1);
    EXPECT_NE(view->content()->graphicsEffect(), nullptr);
    EXPECT_EQ(view->extent(), QSizeF(480, 32 + 176));
    ASSERT_TRUE(testing::waitUntil(atRest, 5s));

    // A blocked site shakes it once, and the card replaces the session's.
    island.model->show(NotchPulse{NotchPulse::Blocked{
        BlockedEvent{BlockedEvent::Kind::host, "example.com", Date::now(), std::nullopt}}});
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->shake().timesAt(view->motionTime() + 1), 1);
    ASSERT_TRUE(testing::waitUntil(atRest, 5s));

    // Put away mid-change, it comes back at rest.
    island.model->show(NotchPulse{NotchPulse::Blocked{
        BlockedEvent{BlockedEvent::Kind::host, "example.org", Date::now(), std::nullopt}}});
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->shake().timesAt(view->motionTime() + 1), 2);
    panel.hide();
    EXPECT_TRUE(atRest());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(atRest());

    // With motion reduced every change is at once, and no site shakes it.
    setAnimationsEnabled(false);
    island.model->show(NotchPulse{NotchPulse::Blocked{
        BlockedEvent{BlockedEvent::Kind::host, "example.net", Date::now(), std::nullopt}}});
    EXPECT_TRUE(atRest());
    island.model->dismissPulse();
    island.model->setHovering(false);
    ASSERT_EQ(view->mode().kind, NotchMode::Kind::session);
    EXPECT_TRUE(atRest());
}

TEST_F(NotchIslandTest, AButtonHeldWhileTheIslandShrinksAwayLeavesItUnhovered) {
    struct Case {
        const char* name;
        bool cameraNotch; // the island shrinks to the idle notch, else it goes
    };
    for (const Case& each : {Case{"camera notch", true}, Case{"drawn notch", false}}) {
        SCOPED_TRACE(each.name);
        Island island;
        island.settings.setValue(NotchSettings::onAnyDisplayKey, true);
        if (each.cameraNotch) {
            island.services.screens = [] {
                const QRectF frame(QGuiApplication::primaryScreen()->geometry());
                return std::vector<NotchScreen>{NotchScreen{frame, frame, 32, std::nullopt, std::nullopt}};
            };
        }
        island.session = running(1500, 300);
        island.remaining = 1200;
        NotchController controller(island.services);
        controller.start();
        ASSERT_TRUE(windowShows(controller));
        NotchWindow& window = *controller.window();
        NotchView& view = *window.view();
        ASSERT_EQ(view.mode().kind, NotchMode::Kind::session);

        // The pointer comes onto the island, which opens; a button goes down
        // on the card and stays down.
        QTest::mouseMove(&view, view.islandRect().center().toPoint());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return view.mode().kind == NotchMode::Kind::sessionExpanded; }, 10000));
        const QPoint onCard(qRound(view.islandRect().left() + 30), qRound(view.islandRect().bottom() - 30));
        QTest::mouseMove(&view, onCard);
        QTest::mousePress(&view, Qt::LeftButton, {}, onCard);

        // The session ends under it: the island shrinks away from the pointer.
        island.session.reset();
        island.remaining = 0;
        island.changed();
        if (each.cameraNotch) {
            // Still held, it stays open for the idle island, far smaller
            // than the card; the button comes up outside it.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return view.mode().kind != NotchMode::Kind::sessionExpanded; }, 10000));
            ASSERT_FALSE(view.islandRect().contains(onCard));
            QTest::mouseRelease(&view, Qt::LeftButton, {}, onCard);
            EXPECT_EQ(view.mode().kind, NotchMode::Kind::idle);
        } else {
            // Nothing left to show: the window goes, and no sliver of it
            // stays at the top of the screen to catch clicks.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 10000));
        }
        EXPECT_FALSE(island.model->hovering());

        // The next session comes up compact, with the pointer far away.
        island.session = running(1500, 0);
        island.remaining = 1500;
        island.changed();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 10000));
        EXPECT_EQ(view.mode().kind, NotchMode::Kind::session);
        EXPECT_EQ(window.liveRect().height(), view.geometry().height);
        if (!each.cameraNotch) {
            // The button comes up at last, far away.
            QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(5, 300));
            EXPECT_FALSE(island.model->hovering());
        }
    }
}

TEST_F(NotchIslandTest, WithoutACompositorTheWindowIsCutToTheIslandAsDrawn) {
    Island island;
    island.settings.setValue(NotchSettings::onAnyDisplayKey, true);
    island.session = running(1500, 300);
    island.remaining = 1200;
    NotchController controller(island.services);
    controller.start();
    ASSERT_TRUE(windowShows(controller));
    NotchWindow& window = *controller.window();
    NotchView& view = *window.view();
    // With a compositor: the island and its margins, which take clicks.
    window.setComposited(true);
    EXPECT_EQ(window.mask().boundingRect(), window.liveRect().toAlignedRect());
    // Without: the island's outline, its rounded corners cut away, so
    // nothing around it shows black.
    window.setComposited(false);
    const QRectF shape = view.islandRect();
    EXPECT_EQ(window.mask().boundingRect().top(), 0);
    EXPECT_LE(window.mask().boundingRect().height(), qCeil(shape.height()) + 1);
    EXPECT_TRUE(window.mask().contains(shape.center().toPoint()));
    EXPECT_FALSE(window.mask().contains(QPoint(qRound(shape.left() - 6), 8)));
    EXPECT_FALSE(window.mask().contains(QPoint(qRound(shape.left()) + 1, qRound(shape.bottom()) - 1)));

    // While it changes size, every frame is cut to the island as then drawn.
    setAnimationsEnabled(true);
    struct Still {
        ~Still() { setAnimationsEnabled(false); }
    } still;
    bool cut = true;
    int frames = 0;
    QObject::connect(&view, &NotchView::outlineChanged, &view, [&] {
        ++frames;
        const QRect drawn = view.drawnOutline().boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
        cut = cut && drawn.contains(window.mask().boundingRect());
    });
    island.model->setHovering(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isAnimating(); }, 10000));
    island.model->setHovering(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isAnimating(); }, 10000));
    EXPECT_GT(frames, 2);
    EXPECT_TRUE(cut);
    EXPECT_LE(window.mask().boundingRect().height(), qCeil(view.islandRect().height()) + 1);
}

TEST(IslandCountdownTest, DigitsRollAndTheColourEasesOnlyWhileMotionIsWanted) {
    setAnimationsEnabled(true);
    struct Still {
        ~Still() { setAnimationsEnabled(false); }
    } still;
    QWidget window;
    auto* clock = new IslandCountdown(11, &window);
    clock->setValue(ClockValue{65, false});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(clock->isMoving());
    clock->setValue(ClockValue{64, false});
    EXPECT_EQ(clock->text(), QStringLiteral("01:04"));
    EXPECT_TRUE(clock->isMoving());
    EXPECT_LT(clock->rolled(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clock->isMoving(); }, 5000));
    EXPECT_EQ(clock->rolled(), 1);
    // The last minute: amber, eased in.
    clock->setValue(ClockValue{60, true});
    EXPECT_LT(clock->amber(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clock->isMoving(); }, 5000));
    EXPECT_EQ(clock->amber(), 1);
    // The same value again moves nothing.
    clock->setValue(ClockValue{60, true});
    EXPECT_FALSE(clock->isMoving());
    // Reduced motion: at once.
    setAnimationsEnabled(false);
    clock->setValue(ClockValue{59, false});
    EXPECT_FALSE(clock->isMoving());
    EXPECT_EQ(clock->rolled(), 1);
    EXPECT_EQ(clock->amber(), 0);
}

TEST(IslandHoldTest, AHoldEndsOnItsLastWholeTick) {
    for (const auto& [seconds, ticks] : {std::pair{30.0, 300}, std::pair{1.0, 10}}) {
        int ended = 0;
        IslandHold hold(seconds, [&ended] { ++ended; });
        EXPECT_EQ(hold.label(), text("Hold to end"));
        hold.setChecked(true);
        hold.tick();
        // The whole seconds still to hold, rounded up.
        EXPECT_EQ(hold.label(), text("Keep holding… %llds", {static_cast<std::int64_t>(seconds)}));
        for (int tick = 2; tick < ticks; ++tick) {
            hold.tick();
        }
        EXPECT_EQ(ended, 0) << seconds;
        hold.tick();
        EXPECT_EQ(ended, 1) << seconds;
        EXPECT_FALSE(hold.isHolding());
        EXPECT_EQ(hold.label(), text("Hold to end"));
    }
}

TEST_F(NotchIslandTest, TheSectionOffersADrawnNotchFirst) {
    Island island;
    NotchSection section(island.settings, false, std::nullopt);
    ASSERT_NE(section.onAnyDisplayRow(), nullptr);
    EXPECT_FALSE(section.onAnyDisplayRow()->detail().isEmpty());
    EXPECT_FALSE(section.enabledRow()->isEnabled());
    EXPECT_FALSE(section.pulsesRow()->isEnabled());
    section.onAnyDisplayRow()->request(true);
    EXPECT_TRUE(island.settings.onAnyDisplay());
    EXPECT_TRUE(section.onAnyDisplayRow()->detail().isEmpty());
    EXPECT_TRUE(section.enabledRow()->isEnabled());
    EXPECT_TRUE(section.idleQuickStartRow()->isEnabled());
    section.enabledRow()->request(false);
    EXPECT_FALSE(island.settings.enabled());
    // Greyed out, but the value stays.
    EXPECT_FALSE(section.pulsesRow()->isEnabled());
    EXPECT_TRUE(island.settings.pulses());
    NotchSection notched(island.settings, true, std::nullopt);
    EXPECT_EQ(notched.onAnyDisplayRow(), nullptr);
}

TEST_F(NotchIslandTest, PicturesOfEveryMode) {
    testing::MissingTexts missing;
    for (const auto language : AppLanguage::allChoices) {
        testing::LanguageScope scope(language);
        const QString code = AppLanguage::rawValue(language);
        Island island;
        island.settings.setValue(NotchSettings::onAnyDisplayKey, true);
        Session session = running(1500, 300);
        session.tier = Tier::gentle;
        session.blockName = testing::longNames::block;
        const Date now = Date::now();
        const OpenPass pass{Uuid::random(), testing::longNames::arabicBlock, now + 180, 300};
        const Browser browser{"org.example.Browser", "Example"};
        std::size_t longestVerse = 0;
        for (std::size_t index = 0; index < Verses::all().size(); ++index) {
            if (Verses::all()[index].english.size() > Verses::all()[longestVerse].english.size()) {
                longestVerse = index;
            }
        }
        SessionRecord record;
        record.blockName = testing::longNames::block;
        record.startedAt = now - 1500;
        record.endedAt = now;
        struct Case {
            QString name;
            bool realNotch = false;
            std::function<void()> set;
        };
        const std::vector<Case> cases = {
            {"compact-session", false, [&] { island.session = session; }},
            {"compact-closing", false,
             [&] {
                 island.closing = {{browser, 30, true}};
             }},
            {"compact-pass", false, [&] { island.pass = pass; }},
            {"expanded-session", false,
             [&] {
                 island.session = session;
                 // The first verse: two lines in English.
                 island.monitor = showingVerse(0);
                 island.blocked = {{BlockedEvent::Kind::app, testing::longNames::appID, now, std::nullopt}};
                 island.model->setHovering(true);
             }},
            {"expanded-session-long-verse", false,
             [&] {
                 island.session = session;
                 island.session->blockName = testing::longNames::arabicBlock;
                 island.session->tier = Tier::locked;
                 island.blocked = {{BlockedEvent::Kind::host, "news.example.com", now, std::nullopt},
                                   {BlockedEvent::Kind::host, "example.com", now, std::nullopt}};
                 island.monitor = showingVerse(longestVerse);
                 island.model->setHovering(true);
             }},
            {"expanded-idle", true, [&] { island.model->setHovering(true); }},
            {"expanded-pass", false,
             [&] {
                 island.pass = pass;
                 island.model->setHovering(true);
             }},
            {"expanded-closing", false,
             [&] {
                 island.closing = {{browser, 10, true}};
             }},
            {"expanded-closing-unreadable", false,
             [&] {
                 island.closing = {{Browser{"org.example.Reader", "Reader"}, 12, false}};
             }},
            {"expanded-closing-chromium", false,
             [&] {
                 island.closing = {{Browser{"org.chromium.Chromium", "Chromium Web Browser"}, 10, true}};
             }},
            {"expanded-closing-private-windows", false,
             [&] { island.closing = {testing::privateWindowsHidden(10)}; }},
            {"expanded-closing-second-copy", false,
             [&] { island.closing = {testing::secondCopyUnconnected(10)}; }},
            {"expanded-closing-folder-left-alone", false,
             [&] { island.closing = {testing::folderLeftAlone(10)}; }},
            {"expanded-closing-two-copies", false,
             [&] {
                 island.closing = {
                     {Browser{"org.chromium.Chromium", "Chromium Web Browser"},
                      10,
                      true,
                      {{"/home/samantha/projects/client-work/chromium-work-profile",
                        BrowserClosingCopy::Lacks::extension},
                       {"/home/samantha/.config/chromium", BrowserClosingCopy::Lacks::privateWindows}},
                      2}};
             }},
            {"pulse-started", false, [&] { island.model->show(NotchPulse{NotchPulse::Started{session}}); }},
            {"pulse-blocked", false,
             [&] {
                 island.model->show(NotchPulse{NotchPulse::Blocked{
                     BlockedEvent{BlockedEvent::Kind::host, "example.com", now, std::nullopt}}});
             }},
            {"pulse-ended", false,
             [&] {
                 island.model->show(NotchPulse{NotchPulse::Ended{record, 3}});
             }},
            {"pulse-failed", false,
             [&] {
                 island.model->show(
                     NotchPulse{NotchPulse::Failed{localized(QStringLiteral("Could not start"))}});
             }},
            {"pulse-milestone", false,
             [&] {
                 island.model->show(NotchPulse{NotchPulse::Milestone{
                     QStringLiteral("lock.fill"), localized(QStringLiteral("Closed while locked.")),
                     localized(QStringLiteral("Activity Monitor"))}});
             }},
            {"pulse-offer", false,
             [&] {
                 island.model->show(NotchPulse{
                     NotchPulse::Offer{OpenOffer{pass.blockID, testing::longNames::block, 10, 2, 3}}});
             }},
            {"pulse-starting", false, [&] { island.model->show(NotchPulse{NotchPulse::Starting{}}); }},
            {"pulse-tip", false,
             [&] {
                 island.model->show(NotchPulse{NotchPulse::Milestone{
                     QStringLiteral("hand.point.up.left.fill"),
                     localized(QStringLiteral("This is your session.")),
                     localized(
                         QStringLiteral("Hover the notch for the timer, a verse and what was blocked."))}});
             }},
            {"pulse-halfway", false,
             [&] {
                 island.model->show(NotchPulse{NotchPulse::Milestone{
                     QStringLiteral("circle.lefthalf.filled"), localized(QStringLiteral("Halfway there.")),
                     localized(QStringLiteral("%@ to go in %@."),
                               {formatDuration(750), QString::fromUtf8(testing::longNames::block)})}});
             }},
        };
        // One window for every picture: the island's view is replaced.
        QWidget panel;
        panel.setFixedSize(640, 320);
        // A desktop behind the island; a palette, which the island's
        // children don't take up as they would a style sheet.
        QPalette desktop = panel.palette();
        desktop.setColor(QPalette::Window, QColor(0x5a, 0x6b, 0x7c));
        panel.setPalette(desktop);
        panel.setAutoFillBackground(true);
        panel.show();
        QPointer<NotchView> view;
        for (const Case& each : cases) {
            island.session.reset();
            island.closing.clear();
            island.pass.reset();
            island.blocked.clear();
            island.monitor = Date();
            island.model->dismissPulse();
            island.model->setHovering(false);
            each.set();
            island.remaining = island.session ? 1200 : 0;
            island.progress = island.session ? 0.2 : 0;
            delete view;
            view = new NotchView(NotchGeometry{each.realNotch ? 185.0 : 160.0, 32, each.realNotch},
                                 island.services.view, {}, &panel);
            view->setGeometry(panel.rect());
            // Wherever the test's pointer is, it hovers nothing here.
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
            view->show();
            ASSERT_NE(view->mode().kind, NotchMode::Kind::hidden) << each.name.toStdString();
            testing::saveScreen(panel, QStringLiteral("notch-%1-%2").arg(each.name, code));
            if (view->content()) {
                expectNoTextCut(*view->content(), each.name);
            }
        }
    }
    EXPECT_TRUE(missing.all().isEmpty()) << missing.all().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace halvenmoor
