/*
 * Runs an action once the button has been held without a break for the set time. Mouse, keys and
 * assistive tools all work through the checked state: turning it on starts the timer, and turning
 * it off ends the hold and clears the count. Each tick advances the count, which the label, the
 * spoken description and the filled part are all read from. Letting go, or losing focus, before
 * the count is full discards the progress.
 */
#include "Halvenmoor/ui/HoldButton.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

namespace {

QPainterPath rounded(const QRectF& rect, qreal radius) {
    // The radius never exceeds half a side, so the held part stays well formed while still narrow:
    // 10 wide and 44 high with radius 12, it gets 5.
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

} // namespace

HoldButton::HoldButton(double seconds, const HoldLook& look, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), look_(look), action_(std::move(action)), count_(seconds),
      timer_(new QTimer(this)) {
    setCheckable(true);
    setFocusPolicy(look_.takesFocus ? Qt::StrongFocus : Qt::NoFocus);
    if (look_.stretches) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(look_.size.height());
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    timer_->setInterval(static_cast<int>(HoldCount::tickSeconds * 1000));
    connect(timer_, &QTimer::timeout, this, &HoldButton::tick);
    // The hold is the checked state: a press of an assistive tool toggles
    // it, the mouse and the keys hold it.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (on) {
            if (!timer_->isActive()) {
                timer_->start();
            }
        } else {
            endHold();
        }
    });
    // The spoken name has whole seconds, so a hold of 2.5 is read as 3; the count itself keeps the
    // exact value.
    followLookAndLanguage(this, [this, whole = static_cast<std::int64_t>(std::llround(seconds))] {
        setAccessibleName(localized(QStringLiteral("Hold for %lld seconds to end the session"), {whole}));
        described();
        update();
    });
}

void HoldButton::setLook(const HoldLook& look) {
    look_ = look;
    updateGeometry();
    update();
}

QSize HoldButton::minimumSizeHint() const {
    // A stretching button may be squeezed below its hint; otherwise the hint is also the minimum.
    return look_.stretches ? QAbstractButton::minimumSizeHint() : sizeHint();
}

QString HoldButton::label() const {
    // No tick counted yet means the idle text, even just after the press.
    if (count_.ticks() == 0) {
        return localized(look_.idleKey);
    }
    return localized(QStringLiteral("Keep holding… %llds"), {count_.secondsLeft()});
}

void HoldButton::startHold() {
    // Setting a state that is already set emits nothing, so repeated presses of a held key don't
    // restart the hold.
    setChecked(true);
}

void HoldButton::endHold() {
    timer_->stop();
    if (count_.ticks() != 0) {
        count_.reset();
    }
    if (isChecked()) {
        // This emits toggled, which calls endHold once more; that second call finds the button
        // unchecked and goes no further. Without the check on the state, an end that began with a
        // toggle would have no need of this step.
        setChecked(false);
    }
    described();
    update();
}

void HoldButton::tick() {
    // A timeout that arrives after the hold has ended must not count.
    if (!timer_->isActive()) {
        return;
    }
    // A false result means the hold isn't full yet, so only the description and the picture
    // change.
    if (!count_.tick()) {
        described();
        update();
        return;
    }
    // The hold ends before the action runs, so the action finds the button at rest with its timer
    // stopped, and one hold can't fire twice even if the action runs an event loop.
    endHold();
    if (action_) {
        action_();
    }
}

void HoldButton::described() {
    // The description exists only during a hold and is emptied again afterwards.
    setAccessibleDescription(count_.ticks() > 0 ? label() : QString());
}

bool HoldButton::isHoldKey(const QKeyEvent* event) const {
    return look_.takesFocus &&
           (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

// The base class isn't called: its own click handling would toggle the checked state on release,
// while here that state lasts just as long as the press.
void HoldButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (look_.takesFocus) {
            setFocus(Qt::MouseFocusReason);
        }
        startHold();
    }
}

void HoldButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        endHold();
    }
}

// A move while held changes nothing: the hold lasts until the button is let go.
void HoldButton::mouseMoveEvent(QMouseEvent*) {}

void HoldButton::keyPressEvent(QKeyEvent* event) {
    if (!isHoldKey(event)) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    startHold();
    event->accept();
}

void HoldButton::keyReleaseEvent(QKeyEvent* event) {
    if (!isHoldKey(event)) {
        QAbstractButton::keyReleaseEvent(event);
        return;
    }
    // A repeat of a key still held comes as a release with a press after
    // it; only the real release ends the hold.
    if (!event->isAutoRepeat()) {
        endHold();
    }
    event->accept();
}

void HoldButton::focusOutEvent(QFocusEvent* event) {
    // Once focus is gone, the release of a held key would go to another widget and the hold would
    // never end.
    endHold();
    QAbstractButton::focusOutEvent(event);
}

void HoldButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A border is drawn inside the edge: its line's middle half a pixel in.
    const bool bordered = look_.border.alpha() > 0;
    const qreal inset = bordered ? 0.5 : 0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const QPainterPath shape = rounded(box, look_.radius);
    painter.fillPath(shape, look_.track);
    // The filled width grows with the count: at progress 0.25, a box 200 wide has 50 filled.
    const qreal width = box.width() * count_.progress();
    if (width > 0) {
        // The held part, from the leading edge, in the button's shape.
        const QRectF held = layoutDirection() == Qt::RightToLeft
                                ? QRectF(box.right() - width, box.top(), width, box.height())
                                : QRectF(box.left(), box.top(), width, box.height());
        painter.fillPath(rounded(held, look_.radius), look_.fill);
    }
    painter.setFont(look_.font);
    painter.setPen(look_.ink);
    painter.drawText(box, Qt::AlignCenter, label());
    // The border comes last, so the filled part doesn't cover it.
    if (bordered) {
        painter.setPen(QPen(look_.border, 1));
        painter.drawPath(shape);
    }
}

} // namespace halvenmoor
