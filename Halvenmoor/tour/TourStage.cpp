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
    connect(&frames_, &QTimer::timeout, this, [this] {
        if (!isVisible() || !animationsEnabled()) {
            frames_.stop();
        }
        update();
    });
    followLookAndLanguage(this, [this] { update(); });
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

void TourStage::paintEvent(QPaintEvent*) {
    ++frameCount_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF stage(0, 0, stageWidth, stageHeight);
    const QPainterPath shape = continuousRoundedRect(stage, 12);
    painter.fillPath(shape, color(PaletteColor::canvas));
    painter.save();
    painter.setClipPath(shape);
    drawScene(painter, sceneTime());
    painter.restore();
    painter.setPen(QPen(color(PaletteColor::line), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(stage.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
}

} // namespace halvenmoor
