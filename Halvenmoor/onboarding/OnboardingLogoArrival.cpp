#include "Halvenmoor/onboarding/OnboardingLogoArrival.h"

#include <QPainter>
#include <QVariantAnimation>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingMotion.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Logo.h"

namespace halvenmoor {

namespace {
constexpr int logoSide = 64;
constexpr double smallest = 0.92;
} // namespace

OnboardingLogoArrival::OnboardingLogoArrival(QWidget* parent) : QWidget(parent) {
    setFixedSize(logoSide, logoSide);
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followLookAndLanguage(this, [this] { update(); });
}

double OnboardingLogoArrival::scale() const {
    return smallest + (1 - smallest) * progress_;
}

void OnboardingLogoArrival::setProgress(double progress) {
    progress_ = progress;
    update();
}

void OnboardingLogoArrival::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (animation_ != nullptr || progress_ >= 1) {
        return;
    }
    if (!animationsEnabled()) {
        setProgress(1);
        return;
    }
    animation_ = progressAnimation(this, 800, QEasingCurve(QEasingCurve::OutQuad),
                                   [this](double progress) { setProgress(progress); });
    animation_->start();
}

void OnboardingLogoArrival::paintEvent(QPaintEvent*) {
    if (progress_ <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(progress_);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale(), scale());
    painter.translate(-centre);
    painter.drawPixmap(QPointF(0, 0),
                       Logo::pixmap(logoSide, color(PaletteColor::accent), devicePixelRatioF()));
}

} // namespace halvenmoor
