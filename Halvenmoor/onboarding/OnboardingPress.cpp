#include "Halvenmoor/onboarding/OnboardingPress.h"

#include <QAbstractButton>
#include <QPainter>

namespace halvenmoor {

void OnboardingPress::apply(QPainter& painter, const QAbstractButton& button) const {
    painter.setRenderHint(QPainter::Antialiasing);
    if (button.isDown()) {
        const QPointF centre = QRectF(button.rect()).center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    }
}

QColor OnboardingPress::hovered(const QColor& fill, const QAbstractButton& button) {
    if (!button.underMouse() || !button.isEnabled()) {
        return fill;
    }
    return QColor::fromRgbF(std::min(1.0f, fill.redF() + 0.05f), std::min(1.0f, fill.greenF() + 0.05f),
                            std::min(1.0f, fill.blueF() + 0.05f), fill.alphaF());
}

} // namespace halvenmoor
