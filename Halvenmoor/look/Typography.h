#pragma once

#include <QEasingCurve>
#include <QFont>

namespace halvenmoor {

// The system font of the app at a size in points (one point is one logical
// pixel) and a weight, Latin and Arabic alike.
QFont systemFont(qreal points, QFont::Weight weight = QFont::Normal);
// The same with digits of one width, for clocks and counters.
QFont monospacedDigitFont(qreal points, QFont::Weight weight = QFont::Normal);
// Every character of one width, for codes to type and commands to paste.
QFont monospacedFont(qreal points, QFont::Weight weight = QFont::Normal);

// The type scale.
namespace fonts {
QFont hero();     // 44, heavy: the home screen's status headline
QFont display();  // 28, heavy: screen titles
QFont headline(); // 17, bold: item names, warning headings
QFont body();     // 14, regular
QFont caption();  // 12, medium: small labels, chips, captions
} // namespace fonts

// Makes the app's font the default of every widget. Called once at start.
void useAppFonts();

// The two shared animations.
struct Animation {
    int milliseconds;
    QEasingCurve curve;
};
// Ease-out over 0.18 s: selection and other small state changes.
Animation quickAnimation();
// The soft spring (response 0.32 s, damping 0.86), as the nearest eased curve.
Animation softSpringAnimation();

// Whether views animate their changes; off when motion should be reduced
// (and in screen tests, so that every frame is final).
bool animationsEnabled();
void setAnimationsEnabled(bool enabled);

} // namespace halvenmoor
