#pragma once

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QVariantAnimation;

namespace halvenmoor {

// A value eased from one end to another over a time, stepped every `step`
// milliseconds (25 times a second unless told): small motions travel a few
// pixels, for which that is smooth enough, at well under half the wake-ups
// of the display's rate. It reaches its end at the step that comes within
// half a step of its time. Looping, it swings from 0 to 1 and back,
// linearly, until stopped.
class Tween : public QObject {
    Q_OBJECT

  public:
    Tween(int milliseconds, QEasingCurve curve, bool looping = false, int step = 40,
          QObject* parent = nullptr);
    void start(qreal from = 0, qreal to = 1);
    void stop();
    bool isRunning() const { return timer_.isActive(); }
    qreal value() const { return value_; }

  signals:
    void changed(qreal value);

  private:
    void step();

    int milliseconds_;
    QEasingCurve curve_;
    bool looping_;
    qreal from_ = 0;
    qreal to_ = 1;
    qreal value_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

// Moves an animation's value from one end to another with the soft spring,
// as the nearest eased curve.
void springTo(QVariantAnimation& animation, double from, double to);

} // namespace halvenmoor
