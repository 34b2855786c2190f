#include "Halvenmoor/onboarding/OnboardingMotion.h"

#include <QPointF>
#include <QVariantAnimation>

#include "Halvenmoor/look/Typography.h"

namespace halvenmoor {

namespace {

QEasingCurve bezier(QPointF first, QPointF second) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1, 1));
    return curve;
}

} // namespace

bool reducedMotion() {
    return !animationsEnabled();
}

QEasingCurve settleCurve() {
    return bezier(QPointF(0.22, 1), QPointF(0.36, 1));
}

QEasingCurve countCurve() {
    return bezier(QPointF(0.16, 1), QPointF(0.3, 1));
}

QVariantAnimation* progressAnimation(QObject* owner, int milliseconds, const QEasingCurve& curve,
                                     std::function<void(double)> step) {
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(curve);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [step](const QVariant& value) { step(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, owner, [step] { step(1); });
    return animation;
}

} // namespace halvenmoor
