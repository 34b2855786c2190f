#include "Halvenmoor/ui/AccentSwitch.h"

#include <QPainter>
#include <QVariantAnimation>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

AccentSwitch::AccentSwitch(bool small, QWidget* parent)
    : QAbstractButton(parent), small_(small), animation_(new QVariantAnimation(this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        knob_ = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { moveKnob(on); });
    followLookAndLanguage(this, [this] { update(); });
}

QSize AccentSwitch::sizeHint() const {
    const qreal height = small_ ? 18 : 22;
    return QSize(qCeil(height * 1.75), qRound(height));
}

void AccentSwitch::nextCheckState() {
    const bool wanted = !isChecked();
    emit toggleRequested(wanted);
    if (appliesRequests_) {
        setChecked(wanted);
    }
}

bool AccentSwitch::hitButton(const QPoint& position) const {
    const QSize size = sizeHint();
    const QRect bounds(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    return bounds.contains(position);
}

void AccentSwitch::moveKnob(bool on) {
    const qreal target = on ? 1 : 0;
    animation_->stop();
    if (!animationsEnabled() || !isVisible()) {
        knob_ = target;
        update();
        return;
    }
    const Animation quick = quickAnimation();
    animation_->setDuration(quick.milliseconds);
    animation_->setEasingCurve(quick.curve);
    animation_->setStartValue(knob_);
    animation_->setEndValue(target);
    animation_->start();
}

void AccentSwitch::paintEvent(QPaintEvent*) {
    const qreal h = small_ ? 18 : 22;
    const qreal w = h * 1.75;
    const QRectF track((width() - w) / 2, (height() - h) / 2, w, h);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(controlOpacity(*this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? color(PaletteColor::accent) : color(PaletteColor::contrast, 0.16));
    painter.drawPath(capsule(track));
    // The knob: a white circle inset 2 points in an h × h square at either end.
    const qreal travel = w - h;
    const qreal offset = isRightToLeft() ? travel * (1 - knob_) : travel * knob_;
    const QRectF knob(track.left() + offset + 2, track.top() + 2, h - 4, h - 4);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

} // namespace halvenmoor
