#include "Halvenmoor/sessions/HoldToEndButton.h"

#include <cstdint>

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

HoldToEndButton::HoldToEndButton(double seconds, std::function<void()> action, QWidget* parent)
    : QWidget(parent), action_(std::move(action)), count_(seconds) {
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(40);
    setAccessibleName(localized(QStringLiteral("Hold for %lld seconds to end the session"),
                                {static_cast<std::int64_t>(seconds)}));
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, qOverload<>(&QWidget::update));
}

QSize HoldToEndButton::sizeHint() const {
    return {320, 40};
}

QString HoldToEndButton::label() const {
    if (count_.ticks() == 0) {
        return localized(QStringLiteral("Hold to end session"));
    }
    return localized(QStringLiteral("Keep holding… %llds"), {count_.secondsLeft()});
}

void HoldToEndButton::startHold() {
    if (timer_) {
        return;
    }
    timer_ = new QTimer(this);
    timer_->setInterval(static_cast<int>(HoldCount::tickSeconds * 1000));
    connect(timer_, &QTimer::timeout, this, &HoldToEndButton::tick);
    timer_->start();
}

void HoldToEndButton::endHold() {
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
        timer_ = nullptr;
    }
    if (count_.ticks() != 0) {
        count_.reset();
        update();
    }
}

void HoldToEndButton::tick() {
    if (!timer_) {
        return;
    }
    if (!count_.tick()) {
        update();
        return;
    }
    endHold();
    update();
    if (action_) {
        action_();
    }
}

bool HoldToEndButton::isHoldKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

void HoldToEndButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        startHold();
    }
}

void HoldToEndButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        endHold();
    }
}

void HoldToEndButton::keyPressEvent(QKeyEvent* event) {
    if (!isHoldKey(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    startHold();
    event->accept();
}

void HoldToEndButton::keyReleaseEvent(QKeyEvent* event) {
    if (!isHoldKey(event)) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // A repeat of a key still held comes as a release with a press after
    // it; only the real release ends the hold.
    if (!event->isAutoRepeat()) {
        endHold();
    }
    event->accept();
}

void HoldToEndButton::focusOutEvent(QFocusEvent* event) {
    endHold();
    QWidget::focusOutEvent(event);
}

void HoldToEndButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    painter.fillPath(shape, color(PaletteColor::surface));
    const qreal width = box.width() * count_.progress();
    if (width > 0) {
        const QRectF fill = layoutDirection() == Qt::RightToLeft
                                ? QRectF(box.right() - width, box.top(), width, box.height())
                                : QRectF(box.left(), box.top(), width, box.height());
        painter.save();
        painter.setClipRect(fill);
        painter.fillPath(shape, color(PaletteColor::danger, 0.18));
        painter.restore();
    }
    painter.setFont(systemFont(14, QFont::DemiBold));
    painter.setPen(color(PaletteColor::danger));
    painter.drawText(box, Qt::AlignCenter, label());
    painter.setPen(QPen(color(PaletteColor::line), 1));
    painter.drawPath(shape);
}

} // namespace halvenmoor
