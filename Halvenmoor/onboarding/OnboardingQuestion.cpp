#include "Halvenmoor/onboarding/OnboardingQuestion.h"

#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingArrive.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

OnboardingQuestion::OnboardingQuestion(const QString& title, const std::optional<QString>& detail,
                                       QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content) {
    const bool arabic = AppLanguage::shared().isArabic();
    setFixedWidth(580);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(36);
    auto* header = new QVBoxLayout;
    header->setSpacing(10);
    QFont titleFont = systemFont(arabic ? 36 : 34, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, arabic ? 0 : -0.4);
    title_ = new TextLabel(title, titleFont, PaletteColor::ink);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    header->addWidget(arriving(title_, 0));
    if (detail) {
        detail_ = new TextLabel(*detail, systemFont(16), PaletteColor::inkMuted);
        detail_->setAlignment(Qt::AlignHCenter);
        detail_->setWordWrap(true);
        header->addWidget(arriving(detail_, 0.06));
    }
    column->addLayout(header);
    column->addWidget(arriving(content_, 0.12), 0, Qt::AlignHCenter);
}

} // namespace halvenmoor
