#include "Halvenmoor/onboarding/OnboardingArrive.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingMotion.h"

namespace halvenmoor {

namespace {
constexpr double rise = 14;
}

void ArriveEffect::setState(double opacity, double drop) {
    opacity_ = opacity;
    drop_ = drop;
    updateBoundingRect();
    update();
}

QRectF ArriveEffect::boundingRectFor(const QRectF& rect) const {
    return rect.adjusted(0, std::min(0.0, drop_), 0, std::max(0.0, drop_));
}

void ArriveEffect::draw(QPainter* painter) {
    if (opacity_ <= 0) {
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    painter->save();
    painter->setOpacity(opacity_);
    painter->drawPixmap(QPointF(offset) + QPointF(0, drop_), pixmap);
    painter->restore();
}

OnboardingArrive::OnboardingArrive(QWidget* content, double delay, QWidget* parent)
    : QWidget(parent), content_(content), delay_(delay), effect_(new ArriveEffect(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    setGraphicsEffect(effect_);
    apply(0);
}

void OnboardingArrive::apply(double progress) {
    progress_ = progress;
    if (progress >= 1) {
        // An arrived piece draws as itself.
        setGraphicsEffect(nullptr);
        effect_ = nullptr;
        return;
    }
    if (effect_ != nullptr) {
        effect_->setState(progress, reducedMotion() ? 0 : rise * (1 - progress));
    }
}

void OnboardingArrive::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) {
        return;
    }
    started_ = true;
    if (!animationsEnabled()) {
        apply(1);
        return;
    }
    const bool reduced = reducedMotion();
    animation_ = progressAnimation(this, reduced ? 200 : 450,
                                   reduced ? QEasingCurve(QEasingCurve::OutQuad) : settleCurve(),
                                   [this](double progress) { apply(progress); });
    const int wait = reduced ? 0 : static_cast<int>(std::lround((delay_ + 0.1) * 1000));
    QTimer::singleShot(wait, animation_, [animation = animation_] { animation->start(); });
}

QWidget* arriving(QWidget* content, double delay) {
    return new OnboardingArrive(content, delay);
}

} // namespace halvenmoor
