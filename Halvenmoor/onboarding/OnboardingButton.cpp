#include "Halvenmoor/onboarding/OnboardingButton.h"

#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingPress.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

OnboardingButton::OnboardingButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(systemFont(16, QFont::DemiBold));
    setFixedSize(sizeHint());
}

void OnboardingButton::setLook(const QString& title, bool primary, bool enabled) {
    setText(title);
    setAccessibleName(title);
    primary_ = primary;
    setFont(primary ? systemFont(16, QFont::DemiBold) : systemFont(15, QFont::Medium));
    setEnabled(enabled);
    update();
}

void OnboardingButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

void OnboardingButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

void OnboardingButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnboardingPress{0.98}.apply(painter, *this);
    const QRectF frame = QRectF(rect());
    if (primary_) {
        const QColor fill = isEnabled() ? OnboardingPress::hovered(color(PaletteColor::accent), *this)
                                        : color(PaletteColor::contrast, 0.07);
        painter.fillPath(continuousRoundedRect(frame, 14), fill);
        painter.setPen(isEnabled() ? QColor(Qt::white) : color(PaletteColor::inkFaint));
    } else {
        painter.setPen(color(PaletteColor::inkMuted));
    }
    painter.setFont(font());
    painter.drawText(frame, Qt::AlignCenter, text());
}

OnboardingSkyButton::OnboardingSkyButton(const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFont(systemFont(17, QFont::Bold));
    // The capsule; around it, room for its shadow.
    setContentsMargins(20, 8, 20, 22);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void OnboardingSkyButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnboardingPress{0.98}.apply(painter, *this);
    const QRectF pill(contentsRect());
    const QColor accent = color(PaletteColor::accent);
    // The shadow: the accent at 0.3, 16 points soft, 7 points down.
    for (int ring = 16; ring > 0; ring -= 2) {
        QColor shade = accent;
        shade.setAlphaF(0.3 * 0.12 * (1 - ring / 17.0));
        painter.fillPath(
            capsule(pill.translated(0, 7).adjusted(-ring / 2.0, -ring / 2.0, ring / 2.0, ring / 2.0)), shade);
    }
    painter.fillPath(capsule(pill), OnboardingPress::hovered(accent, *this));
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text());
}

} // namespace halvenmoor
