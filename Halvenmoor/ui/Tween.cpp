#include "Halvenmoor/ui/Tween.h"

#include <cmath>

#include <QVariantAnimation>

#include "Halvenmoor/look/Typography.h"

namespace halvenmoor {

Tween::Tween(int milliseconds, QEasingCurve curve, bool looping, int step, QObject* parent)
    : QObject(parent), milliseconds_(milliseconds), curve_(std::move(curve)), looping_(looping) {
    timer_.setInterval(step);
    connect(&timer_, &QTimer::timeout, this, &Tween::step);
}

void Tween::start(qreal from, qreal to) {
    from_ = from;
    to_ = to;
    value_ = from;
    clock_.start();
    timer_.start();
    emit changed(value_);
}

void Tween::stop() {
    timer_.stop();
}

void Tween::step() {
    const auto passed = clock_.elapsed();
    const double elapsed = static_cast<double>(passed) / milliseconds_;
    if (looping_) {
        const double phase = std::fmod(elapsed, 2.0);
        value_ = phase <= 1 ? phase : 2 - phase;
    } else if (passed + timer_.interval() / 2 >= milliseconds_) {
        // A step that falls within half a step of the end takes the end:
        // one more frame so close to it would look the same and cost a
        // whole repaint.
        value_ = to_;
        timer_.stop();
    } else {
        value_ = from_ + (to_ - from_) * curve_.valueForProgress(elapsed);
    }
    emit changed(value_);
}

void springTo(QVariantAnimation& animation, double from, double to) {
    animation.stop();
    const Animation spring = softSpringAnimation();
    animation.setDuration(spring.milliseconds);
    animation.setEasingCurve(spring.curve);
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.start();
}

} // namespace halvenmoor
