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
// (and in screen tests, so that every frame is final). The one reading of
// the reduce-motion wish for the whole app: animated scenes show still
// frames while it is off.
bool animationsEnabled();
// Decides it for the rest of the process: the desktop's answer no longer
// counts.
void setAnimationsEnabled(bool enabled);
// Once per process, at start: asks the desktop whether it wants motion
// (GNOME's "enable-animations"; a desktop without that setting does) without
// waiting for the answer, which applies when it comes unless
// setAnimationsEnabled came first.
void followDesktopAnimations();

} // namespace halvenmoor
