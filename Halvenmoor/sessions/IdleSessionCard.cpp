#include "Halvenmoor/sessions/IdleSessionCard.h"

#include <array>
#include <cstdint>
#include <memory>

#include <QHBoxLayout>
#include <QMenu>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/sessions/ChoiceCard.h"
#include "Halvenmoor/sessions/LockedConfirmationSheet.h"
#include "Halvenmoor/sessions/NowViewModel.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/TierName.h"
#include "Halvenmoor/ui/Card.h"
#include "Halvenmoor/ui/MenuField.h"
#include "Halvenmoor/ui/PrimaryButton.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

struct Preset {
    const char* key;
    std::int64_t amount;
    double seconds;
};
constexpr std::array<Preset, 4> presets{
    {{"%lld m", 25, 1500}, {"%lld m", 50, 3000}, {"%lld m", 90, 5400}, {"%lld h", 2, 7200}}};

bool isCustom(double duration) {
    for (const Preset& preset : presets) {
        if (preset.seconds == duration) {
            return false;
        }
    }
    return true;
}

QWidget* section(const QString& label, QWidget* control) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new TextLabel(label, fonts::caption(), PaletteColor::inkMuted));
    column->addWidget(control);
    return box;
}

ChoiceCard* chip(const QString& text, bool selected) {
    auto* label = new TextLabel(text, fonts::body(), selected ? PaletteColor::ink : PaletteColor::inkMuted);
    label->setContentsMargins(12, 8, 12, 8);
    auto* card = new ChoiceCard(label, selected);
    card->setAccessibleName(text);
    return card;
}

} // namespace

IdleSessionCard::IdleSessionCard(SessionViewServices services, NowViewModel& model, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), model_(model) {
    if (!services_.clock) {
        services_.clock = std::make_shared<SystemClock>();
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    blockField_ = new MenuField(QString(), std::nullopt, new QMenu(this));
    blockField_->setMaximumWidth(320);
    column->addWidget(section(localized(QStringLiteral("Block")), blockField_));

    choices_ = new QWidget;
    choicesLayout_ = new QVBoxLayout(choices_);
    choicesLayout_->setContentsMargins(0, 0, 0, 0);
    choicesLayout_->setSpacing(16);
    column->addWidget(choices_);

    error_ = new TextLabel(QString(), fonts::caption(), PaletteColor::danger);
    error_->setWordWrap(true);
    column->addWidget(error_);
    start_ = new PrimaryButton(QString(), false, [this] { pressStart(); });
    column->addWidget(start_);
    empty_ =
        new TextLabel(localized(QStringLiteral("This block is empty. Add a website or app to it first.")),
                      fonts::caption(), PaletteColor::warning);
    column->addWidget(empty_);
    connect_ = new TextLabel(localized(QStringLiteral("Connect a browser on the Home screen to start.")),
                             fonts::caption(), PaletteColor::inkFaint);
    column->addWidget(connect_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Card(16, content));

    // The first block is chosen when nothing is; a choice is never replaced.
    if (!model_.selectedBlockID()) {
        const std::vector<Block>& blocks = services_.blocks();
        if (!blocks.empty()) {
            model_.setSelectedBlockID(blocks.front().id);
        }
    }
    model_.setGuardAvailable(services_.state().guardAvailable);
    refresh();
}

void IdleSessionCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appeared_ = services_.clock->monotonicNow();
}

void IdleSessionCard::pressStart() {
    if (appeared_ && services_.clock->monotonicNow() - *appeared_ < settling) {
        return;
    }
    model_.requestStart();
}

std::optional<Block> IdleSessionCard::selectedBlock() const {
    const auto& id = model_.selectedBlockID();
    return id ? services_.session.block(*id) : std::nullopt;
}

