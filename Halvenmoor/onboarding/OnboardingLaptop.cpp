#include "Halvenmoor/onboarding/OnboardingLaptop.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

namespace {

QColor grey(qreal level, qreal opacity = 1) {
    return QColor::fromRgbF(level, level, level, opacity);
}

QColor white(qreal opacity) {
    return grey(1, opacity);
}

QPainterPath pathOf(const QPolygonF& outline) {
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    return path;
}

// A gradient from the top to the bottom of a shape's bounds, through evenly
// spaced colours.
QLinearGradient topToBottom(const QRectF& bounds, std::initializer_list<QColor> colours) {
    QLinearGradient gradient(bounds.center().x(), bounds.top(), bounds.center().x(), bounds.bottom());
    const qreal last = std::max<qreal>(1, static_cast<qreal>(colours.size()) - 1);
    qreal at = 0;
    for (const QColor& colour : colours) {
        gradient.setColorAt(at / last, colour);
        ++at;
    }
    return gradient;
}

void fill(QPainter& painter, const QPainterPath& path, const QBrush& brush) {
    painter.fillPath(path, brush);
}

void drawKeyboard(QPainter& painter, const LaptopProjection& p, qreal tilt, double light) {
    const qreal lidWidth = p.lidWidth();
    const qreal depth = p.baseDepth();
    const qreal keys = 0.8 * lidWidth;
    const qreal pitch = 0.085 * depth;
    fill(painter,
         pathOf(p.tiltedRoundedRect({-keys / 2 - 8, 0.1 * depth - 6, keys + 16, 5 * pitch + 12}, 8, 0, tilt)),
         grey(0.06));
    const int rows[] = {10, 14, 14, 13, 12};
    const QColor key = grey(0.13 + 0.05 * light);
    for (int m = 0; m < 5; ++m) {
        const int n = rows[m];
        for (int i = 0; i < n; ++i) {
            const QRectF rect(i * keys / n - keys / 2 + 2, m * pitch + 0.1 * depth + 2, keys / n - 4,
                              pitch - 4);
            fill(painter, pathOf(p.tiltedRoundedRect(rect, 3, 0, tilt)), key);
        }
    }
    fill(painter,
         pathOf(
             p.tiltedRoundedRect({-0.17 * lidWidth, 0.6 * depth, 0.34 * lidWidth, 0.32 * depth}, 8, 0, tilt)),
         grey(0.17));
}

void drawBase(QPainter& painter, const LaptopProjection& p, const OnboardingLaptop::Pose& pose) {
    const qreal tilt = 90 - pose.elevation;
    const qreal lidWidth = p.lidWidth();
    const qreal depth = p.baseDepth();

    // The shadow: an ellipse whose top lies 26 points above the base's front edge.
    const QPointF front = p.project({0, depth}, 0, tilt);
    const QRectF shadow(p.hinge().x() - 0.66 * lidWidth, front.y() - 26, 1.32 * lidWidth, 64);
    QRadialGradient fade(QPointF(0, 0), 1);
    fade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.9));
    fade.setColorAt(0.5, QColor::fromRgbF(0, 0, 0, 0.5));
    fade.setColorAt(1, Qt::transparent);
    QBrush shadowBrush(fade);
    shadowBrush.setTransform(QTransform::fromTranslate(shadow.center().x(), shadow.center().y())
                                 .scale(shadow.width() / 2, shadow.height() / 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadowBrush);
    painter.drawEllipse(shadow);

    const QRectF base(-lidWidth / 2, 0, lidWidth, depth);
    fill(painter, pathOf(p.tiltedRoundedRect(base, 16, -13, tilt)), grey(0.045));
    fill(painter, pathOf(p.tiltedRoundedRect(base, 16, -5.85, tilt)), grey(0.10));
    const QPainterPath deck = pathOf(p.tiltedRoundedRect(base, 16, 0, tilt));
    fill(painter, deck, topToBottom(deck.boundingRect(), {grey(0.13), grey(0.20), grey(0.27)}));
    if (LaptopProjection::showsKeyboard(pose.lid)) {
        drawKeyboard(painter, p, tilt, pose.light);
        fill(painter, deck,
             topToBottom(deck.boundingRect(),
                         {color(PaletteColor::accent, 0.2 * pose.light), Qt::transparent}));
    }
    painter.strokePath(deck, QPen(white(0.16), 0.8));
    fill(painter, pathOf(p.tiltedRoundedRect({-62, depth - 9, 124, 9}, 4, 0, tilt)), grey(0.09));
}

