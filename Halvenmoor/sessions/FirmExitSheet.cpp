#include "Halvenmoor/sessions/FirmExitSheet.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/sessions/NowViewModel.h"
#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/CodeText.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetHeader.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

FirmExitSheet::FirmExitSheet(const SessionViewServices& services, NowViewModel& model,
                             const ChallengeSpec& spec, QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new SheetHeader(localized(QStringLiteral("Session")),
                                      localized(QStringLiteral("End early")), [this] { reject(); }));
    const auto* firm =
        model_.challenge() ? std::get_if<EndChallenge::Firm>(&model_.challenge()->value) : nullptr;
    if (firm) {
        text_ = QString::fromStdString(firm->typed);
        auto* instruction = new TextLabel(
            localized(QStringLiteral(
                          "Type the %@, or wait until %@. A wrong key or leaving this window starts your "
                          "typing over."),
                      {displayText(spec), formattedTime(firm->cooldownEndsAt)}),
            fonts::body(), PaletteColor::inkMuted);
        instruction->setWordWrap(true);
        column->addWidget(instruction);
        auto* code = new CodeText(text_, true, 0, this);
        column->addWidget(code);
        if (services.typingField) {
            auto field = services.typingField(
                this, [this](const QString& typed) { typedChanged(typed); },
                [this] { model_.setTyped(QString()); });
            setField_ = field.setText;
            column->addWidget(field.widget);
        }
        counter_ = new TextLabel(QString(), monospacedDigitFont(12, QFont::Medium), PaletteColor::inkFaint);
        counter_->setLayoutDirection(Qt::LeftToRight);
        column->addWidget(counter_);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(
        new SheetButton(localized(QStringLiteral("Let it count down")), false, true, [this] { reject(); }));
    row->addWidget(new SheetButton(localized(QStringLiteral("Stay in session")), true, true, [this] {
        model_.cancelPendingEnd();
        accept();
    }));
    column->addLayout(row);
    // The model empties what is typed after a refusal or a leave.
    connect(&model_, &NowViewModel::changed, this, [this] {
        if (setField_) {
            setField_(model_.typed());
        }
        refreshCounter();
    });
    refreshCounter();
}

QString FirmExitSheet::counterText() const {
    return QStringLiteral("\u200E%1 / %2").arg(model_.typed().size()).arg(text_.size());
}

void FirmExitSheet::refreshCounter() {
    if (counter_) {
        counter_->setText(counterText());
        counter_->setColor(flash_ ? PaletteColor::danger : PaletteColor::inkFaint);
    }
}

void FirmExitSheet::typedChanged(const QString& typed) {
    if (!text_.startsWith(typed)) {
        model_.setTyped(QString());
        flash_ = true;
        refreshCounter();
        QTimer::singleShot(700, this, [this] {
            flash_ = false;
            refreshCounter();
        });
        return;
    }
    model_.setTyped(typed);
    if (typed == text_) {
        model_.submitTyped();
    }
}

} // namespace halvenmoor
