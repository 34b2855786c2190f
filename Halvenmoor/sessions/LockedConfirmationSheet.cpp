#include "Halvenmoor/sessions/LockedConfirmationSheet.h"

#include <cmath>
#include <cstdint>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/sessions/NowViewModel.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/PlainField.h"
#include "Halvenmoor/ui/PrimaryButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/model/TierPolicy.h"

namespace halvenmoor {

LockedConfirmationSheet::LockedConfirmationSheet(NowViewModel& model, bool explained,
                                                 std::function<void()> setExplained, QWidget* parent)
    : QDialog(parent), model_(model), setExplained_(std::move(setExplained)) {
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* symbol = new QLabel;
    symbol->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), QSizeF(18, 18),
                                   color(PaletteColor::warning), devicePixelRatioF()));
    header->addWidget(symbol);
    header->addWidget(
        new TextLabel(localized(QStringLiteral("Locked has no exit")), fonts::headline(), PaletteColor::ink));
    header->addStretch(1);
    column->addLayout(header);

    auto* warning = new TextLabel(
        localized(QStringLiteral("For %@ there is no way to end this session: not by quitting, restarting, "
                                 "uninstalling, or contacting support. Terminal, Activity Monitor and System "
                                 "Settings will not open. Nobody can unlock it for you."),
                  {formatDuration(model_.duration())}),
        fonts::body(), PaletteColor::inkMuted);
    warning->setWordWrap(true);
    column->addWidget(warning);
    if (!explained) {
        firstTime_ =
            new TextLabel(localized(QStringLiteral("This is the first time you are starting a Locked "
                                                   "session. Read the paragraph above twice.")),
                          fonts::caption(), PaletteColor::warning);
        firstTime_->setWordWrap(true);
        column->addWidget(firstTime_);
    }
    const auto threshold = TierPolicy::policy(Tier::locked).confirmationThreshold;
    if (threshold && model_.duration() > *threshold) {
        const auto minutes = static_cast<std::int64_t>(std::trunc(model_.duration() / 60));
        auto* prompt = new TextLabel(
            localized(QStringLiteral("Sessions over 8 hours: type the duration in minutes (%@) to confirm."),
                      {QString::number(minutes)}),
            fonts::caption(), PaletteColor::inkMuted);
        prompt->setWordWrap(true);
        column->addWidget(prompt);
        minutes_ = new QLineEdit(model_.retypedMinutes());
        minutes_->setPlaceholderText(localized(QStringLiteral("Minutes")));
        minutes_->setFixedWidth(120);
        alignField(minutes_);
        connect(minutes_, &QLineEdit::textChanged, this, [this](const QString& text) {
            model_.setRetypedMinutes(text);
            start_->setEnabled(model_.retypedMinutesMatch());
        });
        column->addWidget(minutes_);
    }

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(localized(QStringLiteral("Cancel")));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    start_ = new PrimaryButton(localized(QStringLiteral("Start Locked session")),
                               !minutes_ || model_.retypedMinutesMatch(), [this] {
                                   if (setExplained_) {
                                       setExplained_();
                                   }
                                   model_.setShowLockedSheet(false);
                                   accept();
                                   model_.start();
                               });
    start_->setFixedWidth(220);
    buttons->addWidget(start_);
    column->addLayout(buttons);
    connect(this, &QDialog::rejected, this, [this] { model_.setShowLockedSheet(false); });
}

} // namespace halvenmoor
