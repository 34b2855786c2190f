#include "Halvenmoor/ui/ProgressRing.h"

#include <cmath>
#include <numbers>

#include <QPainter>

#include "Halvenmoor/look/Typography.h"
#include "HalvenmoorCore/support/Timeline.h"

namespace halvenmoor {

ProgressRing::ProgressRing(const RingLook& look, QWidget* parent)
    : QWidget(parent), look_(look), breath_(900, QEasingCurve(), true, 60) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
    // 0.9 s each way, in steps of a sixth of a pixel or less: 16 a second.
    connect(&breath_, &Tween::changed, this, qOverload<>(&QWidget::update));
}

void ProgressRing::setLook(const RingLook& look) {
    look_ = look;
    updateGeometry();
    update();
}

QSize ProgressRing::sizeHint() const {
    if (!look_.breathes) {
        return QSizeF(look_.diameter, look_.diameter).toSize();
    }
    const int side = static_cast<int>(std::ceil(look_.diameter * breathScale)) + 2;
    return {side, side};
}

void ProgressRing::setValue(const RingValue& value) {
    // Until it has shown anything, a ring takes its value at once.
    const bool first = !move_.startValue().isValid() && shown_ == 0 && value_ == RingValue{};
    if (value == value_ && !first) {
        return;
    }
    const bool colour = value.urgent != value_.urgent;
    if (value.progress != value_.progress) {
        // A session's ring moves a few hundredths of a pixel a second: such
        // a step is taken at once, and drawn only once it shows.
        const double pixels = std::abs(value.progress - shown_) * std::numbers::pi * look_.diameter;
        if (animationsEnabled() && !first && pixels >= 1) {
            springTo(move_, shown_, value.progress);
        } else {
            move_.stop();
            shown_ = value.progress;
        }
    }
    value_ = value;
    const bool breathe = look_.breathes && value_.urgent && animationsEnabled();
    if (breathe && !breathing()) {
        breath_.start();
    } else if (!breathe && breathing()) {
        breath_.stop();
    }
    if (colour || std::abs(shown_ - drawn_) * std::numbers::pi * look_.diameter >= 0.25) {
        update();
    }
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawRing(painter);
}

void ProgressRing::drawRing(QPainter& painter) {
    drawn_ = shown_;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A swing between the ring at rest and larger and dimmer, eased both ways.
    const double phase = breathing() ? (1 - std::cos(std::numbers::pi * breath_.value())) / 2 : 0;
    const qreal scale = 1 + (breathScale - 1) * phase;
    painter.setOpacity(1 - (1 - breathOpacity) * phase);
    painter.translate(QRectF(rect()).center());
    painter.scale(scale, scale);
    const qreal radius = (look_.diameter - look_.line) / 2;
    const QRectF circle(-radius, -radius, 2 * radius, 2 * radius);
    painter.setPen(QPen(look_.track, look_.line, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    const double share = clamp01(shown_);
    if (share > 0) {
        painter.setPen(
            QPen(value_.urgent ? look_.urgentArc : look_.arc, look_.line, Qt::SolidLine, Qt::RoundCap));
        // From twelve o'clock, clockwise (Qt counts angles anticlockwise).
        painter.drawArc(circle, 90 * 16, -static_cast<int>(std::round(share * 360 * 16)));
    }
    painter.restore();
}

} // namespace halvenmoor
