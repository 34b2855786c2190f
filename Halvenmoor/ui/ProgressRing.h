#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include "Halvenmoor/ui/Tween.h"

class QPainter;

namespace halvenmoor {

struct RingValue {
    double progress = 0; // 0 ... 1
    bool urgent = false;
    bool operator==(const RingValue&) const = default;
};

// How a ring is drawn.
struct RingLook {
    qreal diameter = 0;
    qreal line = 2; // the width of its track and of its arc
    QColor track;
    QColor arc;
    QColor urgentArc; // the arc while the value is urgent
    // Whether an urgent ring breathes, while motion is wanted: it swings
    // between its size at rest and breathScale times it at breathOpacity,
    // 0.9 s each way. Its box leaves room for the larger ring.
    bool breathes = false;
};

// A circle's track and an arc over it filling clockwise from twelve o'clock.
// A step of the arc springs to its new length when it shows (a pixel or
// more) and motion is wanted, else it is taken at once; a step too small to
// see is not drawn until it shows.
class ProgressRing : public QWidget {
    Q_OBJECT

  public:
    static constexpr qreal breathScale = 1.18;
    static constexpr qreal breathOpacity = 0.75;

    explicit ProgressRing(const RingLook& look, QWidget* parent = nullptr);
    // A new look: the colours of a ring that follows the app's appearance.
    void setLook(const RingLook& look);
    void setValue(const RingValue& value);
    const RingValue& value() const { return value_; }
    bool breathing() const { return breath_.isRunning(); }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the ring, centred in the widget; a ring with more in it draws
    // that over it.
    void drawRing(QPainter& painter);

  private:
    RingLook look_;
    RingValue value_;
    double shown_ = 0; // the progress shown, on its way to value_
    double drawn_ = 0; // the progress last painted
    QVariantAnimation move_;
    Tween breath_;
};

} // namespace halvenmoor
