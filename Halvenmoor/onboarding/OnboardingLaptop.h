#pragma once

#include <functional>

#include <QWidget>

#include "Halvenmoor/onboarding/LaptopProjection.h"

class QPainter;

namespace halvenmoor {

// The onboarding film's drawn laptop: a base with keys and a trackpad seen
// from a little above, and a lid that swings from closed to upright, its
// display lighting up. Once the lid is open, the screen's content is drawn
// exactly over the display. Everything is drawn from the pose alone, so the
// film sets the pose on every frame.
class OnboardingLaptop : public QWidget {
    Q_OBJECT

  public:
    // Draws the content of the screen into the display's rectangle.
    using Screen = std::function<void(QPainter& painter, const QRectF& display)>;

    struct Pose {
        double lid = 102;      // degrees from upright towards the viewer; 0 open
        double elevation = 12; // degrees the viewer looks from above the base
        double light = 0;      // how lit the display is, 0…1

        bool operator==(const Pose&) const = default;
    };

    // `width`: the display's; `bezel`: the lid's border around it;
    // `overhang`: the room the base and its shadow take beyond the lid on
    // every side.
    OnboardingLaptop(qreal width, Screen screen, qreal bezel = 11, qreal overhang = 150,
                     QWidget* parent = nullptr);

    void setPose(const Pose& pose);
    const Pose& pose() const { return pose_; }
    const LaptopProjection& projection() const { return projection_; }

    QSize sizeHint() const override;

    // Draws the laptop with the top-left corner of the upright lid at the
    // painter's origin.
    static void paint(QPainter& painter, const LaptopProjection& projection, const Pose& pose,
                      const Screen& screen);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    LaptopProjection projection_;
    Screen screen_;
    qreal overhang_;
    Pose pose_;
};

} // namespace halvenmoor
