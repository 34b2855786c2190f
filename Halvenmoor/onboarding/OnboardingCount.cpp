#include "Halvenmoor/onboarding/OnboardingCount.h"

#include <cmath>

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QtMath>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingMotion.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/Formatters.h"
#include "HalvenmoorCore/model/OnboardingMath.h"

namespace halvenmoor {

OnboardingCount::OnboardingCount(std::int64_t value, double size, const QString& suffix, QWidget* parent)
    : QWidget(parent), value_(value), size_(size), suffix_(suffix) {
    setAccessibleName(text(value_));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

std::int64_t OnboardingCount::rolling(std::int64_t value, double progress) {
    return OnboardingMath::nearest(static_cast<double>(value) * progress);
}

QString OnboardingCount::text(std::int64_t number) const {
    return formattedInteger(number) + suffix_;
}

QString OnboardingCount::shownText() const {
    return text(rolling(value_, progress_));
}

void OnboardingCount::setProgress(double progress) {
    progress_ = progress;
    update();
}

QFont OnboardingCount::font() const {
    QFont font = monospacedDigitFont(size_, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, AppLanguage::shared().isArabic() ? 0 : -2);
    return font;
}

QSize OnboardingCount::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text(value_)) + 4, metrics.height()};
}

QSize OnboardingCount::minimumSizeHint() const {
    const QSize full = sizeHint();
    return {full.width() / 2, full.height()};
}

QFont OnboardingCount::shownFont() const {
    QFont shown = font();
    const QFontMetricsF metrics(shown);
    const double needed = metrics.horizontalAdvance(text(value_));
    if (needed > width() && needed > 0) {
        shown.setPixelSize(std::max(1, qFloor(size_ * std::max(0.5, width() / needed))));
    }
    return shown;
}

std::vector<DrawnText> OnboardingCount::drawnTexts() const {
    return {{text(value_), shownFont(), QRectF(rect()), 1}};
}

void OnboardingCount::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(shownFont());
    painter.setPen(color(PaletteColor::accent));
    painter.drawText(rect(), Qt::AlignCenter, shownText());
}

void OnboardingCount::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) {
        return;
    }
    started_ = true;
    if (reducedMotion()) {
        setProgress(1);
        return;
    }
    auto* animation =
        progressAnimation(this, 1400, countCurve(), [this](double progress) { setProgress(progress); });
    QTimer::singleShot(200, animation,
                       [animation] { animation->start(QAbstractAnimation::DeleteWhenStopped); });
}

} // namespace halvenmoor
