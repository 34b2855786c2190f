#include "Halvenmoor/look/Typography.h"

#include <atomic>

#include <QApplication>
#include <QStringList>

#include "platform/desktop/DesktopAnimations.h"

namespace halvenmoor {

namespace {

// Noto Sans carries Latin; Noto Sans Arabic the Arabic script; DejaVu Sans
// fills in whatever else a text holds.
const QStringList& fontFamilies() {
    static const QStringList families{QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic"),
                                      QStringLiteral("DejaVu Sans")};
    return families;
}

std::atomic<bool> animating{true};
std::atomic<bool> animatingDecided{false};

} // namespace

QFont systemFont(qreal points, QFont::Weight weight) {
    QFont font;
    font.setFamilies(fontFamilies());
    font.setPixelSize(qRound(points));
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont monospacedDigitFont(qreal points, QFont::Weight weight) {
    // Noto Sans and Noto Sans Arabic draw every digit the same width already,
    // so a countdown doesn't shift as it runs; a monospaced family here would
    // also space out the words around the digits, Arabic ones worst.
    return systemFont(points, weight);
}

QFont monospacedFont(qreal points, QFont::Weight weight) {
    QFont font = systemFont(points, weight);
    font.setFamilies(QStringList{QStringLiteral("DejaVu Sans Mono")} + fontFamilies());
    return font;
}

namespace fonts {
QFont hero() {
    return systemFont(44, QFont::ExtraBold);
}
QFont display() {
    return systemFont(28, QFont::ExtraBold);
}
QFont headline() {
    return systemFont(17, QFont::Bold);
}
QFont body() {
    return systemFont(14, QFont::Normal);
}
QFont caption() {
    return systemFont(12, QFont::Medium);
}
} // namespace fonts

void useAppFonts() {
    QApplication::setFont(fonts::body());
}

Animation quickAnimation() {
    return Animation{180, QEasingCurve(QEasingCurve::OutQuad)};
}

Animation softSpringAnimation() {
    QEasingCurve curve(QEasingCurve::OutBack);
    curve.setOvershoot(0.4); // a damping of 0.86 barely overshoots
    return Animation{320, curve};
}

bool animationsEnabled() {
    return animating.load();
}

void setAnimationsEnabled(bool enabled) {
    animatingDecided.store(true);
    animating.store(enabled);
}

void followDesktopAnimations() {
    static bool asked = false;
    if (asked || !qApp) {
        return;
    }
    asked = true;
    readDesktopAnimations(qApp, [](std::optional<bool> wanted) {
        if (!animatingDecided.load()) {
            animating.store(wanted.value_or(true));
        }
    });
}

} // namespace halvenmoor