void drawLid(QPainter& painter, const LaptopProjection& p, const OnboardingLaptop::Pose& pose) {
    const qreal tilt = -pose.lid;
    const QRectF lid(-p.lidWidth() / 2, -p.lidHeight(), p.lidWidth(), p.lidHeight());
    const QPainterPath shell = pathOf(p.tiltedRoundedRect(lid, 18, 0, tilt));
    const QRectF bounds = shell.boundingRect();
    if (LaptopProjection::showsLidBack(pose.lid)) {
        fill(painter, shell, topToBottom(bounds, {grey(0.16), grey(0.30)}));
    } else {
        fill(painter, shell, topToBottom(bounds, {grey(0.30), grey(0.14)}));
        fill(painter, pathOf(p.tiltedRoundedRect(lid.adjusted(1.4, 1.4, -1.4, -1.4), 17, 0, tilt)),
             QColor::fromRgbF(0.016, 0.015, 0.012));
        const QRectF displayRect(-p.displayWidth() / 2, -p.bezel() - p.displayHeight(), p.displayWidth(),
                                 p.displayHeight());
        const QPainterPath display = pathOf(p.tiltedRoundedRect(displayRect, 8, 0, tilt));
        const QRectF lit = display.boundingRect();
        fill(painter, display, color(PaletteColor::canvas, pose.light));
        QRadialGradient glow(lit.center(), std::max<qreal>(1, 0.55 * lit.width()));
        glow.setColorAt(0, color(PaletteColor::accent, 0.3 * pose.light));
        glow.setColorAt(1, Qt::transparent);
        fill(painter, display, glow);
        const qreal slide = lit.width() * pose.lid / 140;
        QLinearGradient sheen(lit.left() + slide, lit.top(), lit.center().x() + slide, lit.bottom());
        sheen.setColorAt(0, white(0.10));
        sheen.setColorAt(1, Qt::transparent);
        fill(painter, display, sheen);
    }
    painter.strokePath(shell, QPen(QBrush(topToBottom(bounds, {white(0.34), white(0.05)})), 1));
    const QPointF hinge = p.hinge();
    fill(painter,
         continuousRoundedRect({hinge.x() - 0.41 * p.lidWidth(), hinge.y() - 2.5, 0.82 * p.lidWidth(), 5},
                               2.5),
         grey(0.035));
}

} // namespace

OnboardingLaptop::OnboardingLaptop(qreal width, Screen screen, qreal bezel, qreal overhang, QWidget* parent)
    : QWidget(parent), projection_(width, bezel), screen_(std::move(screen)), overhang_(overhang) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // A picture: the film's caption says what it shows.
    setAccessibleName(QString());
}

void OnboardingLaptop::setPose(const Pose& pose) {
    if (pose != pose_) {
        pose_ = pose;
        update();
    }
}

QSize OnboardingLaptop::sizeHint() const {
    const QSizeF frame = projection_.frameSize();
    return QSizeF(frame.width() + 2 * overhang_, frame.height() + 2 * overhang_).toSize();
}

void OnboardingLaptop::paint(QPainter& painter, const LaptopProjection& projection, const Pose& pose,
                             const Screen& screen) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawBase(painter, projection, pose);
    drawLid(painter, projection, pose);
    if (LaptopProjection::showsScreen(pose.lid)) {
        const QRectF display = projection.uprightDisplay();
        const QPainterPath clip = continuousRoundedRect(display, 8);
        painter.save();
        painter.setClipPath(clip);
        painter.translate(display.topLeft());
        if (screen) {
            screen(painter, QRectF(QPointF(0, 0), display.size()));
        }
        painter.restore();
        // The glare, from the display's top leading corner to its middle.
        const bool rightToLeft = AppLanguage::snapshot() == AppLanguage::Choice::arabic;
        const QPointF corner = rightToLeft ? display.topRight() : display.topLeft();
        QLinearGradient glare(corner, display.center());
        glare.setColorAt(0, white(0.05));
        glare.setColorAt(1, Qt::transparent);
        painter.fillPath(clip, glare);
    }
    painter.restore();
}

void OnboardingLaptop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSizeF frame = projection_.frameSize();
    painter.translate((width() - frame.width()) / 2, (height() - frame.height()) / 2);
    paint(painter, projection_, pose_, screen_);
}

} // namespace halvenmoor
