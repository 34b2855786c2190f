#include "Halvenmoor/tour/TourStage.h"

#include <cmath>

#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/Drawing.h"
#include "HalvenmoorCore/model/TourMotion.h"

namespace halvenmoor {

namespace {

// How many kept pieces a stage holds at most; a piece kept at ever new
// positions would otherwise grow the store frame by frame.
constexpr std::size_t keptLimit = 64;
// Points kept around a piece's area: antialiased edges, and the marks of a
// text that reach past its line (the dots under an Arabic yeh).
constexpr qreal keptMargin = 6;
// The time between two frames, and how many of them the stage looks ahead
// for the next change (a second). Thirty frames a second are smooth for the
// scenes' small motions, and every frame drawn and every wake-up cost: on
// every display frame they cost about twice as much.
constexpr int frameMilliseconds = 33;
constexpr double frameSeconds = frameMilliseconds / 1000.0;
constexpr int framesAhead = 30;

} // namespace

TourStage::TourStage(double period, double still, QWidget* parent)
    : QWidget(parent), period_(period), still_(still) {
    setFixedSize(stageWidth, stageHeight);
    // A picture only: what it shows is said by the card's texts.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // About thirty times a second.
    frames_.setInterval(frameMilliseconds);
    frames_.setTimerType(Qt::PreciseTimer);
    // Painting every pixel, it is repainted alone.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&frames_, &QTimer::timeout, this, &TourStage::nextFrame);
    followLookAndLanguage(this, [this] { update(); });
}

bool TourStage::looksAlike(double, double) const {
    return false;
}

QRect TourStage::changedArea(double, double) const {
    return rect();
}

double TourStage::frameGap(double) const {
    return 0;
}

void TourStage::drawBackdrop(QPainter&) {}

double TourStage::backdropOpacity(double) const {
    return 0; // no backdrop: nothing to lay under the frame
}

void TourStage::checkKept(qreal ratio) {
    // Every colour of the palette, the language, the direction and the
    // pixel ratio the kept images were drawn for.
    QString stamp =
        QStringLiteral("%1 %2 %3").arg(ratio).arg(AppLanguage::shared().isArabic()).arg(isRightToLeft());
    for (std::size_t i = 0; i < paletteColorCount; ++i) {
        stamp += QLatin1Char(' ') + QString::number(color(static_cast<PaletteColor>(i)).rgba(), 16);
    }
    if (stamp != keptFor_) {
        keptFor_ = stamp;
        kept_.clear();
        backdrop_ = QImage();
        backdropDrawn_ = false;
    }
}

void TourStage::drawKept(QPainter& painter, const QString& key, const QRectF& bounds,
                         const std::function<void(QPainter&)>& draw) {
    const QTransform transform = painter.worldTransform();
    if (transform.type() > QTransform::TxTranslate) {
        draw(painter);
        return;
    }
    // What the pieces were kept for was checked as this paint began.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QRectF area = bounds.adjusted(-keptMargin, -keptMargin, keptMargin, keptMargin);
    // In device pixels: the image starts at the whole pixel at or before the
    // area, and the piece is drawn in it at the same fraction of a pixel as
    // on the stage, so that it is the same picture.
    const QRectF device(transform.map(area.topLeft()) * ratio, area.size() * ratio);
    const QPoint whole(static_cast<int>(std::floor(device.left())),
                       static_cast<int>(std::floor(device.top())));
    const QPointF phase = device.topLeft() - QPointF(whole);
    const QString name =
        key +
        QStringLiteral("@%1,%2 %3x%4").arg(phase.x()).arg(phase.y()).arg(area.width()).arg(area.height());
    auto it = kept_.find(name);
    if (it == kept_.end()) {
        if (kept_.size() >= keptLimit) {
            kept_.clear();
        }
        const QSize size(static_cast<int>(std::ceil(device.right())) - whole.x() + 1,
                         static_cast<int>(std::ceil(device.bottom())) - whole.y() + 1);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(ratio);
        {
            QPainter piece(&image);
            piece.setRenderHints(painter.renderHints());
            piece.setLayoutDirection(painter.layoutDirection());
            piece.translate(phase / ratio - area.topLeft());
            draw(piece);
        }
        it = kept_.emplace(name, std::move(image)).first;
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(whole) / ratio, it->second);
    painter.restore();
}

void TourStage::nextFrame() {
    if (!isVisible() || !animationsEnabled()) {
        frames_.stop();
        update();
        return;
    }
    const double t = sceneTime();
    std::optional<double> shown = drawnAt_;
    if (!drawnAt_) {
        update();
        shown = t;
    } else if (!looksAlike(*drawnAt_, t) &&
               // A timer may fire a little early: half a frame's grace.
               !(t >= *drawnAt_ && t - *drawnAt_ < frameGap(*drawnAt_) - frameSeconds / 2)) {
        update(changedArea(*drawnAt_, t));
        shown = t;
    }
    // Sleeps until the first frame that will look different from the one
    // shown and lies past its frame gap, a second ahead at most: most of a
    // loop holds still, and every wake-up costs.
    const double gap = t >= *shown ? frameGap(*shown) - (t - *shown) : 0;
    int frames = 1;
    while (frames < framesAhead && (frames * frameSeconds < gap ||
                                    looksAlike(*shown, tourSceneTime(t + frames * frameSeconds, period_)))) {
        ++frames;
    }
    frames_.start(frames * frameMilliseconds);
}

double TourStage::sceneTime() const {
    if (fixed_) {
        return *fixed_;
    }
    if (!animationsEnabled()) {
        return still_;
    }
    if (!since_.isValid()) {
        return 0;
    }
    return tourSceneTime(static_cast<double>(since_.nsecsElapsed()) / 1e9, period_);
}

void TourStage::setFixedTime(std::optional<double> t) {
    fixed_ = t;
    follow();
    update();
}

void TourStage::follow() {
    if (isVisible() && !fixed_ && animationsEnabled()) {
        if (!since_.isValid()) {
            since_.start();
        }
        // A frame at once: the pause the stage last slept for may be a
        // second long, and what is shown now may not be what it slept on.
        frames_.start(frameMilliseconds);
    } else {
        frames_.stop();
    }
}

void TourStage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void TourStage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    frames_.stop();
}

