#include "Halvenmoor/schedules/ScheduleEditor.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/schedules/WeekdayNames.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/DayChip.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/LockWatch.h"
#include "Halvenmoor/ui/MenuField.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/PlainButton.h"
#include "Halvenmoor/ui/PlainDateField.h"
#include "Halvenmoor/ui/RowGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetHeader.h"
#include "Halvenmoor/ui/ToggleRow.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/ReadOrEmpty.h"

namespace halvenmoor {

ScheduleEditor::ScheduleEditor(ScheduleEditorServices services, const Schedule& schedule, bool isNew,
                               std::vector<Weekday> days, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), schedule_(schedule), isNew_(isNew),
      days_(std::move(days)) {
    setModal(true);
    setFixedWidth(480);
    build();
    refresh();
    closeWhenLocked(this, [this] { return isProtected(); });
}

bool ScheduleEditor::isProtected() const {
    return services_.isProtected && services_.isProtected(schedule_.id);
}

const std::vector<Block>& ScheduleEditor::blocks() const {
    return readOrEmpty(services_.blocks);
}

std::optional<Block> ScheduleEditor::blockOf(const Uuid& id) const {
    for (const Block& block : blocks()) {
        if (block.id == id) {
            return block;
        }
    }
    return std::nullopt;
}

void ScheduleEditor::build() {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(18);

    const auto block = blockOf(schedule_.blockID);
    header_ = new SheetHeader(
        localized(isNew_ ? QStringLiteral("New schedule") : QStringLiteral("Schedule")),
        block ? QString::fromStdString(block->name) : localized(QStringLiteral("Choose a block")),
        [this] { reject(); }, this);
    column_->addWidget(header_);

    auto* group = new RowGroup(this);
    auto* menu = new QMenu(this);
    for (const Block& each : blocks()) {
        const Uuid id = each.id;
        menu->addAction(QString::fromStdString(each.name), this, [this, id] { chooseBlock(id); });
    }
    blockField_ = new MenuField(QString(), std::nullopt, menu, this);
    blockField_->setFixedWidth(210);
    group->addRow(new FormRow(localized(QStringLiteral("Block")), false, blockField_, this));

    std::vector<PillChoice::Option> tiers{{localized(QStringLiteral("Gentle")), QStringLiteral("gentle")},
                                          {localized(QStringLiteral("Firm")), QStringLiteral("firm")}};
    if (services_.guardAvailable && services_.guardAvailable()) {
        tiers.emplace_back(localized(QStringLiteral("Locked")), QStringLiteral("locked"));
    }
    const std::string_view raw = rawValue(schedule_.tier);
    tier_ = new PillChoice(tiers, QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())), this);
    connect(tier_, &PillChoice::selectionChanged, this, [this](const QVariant& value) {
        if (const auto tier = tierFromRaw(value.toString().toStdString())) {
            schedule_.tier = *tier;
        }
        refresh();
    });
    group->addRow(new FormRow(localized(QStringLiteral("Strictness")), true, tier_, this));

    auto* chips = new QWidget(this);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(5);
    for (const Weekday day : days_) {
        auto* chip = new DayChip(veryShortWeekdayName(rawValue(day)), shortWeekdayName(rawValue(day)),
                                 PaletteColor::ink, chips);
        chipRow->addWidget(chip);
        chips_.push_back(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, day] { toggleDay(day); });
    }
    group->addRow(new FormRow(localized(QStringLiteral("Days")), true, chips, this));

    startField_ = new PlainDateField(timeToday(Calendar::current(), schedule_.start, Date::now()), true,
                                     false, std::nullopt, this);
    endField_ = new PlainDateField(timeToday(Calendar::current(), schedule_.end, Date::now()), true, false,
                                   std::nullopt, this);
    connect(startField_, &PlainDateField::dateEdited, this, [this](Date date) {
        schedule_.start = hourMinuteOf(Calendar::current(), date);
        refresh();
    });
    connect(endField_, &PlainDateField::dateEdited, this, [this](Date date) {
        schedule_.end = hourMinuteOf(Calendar::current(), date);
        refresh();
    });
    group->addRow(new FormRow(localized(QStringLiteral("From")), true, startField_, this));
    group->addRow(new FormRow(localized(QStringLiteral("To")), true, endField_, this));
    on_ = new ToggleRow(localized(QStringLiteral("On")), std::nullopt, true, schedule_.enabled, std::nullopt,
                        this);
    connect(on_, &ToggleRow::isOnChanged, this, [this](bool on) { schedule_.enabled = on; });
    group->addRow(on_);
    column_->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    if (!isNew_) {
        auto* remove = new PlainButton(localized(QStringLiteral("Delete")), systemFont(13, QFont::DemiBold),
                                       PaletteColor::danger, this);
        connect(remove, &QAbstractButton::clicked, this, [this] { deleteSchedule(); });
        delete_ = remove;
        buttons->addWidget(remove);
    }
    buttons->addStretch(1);
    buttons->addWidget(new SheetButton(
        localized(QStringLiteral("Cancel")), false, true, [this] { reject(); }, this));
    save_ = new SheetButton(
        localized(QStringLiteral("Save")), true, false, [this] { save(); }, this);
    buttons->addWidget(save_);
    column_->addLayout(buttons);
}

