#include "Halvenmoor/onboarding/OnboardingEmber.h"

#include <algorithm>

#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

OnboardingEmber::OnboardingEmber(double x, double y, double strength, QWidget* parent)
    : QWidget(parent), target_{x, y, strength}, shown_{x, y, strength} {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    followLookAndLanguage(this, [this] { update(); });
}

void OnboardingEmber::setGlow(Glow glow) {
    if (glow == target_) {
        return;
    }
    target_ = glow;
    if (glide_) {
        glide_->stop();
    }
    if (!animationsEnabled() || !isVisible()) {
        shown_ = glow;
        update();
        return;
    }
    auto* glide = new QVariantAnimation(this);
    glide_ = glide;
    glide->setDuration(1200);
    glide->setEasingCurve(QEasingCurve::InOutQuad);
    glide->setStartValue(0.0);
    glide->setEndValue(1.0);
    connect(glide, &QVariantAnimation::valueChanged, this,
            [this, from = shown_, to = glow](const QVariant& value) {
                const double p = value.toDouble();
                shown_ = {from.x + (to.x - from.x) * p, from.y + (to.y - from.y) * p,
                          from.strength + (to.strength - from.strength) * p};
                update();
            });
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

void OnboardingEmber::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color(PaletteColor::canvas));
    const qreal w = width();
    QRadialGradient glow(QPointF(shown_.x * w, shown_.y * height()), std::max<qreal>(0.55 * w, 520));
    glow.setColorAt(0, color(PaletteColor::accent, std::clamp(shown_.strength, 0.0, 1.0)));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(rect(), glow);
}

} // namespace halvenmoor
