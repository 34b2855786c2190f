#include "Halvenmoor/onboarding/OnboardingQuoteView.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingMotion.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

// A centred label whose lines stand `spacing` points apart, in a colour.
QLabel* spacedText(const QString& text, const QFont& font, const QColor& colour, int spacing,
                   Qt::LayoutDirection direction) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    label->setLayoutDirection(direction);
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height() + spacing;
    label->setText(QStringLiteral("<div dir=\"%1\" style=\"line-height:%2px; color:%3\">%4</div>")
                       .arg(direction == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"))
                       .arg(lineHeight)
                       .arg(colour.name(QColor::HexArgb))
                       .arg(text.toHtmlEscaped()));
    return label;
}

QFont arabicScriptFont(double size) {
    // The serif design of the system face for the Arabic text.
    QFont font = systemFont(size, QFont::Medium);
    QStringList families{QStringLiteral("Noto Naskh Arabic"), QStringLiteral("Amiri")};
    families.append(font.families());
    font.setFamilies(families);
    return font;
}

} // namespace

OnboardingQuoteView::OnboardingQuoteView(const std::optional<OnboardingQuote>& quote, QWidget* parent)
    : QWidget(parent) {
    setMaximumWidth(680);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(28);
    if (!quote) {
        return;
    }
    const bool arabic = AppLanguage::shared().isArabic();
    // The zero-width space at 48 (62) points gives the Arabic lines room above.
    arabic_ = spacedText(QString::fromStdString(quote->arabic), arabicScriptFont(arabic ? 44 : 34),
                         color(PaletteColor::ink), 14, Qt::RightToLeft);
    arabic_->setContentsMargins(0, arabic ? 10 : 8, 0, 0);
    column->addWidget(arabic_);
    if (!arabic) {
        QColor translation = color(PaletteColor::ink);
        translation.setAlphaF(0.72);
        english_ = spacedText(QString::fromStdString(quote->english), systemFont(20, QFont::Medium),
                              translation, 6, Qt::LeftToRight);
        column->addWidget(english_);
    }
    source_ = new TextLabel(QString::fromStdString(arabic ? quote->sourceArabic : quote->source),
                            systemFont(13, QFont::DemiBold), PaletteColor::accent);
    source_->setAlignment(Qt::AlignHCenter);
    column->addWidget(source_);
}

void OnboardingQuoteView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) {
        return;
    }
    started_ = true;
    if (reducedMotion()) {
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(900);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    connect(animation, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace halvenmoor
