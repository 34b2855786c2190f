#pragma once

#include <functional>

#include <QEasingCurve>

class QObject;
class QVariantAnimation;

namespace halvenmoor {

// Whether the flow shows still states instead of motion.
bool reducedMotion();

// The flow's settling curve: a cubic Bézier with control points (0.22, 1)
// and (0.36, 1), for moves between steps and arrivals.
QEasingCurve settleCurve();
// The counting number's curve: (0.16, 1) and (0.3, 1).
QEasingCurve countCurve();

// An animation, not yet started, that `owner` owns: a progress from 0 to 1
// over `milliseconds` on `curve`, each value handed to `step`, the last one 1.
QVariantAnimation* progressAnimation(QObject* owner, int milliseconds, const QEasingCurve& curve,
                                     std::function<void(double)> step);

} // namespace halvenmoor
