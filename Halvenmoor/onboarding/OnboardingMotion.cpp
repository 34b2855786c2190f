#include "Halvenmoor/onboarding/OnboardingMotion.h"

#include <QPointF>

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

} // namespace halvenmoor
