#include "Halvenmoor/tour/TourStage.h"

#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"
#include "HalvenmoorCore/model/TourMotion.h"

namespace halvenmoor {

TourStage::TourStage(double period, double still, QWidget* parent)
    : QWidget(parent), period_(period), still_(still) {
    setFixedSize(stageWidth, stageHeight);
    // A picture only: what it shows is said by the card's texts.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // About once per display frame.
    frames_.setInterval(16);
    frames_.setTimerType(Qt::PreciseTimer);
    // Painting every pixel, it is repainted alone.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&frames_, &QTimer::timeout, this, &TourStage::nextFrame);
    followLookAndLanguage(this, [this] { update(); });
}

bool TourStage::looksAlike(double, double) const {
    return false;
}

void TourStage::nextFrame() {
    if (!isVisible() || !animationsEnabled()) {
        frames_.stop();
        update();
        return;
    }
    if (!drawnAt_ || !looksAlike(*drawnAt_, sceneTime())) {
        update();
    }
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
        frames_.start();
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
    // The scene is drawn on the whole rectangle, and the frame then covers
    // it outside the rounded shape: the same picture as a scene clipped to
    // that shape, for a fraction of the work a clip costs every drawing.
    painter.fillRect(rect(), color(PaletteColor::canvas));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.save();
    drawScene(painter, t);
    painter.restore();
    painter.drawImage(QPointF(0, 0), frameImage(painter.device()->devicePixelRatioF()));
}

} // namespace halvenmoor
