#include "Halvenmoor/ui/PrimaryButton.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

PrimaryButton::PrimaryButton(const QString& title, bool isEnabled, std::function<void()> action,
                             QWidget* parent)
    : QAbstractButton(parent), amount_(isEnabled ? 1 : 0), animation_(new QVariantAnimation(this)) {
    setText(title);
    setAccessibleName(title);
    QFont font = fonts::body();
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setEnabled(isEnabled);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        amount_ = value.toReal();
        update();
    });
    followLookAndLanguage(this, [this] { update(); });
}

QSize PrimaryButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 48, metrics.height() + 24);
}

QSize PrimaryButton::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 16, metrics.height() + 24);
}

void PrimaryButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) {
        return;
    }
    const qreal target = isEnabled() ? 1 : 0;
    animation_->stop();
    if (!animationsEnabled()) {
        amount_ = target;
        update();
        return;
    }
    const Animation quick = quickAnimation();
    animation_->setDuration(quick.milliseconds);
    animation_->setEasingCurve(quick.curve);
    animation_->setStartValue(amount_);
    animation_->setEndValue(target);
    animation_->start();
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor fill = blended(color(PaletteColor::line), color(PaletteColor::accent), amount_);
    const QColor text = blended(color(PaletteColor::inkMuted), QColor(Qt::white), amount_);
    QColor shown = fill;
    if (isDown()) {
        shown = shown.darker(110);
    }
    fillWithBorder(painter, QRectF(rect()), 6, shown, Qt::transparent);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, this->text());
}

} // namespace halvenmoor