void IdleSessionCard::rebuildChoices() {
    // Later, not now: the old chips may be inside the signal that got here.
    while (QLayoutItem* item = choicesLayout_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const double duration = model_.duration();

    auto* durations = new QWidget;
    auto* row = new QHBoxLayout(durations);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const Preset& preset : presets) {
        auto* card =
            chip(localized(QString::fromLatin1(preset.key), {preset.amount}), duration == preset.seconds);
        connect(card, &QAbstractButton::clicked, this,
                [this, seconds = preset.seconds] { model_.setDuration(seconds); });
        row->addWidget(card);
    }
    auto* custom = chip(localized(QStringLiteral("Custom")), isCustom(duration));
    connect(custom, &QAbstractButton::clicked, this, [this] { model_.setDuration(customMinutes_ * 60.0); });
    row->addWidget(custom);
    if (isCustom(duration)) {
        auto* stepper = new QSpinBox;
        stepper->setRange(5, 1440);
        stepper->setSingleStep(5);
        stepper->setValue(customMinutes_);
        stepper->setFont(monospacedDigitFont(14));
        const QString unit = localized(QStringLiteral("%lld min"), {std::int64_t{0}});
        stepper->setSuffix(unit.mid(unit.indexOf(u'0') + 1));
        connect(stepper, &QSpinBox::valueChanged, this, [this](int minutes) {
            customMinutes_ = minutes;
            model_.setDuration(minutes * 60.0);
        });
        row->addWidget(stepper);
    }
    row->addStretch(1);
    choicesLayout_->addWidget(section(localized(QStringLiteral("Duration")), durations));

    auto* tiers = new QWidget;
    auto* tierRow = new QHBoxLayout(tiers);
    tierRow->setContentsMargins(0, 0, 0, 0);
    tierRow->setSpacing(8);
    const auto block = selectedBlock();
    std::vector<Tier> available{Tier::gentle, Tier::firm};
    if (model_.guardAvailable()) {
        available.push_back(Tier::locked);
    }
    for (const Tier tier : available) {
        auto* labels = new QWidget;
        auto* labelColumn = new QVBoxLayout(labels);
        labelColumn->setContentsMargins(12, 12, 12, 12);
        labelColumn->setSpacing(4);
        labelColumn->addWidget(
            new TextLabel(tierName(tier), systemFont(14, QFont::DemiBold), PaletteColor::ink));
        auto* rule =
            new TextLabel(tierDescription(tier, block ? std::optional(block->challenge) : std::nullopt),
                          fonts::caption(), PaletteColor::inkMuted);
        rule->setWordWrap(true);
        labelColumn->addWidget(rule);
        if (tier == Tier::locked) {
            labelColumn->addWidget(
                new TextLabel(localized(QStringLiteral("No exit")), fonts::caption(), PaletteColor::warning));
        }
        labelColumn->addStretch(1);
        labels->setMinimumHeight(64);
        auto* card = new ChoiceCard(labels, model_.tier() == tier);
        card->setStripe(tier == Tier::locked);
        card->setAccessibleName(localized(QStringLiteral("%@. %@"), {tierName(tier), tierDescription(tier)}));
        connect(card, &QAbstractButton::clicked, this, [this, tier] { model_.setTier(tier); });
        tierRow->addWidget(card, 1);
    }
    choicesLayout_->addWidget(section(localized(QStringLiteral("Strictness")), tiers));
}

void IdleSessionCard::refresh() {
    model_.setGuardAvailable(services_.state().guardAvailable);
    if (model_.showLockedSheet() && !lockedSheet_) {
        lockedSheet_ =
            new LockedConfirmationSheet(model_, services_.lockedExplained && services_.lockedExplained(),
                                        services_.setLockedExplained, this);
        lockedSheet_->setAttribute(Qt::WA_DeleteOnClose);
        lockedSheet_->open();
    }
    // Called at every look at the daemon: build again only what changed.
    QStringList inputs{model_.selectedBlockID() ? QString::fromStdString(model_.selectedBlockID()->text())
                                                : QString(),
                       QString::number(model_.duration(), 'g', 17),
                       QString::number(static_cast<int>(model_.tier())),
                       model_.error().value_or(QStringLiteral("-")),
                       QString::number(model_.isBusy()),
                       QString::number(model_.guardAvailable()),
                       QString::number(services_.browserConnected()),
                       QString::number(static_cast<int>(AppLanguage::snapshot()))};
    for (const Block& each : services_.blocks()) {
        inputs << QString::fromStdString(each.id.text() + each.name + each.icon)
               << QString::number(each.isEmpty());
    }
    if (inputs == shown_) {
        return;
    }
    shown_ = inputs;
    const auto block = selectedBlock();
    blockField_->setTitle(block ? QString::fromStdString(block->name)
                                : localized(QStringLiteral("Choose a block")));
    blockField_->setIcon(block && services_.blockIcon
                             ? std::optional(services_.blockIcon(QString::fromStdString(block->icon)))
                             : std::nullopt);
    QMenu* menu = blockField_->items();
    menu->clear();
    for (const Block& each : services_.blocks()) {
        QAction* action = menu->addAction(QString::fromStdString(each.name));
        if (services_.blockIcon) {
            action->setIcon(services_.blockIcon(QString::fromStdString(each.icon)));
        }
        connect(action, &QAction::triggered, this, [this, id = each.id] { model_.setSelectedBlockID(id); });
    }

    rebuildChoices();

    error_->setText(model_.error().value_or(QString()));
    error_->setVisible(model_.error().has_value());
    const bool connected = services_.browserConnected();
    start_->setText(localized(QStringLiteral("Start %@ session · %@"),
                              {tierName(model_.tier()), formatDuration(model_.duration())}));
    start_->setEnabled(!model_.isBusy() && connected && block && !block->isEmpty());
    empty_->setVisible(block && block->isEmpty());
    connect_->setVisible(!connected);
}

} // namespace halvenmoor
