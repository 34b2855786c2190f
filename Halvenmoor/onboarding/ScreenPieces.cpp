#include "Halvenmoor/onboarding/ScreenPieces.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

#include "Halvenmoor/onboarding/OnboardingArrive.h"
#include "Halvenmoor/onboarding/OnboardingQuoteView.h"
#include "Halvenmoor/ui/CentredBox.h"

namespace halvenmoor {

namespace {

const QString table = QStringLiteral("Onboarding");
const char* const returnProperty = "pressesOnReturn";

} // namespace

bool fillsWidth(QWidget* item) {
    if (auto* arrive = qobject_cast<OnboardingArrive*>(item)) {
        item = arrive->content();
    }
    const auto* label = qobject_cast<QLabel*>(item);
    return (label != nullptr && label->wordWrap()) || qobject_cast<OnboardingQuoteView*>(item) != nullptr ||
           qobject_cast<CentredBox*>(item) != nullptr;
}

QWidget* centredColumn(std::initializer_list<QWidget*> items, int spacing, int width) {
    auto* column = new QWidget;
    column->setFixedWidth(width);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        // Wrapping text takes the column's width, so it breaks where it
        // should; narrower by its own measure, it is measured and centred
        // at that width.
        if (fillsWidth(item) && item->maximumWidth() < width) {
            item = new CentredBox(item);
        }
        layout->addWidget(item, 0, fillsWidth(item) ? Qt::Alignment() : Qt::AlignHCenter);
    }
    return column;
}

QLabel* skyLabel(const QString& text, const QFont& font, const QColor& colour) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QString onboardingText(const QString& key) {
    return localized(key, {}, table);
}

QString onboardingText(const QString& key, std::initializer_list<TextArgument> arguments) {
    return localized(key, arguments, table);
}

void pressesOnReturn(QAbstractButton* button) {
    button->setProperty(returnProperty, true);
}

QAbstractButton* returnButtonOf(const QWidget* screen) {
    if (screen == nullptr) {
        return nullptr;
    }
    for (QAbstractButton* button : screen->findChildren<QAbstractButton*>()) {
        if (button->property(returnProperty).toBool() && button->isVisible() && button->isEnabled()) {
            return button;
        }
    }
    return nullptr;
}

} // namespace halvenmoor
