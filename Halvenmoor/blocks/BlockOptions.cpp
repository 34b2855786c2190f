#include "Halvenmoor/blocks/BlockOptions.h"

#include <cmath>
#include <functional>

#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/RowGroup.h"
#include "Halvenmoor/ui/Stepper.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "Halvenmoor/ui/ToggleRow.h"

namespace halvenmoor {

namespace {

TextLabel* header(const char* key, QWidget* parent) {
    return new TextLabel(text(key), systemFont(13, QFont::DemiBold), PaletteColor::inkMuted, parent);
}

TextLabel* number(int width, QWidget* parent) {
    auto* label = new TextLabel(QString(), monospacedDigitFont(13, QFont::Medium), PaletteColor::ink, parent);
    label->setMinimumWidth(width);
    label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    return label;
}

} // namespace

void BlockOptions::setTimedOpens(Block& block, bool on) {
    block.openLimit = on ? std::optional<OpenLimit>(OpenLimit::standard()) : std::nullopt;
}

OpenLimit BlockOptions::shownLimit(const Block& block) {
    return block.openLimit.value_or(OpenLimit::standard()).clamped();
}

void BlockOptions::stepOpens(Block& block, std::int64_t opens) {
    OpenLimit limit = shownLimit(block);
    limit.opens = OpenLimit::opensRange.clamp(opens);
    block.openLimit = limit;
}

void BlockOptions::stepMinutes(Block& block, std::int64_t minutes) {
    OpenLimit limit = shownLimit(block);
    limit.minutes = OpenLimit::minutesRange.clamp(minutes);
    block.openLimit = limit;
}

void BlockOptions::chooseStyle(Block& block, ChallengeStyle style) {
    if (block.challenge.style == style) {
        return;
    }
    block.challenge =
        style == ChallengeStyle::words ? ChallengeSpec{ChallengeStyle::words, 12} : ChallengeSpec::standard();
}

std::int64_t BlockOptions::shownLength(const Block& block) {
    return block.challenge.clamped().count;
}

void BlockOptions::slideLength(Block& block, double value) {
    block.challenge.count = static_cast<std::int64_t>(std::trunc(value));
}

BlockOptions::BlockOptions(Block& block, QWidget* parent) : QWidget(parent), block_(block) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    auto* safeSearchGroup = new RowGroup(this);
    safeSearch_ =
        new ToggleRow(localized(QStringLiteral("SafeSearch")),
                      localized(QStringLiteral("Strict results on Google, Bing, DuckDuckGo and Yahoo. Other "
                                               "known search engines are blocked.")),
                      false, block_.safeSearch, std::nullopt, safeSearchGroup);
    safeSearchGroup->addRow(safeSearch_);
    column->addWidget(safeSearchGroup);
    connect(safeSearch_, &ToggleRow::isOnChanged, this, [this](bool on) {
        block_.safeSearch = on;
        changed();
    });

    auto* opens = new QVBoxLayout;
    opens->setSpacing(10);
    opens->addWidget(header("Open limit", this));
    auto* opensGroup = new RowGroup(this);
    timedOpens_ =
        new ToggleRow(localized(QStringLiteral("Allow timed opens")),
                      localized(QStringLiteral(
                          "While this block is switched on, open everything in it a few times a day, for a "
                          "few minutes each. When the time is up it is blocked again and its apps close. "
                          "Never during a session.")),
                      false, block_.openLimit.has_value(), std::nullopt, opensGroup);
    opensGroup->addRow(timedOpens_);
    connect(timedOpens_, &ToggleRow::isOnChanged, this, [this](bool on) {
        setTimedOpens(block_, on);
        changed();
    });
    opensValue_ = number(28, this);
    const QString opensLabel = localized(QStringLiteral("Opens a day"));
    opensRow_ = new FormRow(opensLabel, true,
                            newStepper(
                                opensValue_, opensLabel,
                                [this](int direction) {
                                    stepOpens(block_, shownLimit(block_).opens + direction);
                                    changed();
                                },
                                this));
    minutesValue_ = number(28, this);
    const QString minutesLabel = localized(QStringLiteral("Minutes each"));
    minutesRow_ = new FormRow(minutesLabel, true,
                              newStepper(
                                  minutesValue_, minutesLabel,
                                  [this](int direction) {
                                      stepMinutes(block_, shownLimit(block_).minutes + direction);
                                      changed();
                                  },
                                  this));
    opensGroup->addRow(opensRow_);
    opensGroup->addRow(minutesRow_);
    opens->addWidget(opensGroup);
    column->addLayout(opens);

    auto* challenge = new QVBoxLayout;
    challenge->setSpacing(10);
    challenge->addWidget(header("Ending a Firm session early", this));
    auto* challengeGroup = new RowGroup(this);
    style_ = new PillChoice({{localized(QStringLiteral("Characters")), int(ChallengeStyle::characters)},
                             {localized(QStringLiteral("Words")), int(ChallengeStyle::words)}},
                            int(block_.challenge.style), this);
    connect(style_, &PillChoice::selectionChanged, this, [this](const QVariant& value) {
        chooseStyle(block_, static_cast<ChallengeStyle>(value.toInt()));
        changed();
    });
    challengeGroup->addRow(new FormRow(localized(QStringLiteral("Type")), false, style_));
    auto* length = new QWidget(this);
    auto* lengthRow = new QHBoxLayout(length);
    lengthRow->setContentsMargins(0, 0, 0, 0);
    lengthRow->setSpacing(8);
    slider_ = new QSlider(Qt::Horizontal, length);
    slider_->setFixedWidth(200);
    slider_->setAccessibleName(localized(QStringLiteral("Length")));
    lengthRow->addWidget(slider_);
    lengthValue_ = number(40, length);
    lengthValue_->setFixedWidth(40);
    lengthRow->addWidget(lengthValue_);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        slideLength(block_, value);
        changed();
    });
    challengeGroup->addRow(new FormRow(localized(QStringLiteral("Length")), true, length));
    challenge->addWidget(challengeGroup);
    column->addLayout(challenge);
    column->addStretch(1);
    refresh();
}

void BlockOptions::changed() {
    refresh();
    emit blockChanged();
}

void BlockOptions::refresh() {
    safeSearch_->setOn(block_.safeSearch);
    timedOpens_->setOn(block_.openLimit.has_value());
    opensRow_->setVisible(block_.openLimit.has_value());
    minutesRow_->setVisible(block_.openLimit.has_value());
    const OpenLimit limit = shownLimit(block_);
    opensValue_->setText(QString::number(limit.opens));
    minutesValue_->setText(QString::number(limit.minutes));
    style_->setSelection(int(block_.challenge.style));
    const auto range = ChallengeSpec::range(block_.challenge.style);
    const std::int64_t shown = shownLength(block_);
    {
        const QSignalBlocker quiet(slider_);
        slider_->setRange(int(range.lowerBound), int(range.upperBound));
        slider_->setValue(int(shown));
    }
    lengthValue_->setText(QString::number(shown));
}

} // namespace halvenmoor
