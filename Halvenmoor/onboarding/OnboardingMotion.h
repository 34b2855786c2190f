#pragma once

#include <QEasingCurve>

namespace halvenmoor {

// Whether the flow shows still states instead of motion.
bool reducedMotion();

// The flow's settling curve: a cubic Bézier with control points (0.22, 1)
// and (0.36, 1), for moves between steps and arrivals.
QEasingCurve settleCurve();
// The counting number's curve: (0.16, 1) and (0.3, 1).
QEasingCurve countCurve();

} // namespace halvenmoor
