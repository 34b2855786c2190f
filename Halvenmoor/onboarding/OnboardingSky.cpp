#include "Halvenmoor/onboarding/OnboardingSky.h"

#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingMotion.h"
#include "Halvenmoor/onboarding/SkyScenery.h"
#include "Halvenmoor/ui/Blur.h"

namespace halvenmoor {

namespace {

// One layer of the sky drawn by `draw` in points and blurred by `radius`
// points. A wide blur is worked at a quarter of the pixels and a soft one at
// half: the blur hides the difference, and it keeps painting quick.
template <class Draw> QImage layer(QSize size, qreal radius, Draw draw) {
    const qreal reduction = radius >= 16 ? 4 : radius >= 2 ? 2 : 1;
    const qreal pixelsPerPoint = 1 / reduction;
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(size.width() * pixelsPerPoint))),
                       std::max(1, static_cast<int>(std::ceil(size.height() * pixelsPerPoint))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelsPerPoint, pixelsPerPoint);
        draw(painter);
    }
    return blurred(image, radius * pixelsPerPoint);
}

} // namespace

OnboardingSky::OnboardingSky(QWidget* parent) : QWidget(parent) {
    settle_.setSingleShot(true);
    settle_.setInterval(150);
    connect(&settle_, &QTimer::timeout, this, [this] {
        picture_ = paint(size());
        update();
    });
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
}

QColor OnboardingSky::ink() {
    static const QColor colour(0x3B, 0x2A, 0x22);
    return colour;
}

QColor OnboardingSky::inkSoft() {
    static const QColor colour(0x4A, 0x3A, 0x32);
    return colour;
}

// Everything in the sky is soft, so one pixel a point is enough on any
// screen, and a dense screen doesn't pay four times over.
QImage OnboardingSky::paint(QSize size) {
    const SkyScenery scenery = SkyScenery::make(QSizeF(size));
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF all(QPointF(0, 0), QSizeF(size));

    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(111, 174, 240));
    sky.setColorAt(0.28, QColor(156, 200, 244));
    sky.setColorAt(0.52, QColor(217, 230, 242));
    sky.setColorAt(0.74, QColor(255, 230, 204));
    sky.setColorAt(0.9, QColor(255, 210, 168));
    sky.setColorAt(1, QColor(255, 192, 142));
    painter.fillRect(all, sky);

    const auto paintLayer = [&](const QImage& image) { painter.drawImage(all, image); };
    paintLayer(layer(size, SkyScenery::cloudBlur, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        for (const auto& cloud : scenery.clouds) {
            p.setBrush(cloud.colour);
            p.drawEllipse(cloud.centre, cloud.size.width() / 2, cloud.size.height() / 2);
        }
    }));
    paintLayer(layer(size, SkyScenery::streakBlur, [&](QPainter& p) {
        for (const auto& streak : scenery.streaks) {
            p.setPen(QPen(streak.colour, streak.width));
            p.drawLine(streak.from, streak.to);
        }
    }));
    paintLayer(layer(size, SkyScenery::groundBlur, [&](QPainter& p) {
        const double band = scenery.groundTop - 18;
        QLinearGradient warm(0, band, 0, size.height());
        warm.setColorAt(0, QColor(255, 178, 122, 0));
        warm.setColorAt(0.5, QColor(245, 154, 92));
        warm.setColorAt(1, QColor(238, 122, 60));
        p.fillRect(QRectF(0, band, size.width(), size.height() - band), warm);
        p.setBrush(Qt::NoBrush);
        for (const auto& blade : scenery.blades) {
            QPainterPath curve(blade.base);
            curve.quadTo(blade.control, blade.tip);
            p.setPen(QPen(blade.colour, blade.width));
            p.drawPath(curve);
        }
    }));
    return picture;
}

void OnboardingSky::setPresent(bool present) {
    if (present == present_) {
        return;
    }
    present_ = present;
    if (fade_) {
        fade_->stop(); // a fade under way turns back from where it is
    }
    const double from = opacity_;
    const double to = present ? 1 : 0;
    const bool onScreen = parentWidget() != nullptr ? parentWidget()->isVisible() : isVisible();
    if (!animationsEnabled() || !onScreen) {
        setOpacity(to);
        return;
    }
    setVisible(true);
    fade_ =
        progressAnimation(this, 600, QEasingCurve(QEasingCurve::InOutQuad),
                          [this, from, to](double progress) { setOpacity(from + (to - from) * progress); });
    fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

void OnboardingSky::setOpacity(double opacity) {
    opacity_ = opacity;
    setVisible(present_ || opacity > 0);
    update();
}

void OnboardingSky::paintEvent(QPaintEvent*) {
    const bool current = !picture_.isNull() && picture_.size() == size();
    if (picture_.isNull()) {
        picture_ = paint(size());
    } else if (!current) {
        // While the window is being resized the last picture stretches; the
        // sky is painted anew once the size has settled.
        settle_.start();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity_);
    painter.drawImage(QRectF(rect()), picture_);
}

} // namespace halvenmoor