void ScheduleEditor::refresh() {
    const auto block = blockOf(schedule_.blockID);
    blockField_->setTitle(block ? QString::fromStdString(block->name) : localized(QStringLiteral("Choose…")));
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        chips_[i]->setChecked(schedule_.weekdays.contains(days_[i]));
        chips_[i]->setAccessibleDescription(chips_[i]->isChecked() ? QStringLiteral("selected") : QString());
    }
    save_->setEnabled(canSave());
    update();
}

bool ScheduleEditor::canSave() const {
    if (schedule_.weekdays.empty()) {
        return false;
    }
    if (schedule_.start == schedule_.end) {
        return false;
    }
    return blockOf(schedule_.blockID).has_value();
}

QAbstractButton* ScheduleEditor::dayChip(Weekday day) const {
    for (std::size_t i = 0; i < days_.size(); ++i) {
        if (days_[i] == day) {
            return chips_[i];
        }
    }
    return nullptr;
}

void ScheduleEditor::chooseBlock(const Uuid& id) {
    schedule_.blockID = id;
    // The header names the block.
    auto* header = new SheetHeader(
        localized(isNew_ ? QStringLiteral("New schedule") : QStringLiteral("Schedule")),
        blockOf(id) ? QString::fromStdString(blockOf(id)->name) : localized(QStringLiteral("Choose a block")),
        [this] { reject(); }, this);
    column_->replaceWidget(header_, header);
    header_->deleteLater();
    header_ = header;
    refresh();
}

void ScheduleEditor::toggleDay(Weekday day) {
    if (!schedule_.weekdays.erase(day)) {
        schedule_.weekdays.insert(day);
    }
    refresh();
}

void ScheduleEditor::setTimes(HourMinute start, HourMinute end) {
    schedule_.start = start;
    schedule_.end = end;
    startField_->setDate(timeToday(Calendar::current(), start, Date::now()));
    endField_->setDate(timeToday(Calendar::current(), end, Date::now()));
    refresh();
}

void ScheduleEditor::save() {
    if (isProtected()) {
        reject();
        return;
    }
    if (!canSave()) {
        return;
    }
    if (services_.upsert) {
        services_.upsert(schedule_);
    }
    accept();
}

void ScheduleEditor::deleteSchedule() {
    if (isProtected()) {
        reject();
        return;
    }
    if (services_.remove) {
        services_.remove(schedule_.id);
    }
    accept();
}

void ScheduleEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color(PaletteColor::raised));
}

} // namespace halvenmoor