QImage TourStage::frameImage(qreal ratio) {
    const QRgb ground = color(PaletteColor::raised).rgba();
    const QRgb line = color(PaletteColor::line).rgba();
    if (frameImage_.isNull() || frameImage_.devicePixelRatio() != ratio || frameGround_ != ground ||
        frameLine_ != line) {
        const QRectF stage(0, 0, stageWidth, stageHeight);
        QImage image(QSize(stageWidth, stageHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(color(PaletteColor::raised));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(continuousRoundedRect(stage, 12), Qt::black);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QPen(color(PaletteColor::line), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(stage.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
        frameImage_ = image;
        frameGround_ = ground;
        frameLine_ = line;
    }
    return frameImage_;
}

void TourStage::paintEvent(QPaintEvent*) {
    ++frameCount_;
    const double t = sceneTime();
    drawnAt_ = t;
    QPainter painter(this);
    const qreal ratio = painter.device()->devicePixelRatioF();
    checkKept(ratio);
    if (!backdropDrawn_) {
        // On the stage's ground, so that its texts are smoothed as they
        // are on the stage; laid over that ground at the scene's fade it
        // fades as one picture.
        QImage image(QSize(stageWidth, stageHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(color(PaletteColor::canvas));
        QPainter backdrop(&image);
        backdrop.setLayoutDirection(layoutDirection());
        backdrop.setRenderHint(QPainter::Antialiasing);
        backdrop.setRenderHint(QPainter::TextAntialiasing);
        drawBackdrop(backdrop);
        backdrop.end();
        backdrop_ = image;
        backdropDrawn_ = true;
    }
    // The scene is drawn on the whole rectangle, and the frame then covers
    // it outside the rounded shape: the same picture as a scene clipped to
    // that shape, for a fraction of the work a clip costs every drawing.
    painter.fillRect(rect(), color(PaletteColor::canvas));
    const double opacity = backdropOpacity(t);
    if (opacity > 0) {
        painter.setOpacity(opacity);
        painter.drawImage(QPointF(0, 0), backdrop_);
        painter.setOpacity(1);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.save();
    drawScene(painter, t);
    painter.restore();
    painter.drawImage(QPointF(0, 0), frameImage(painter.device()->devicePixelRatioF()));
}

} // namespace halvenmoor
