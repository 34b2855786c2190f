#pragma once

#include <QColor>

class QAbstractButton;
class QPainter;

namespace halvenmoor {

// The press and hover look of the flow's buttons: drawn scaled by `scale`
// about the centre while held, and a touch brighter under the pointer.
struct OnboardingPress {
    double scale;

    // Sets up the painter for the button's state; call before drawing it.
    void apply(QPainter& painter, const QAbstractButton& button) const;
    // A fill brightened while the pointer is over the button.
    static QColor hovered(const QColor& fill, const QAbstractButton& button);
};

} // namespace halvenmoor
