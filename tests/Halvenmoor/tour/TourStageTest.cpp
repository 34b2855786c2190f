// What the tour's stage keeps between frames never shows stale: the kept
// pieces follow the look and the language, a frame that repaints only the
// area that changed is the whole new frame, and a stage asleep until its
// next change still draws that change.

#include "Halvenmoor/tour/TourStage.h"

#include <memory>

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/tour/TourBlockDemo.h"
#include "Halvenmoor/tour/TourCard.h"
#include "Halvenmoor/tour/TourSessionDemo.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

QImage picture(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// Moments of each step's loop where kept pieces show, in tour order.
const std::array<double, 7> moments{4.5, 7.3, 5.0, 4.6, 5.0, 4.4, 4.6};

TEST(TourStageTest, KeptPiecesFollowEveryChangeOfLookAndLanguage) {
    for (const TourStep step : allTourSteps) {
        const double t = moments[static_cast<std::size_t>(tourStepRaw(step))];
        // One stage lives through every look; it must show what a stage
        // made in that look shows.
        std::unique_ptr<TourStage> lasting(TourCard::makeScene(step));
        lasting->setFixedTime(t);
        QImage previous;
        for (const testing::Look& look : testing::allLooks()) {
            testing::LanguageScope language(look.language);
            testing::AppearanceScope appearance(look.appearance);
            std::unique_ptr<TourStage> fresh(TourCard::makeScene(step));
            fresh->setFixedTime(t);
            const QImage shown = picture(*lasting);
            EXPECT_EQ(shown, picture(*fresh))
                << "step " << tourStepRaw(step) << " in " << look.name().toStdString();
            EXPECT_NE(shown, previous) << "step " << tourStepRaw(step) << " in " << look.name().toStdString();
            previous = shown;
        }
    }
}

// The scenes with their changed areas in reach.
class SessionProbe : public TourSessionDemo {
  public:
    using TourSessionDemo::changedArea;
};

class BlockProbe : public TourBlockDemo {
  public:
    using TourBlockDemo::changedArea;
};

struct ChangeCase {
    double from;
    double to;
    bool whole; // the whole stage changes
};

template <typename Probe> void expectChangedAreasGiveWholeFrames(const std::vector<ChangeCase>& cases) {
    for (const testing::Look& look : testing::allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        for (const ChangeCase& c : cases) {
            Probe stage;
            const QRect area = stage.changedArea(c.from, c.to);
            EXPECT_EQ(area == stage.rect(), c.whole) << c.from << " → " << c.to;
            EXPECT_TRUE(stage.rect().contains(area));
            stage.setFixedTime(c.from);
            QImage partly = picture(stage);
            stage.setFixedTime(c.to);
            stage.render(&partly, area.topLeft(), QRegion(area));
            EXPECT_EQ(partly, picture(stage))
                << c.from << " → " << c.to << " in " << look.name().toStdString();
        }
    }
}

TEST(TourStageTest, RepaintingTheChangedAreaGivesTheWholeNewFrame) {
    expectChangedAreasGiveWholeFrames<SessionProbe>({
        {4.0, 4.2, false}, // the countdown alone
        {3.0, 6.5, false}, // the countdown, far apart
        {1.0, 1.5, true},  // "Firm" is picked
        {2.5, 2.6, true},  // the pointer fades out
        {6.5, 6.8, true},  // the scene fades out
    });
    const TourBrowser browser = TourBlockScene::browser();
    const double app = TourBlockScene::appFrom;
    const TourAppClose close = TourBlockScene::appClose();
    expectChangedAreasGiveWholeFrames<BlockProbe>({
        {browser.typeFrom + 0.2, browser.typeFrom + 0.6, false},     // typing
        {browser.enter - 0.1, browser.enter + 0.05, false},          // entered
        {browser.enter + 0.55, browser.enter + 0.7, false},          // loading
        {browser.enter + 0.3, browser.enter + 0.5, true},            // the site's posts come in
        {browser.blocked + 0.1, browser.blocked + 0.2, true},        // the block page drops in
        {4.65, 4.75, true},                                          // the browser goes
        {app + close.bounce + 0.1, app + close.bounce + 0.3, false}, // the tile hops
        {app + close.bounce + 0.6, app + close.open + 0.1, true},    // the window opens
        {app + close.close + 0.1, app + close.close + 0.2, true},    // and is closed
    });
}

// A scene that changes once in its 4-second loop, at 1 s.
class OneChangeStage : public TourStage {
  public:
    OneChangeStage() : TourStage(4, 0) {}
    std::vector<double> drawnAt;

  protected:
    void drawScene(QPainter&, double t) override { drawnAt.push_back(t); }
    bool looksAlike(double a, double b) const override { return (a < 1) == (b < 1); }
};

TEST(TourStageTest, AStageAsleepUntilItsNextChangeDrawsThatChange) {
    setAnimationsEnabled(true);
    OneChangeStage stage;
    stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
    const auto changed = [&] {
        return std::any_of(stage.drawnAt.begin(), stage.drawnAt.end(), [](double t) { return t >= 1; });
    };
    ASSERT_TRUE(QTest::qWaitFor(changed, 10000));
    EXPECT_TRUE(stage.isAnimating());
    // A frame for the start and one for the change; a busy machine may
    // add the next loop's start.
    EXPECT_LE(stage.drawnAt.size(), 4U);
}

// A scene that changes on every frame and asks for a frame gap.
class GappedStage : public TourStage {
  public:
    explicit GappedStage(double gap) : TourStage(100, 0), gap_(gap) {}
    int drawn = 0;

  protected:
    void drawScene(QPainter&, double) override { ++drawn; }
    double frameGap(double) const override { return gap_; }

  private:
    double gap_;
};

TEST(TourStageTest, AStageDrawsThirtyFramesASecondAtMostAndFewerInsideAGap) {
    setAnimationsEnabled(true);
    struct Case {
        double gap;
        double mostPerSecond; // about 30, or 10 in a 100 ms gap; never one per display frame
    };
    const std::vector<Case> cases{{0, 40}, {0.025, 40}, {0.1, 13}};
    for (const Case& c : cases) {
        GappedStage stage(c.gap);
        stage.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage.drawn > 0; }, 10000));
        const int before = stage.drawn;
        const double from = stage.sceneTime();
        QTest::qWait(1000);
        const double seconds = stage.sceneTime() - from;
        EXPECT_LE((stage.drawn - before) / seconds, c.mostPerSecond) << "gap " << c.gap;
        EXPECT_GT(stage.drawn, before) << "gap " << c.gap;
    }
}

} // namespace
} // namespace halvenmoor
