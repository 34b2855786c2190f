#include "Halvenmoor/schedules/SchedulesView.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/schedules/ObservableSchedulesStore.h"
#include "Halvenmoor/schedules/WeekGrid.h"
#include "Halvenmoor/schedules/WeekdayNames.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/DisplayText.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/PrimaryButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "Halvenmoor/ui/WarningLine.h"
#include "HalvenmoorCore/support/ReadOrEmpty.h"

namespace halvenmoor {

SchedulesView::SchedulesView(SchedulesServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    auto* top = new QHBoxLayout;
    auto* title = new DisplayText(localized(QStringLiteral("Schedules")), this);
    top->addWidget(title);
    top->addStretch(1);
    new_ = new PrimaryButton(
        QString(), false, [this] { create(Weekday::monday, 9); }, this);
    new_->setFixedWidth(160);
    top->addWidget(new_);
    column->addLayout(top);
    hint_ = new TextLabel(QString(), systemFont(14), PaletteColor::inkMuted, this);
    column->addWidget(hint_);
    unsaved_ = new WarningLine(QStringLiteral("Some changes couldn't be saved."), this);
    column->addWidget(unsaved_);

    grid_ = new WeekGrid(
        [this](const Uuid& id) {
            const auto block = blockOf(id);
            return block ? QString::fromStdString(block->name) : QStringLiteral("—");
        },
        std::vector<Weekday>(mondayFirst.begin(), mondayFirst.end()), 24, this);
    grid_->onCreate = [this](Weekday day, int hour) { create(day, hour); };
    grid_->onSelect = [this](const Schedule& schedule) { select(schedule); };
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(grid_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(scroll, 1);

    if (services_.store != nullptr) {
        connect(services_.store, &ObservableSchedulesStore::schedulesChanged, this, &SchedulesView::refresh);
        connect(services_.store, &ObservableSchedulesStore::saveFailedChanged, this, &SchedulesView::refresh);
    }
    followLookAndLanguage(this, [this, title] {
        title->setTitle(localized(QStringLiteral("Schedules")));
        const QString label = QStringLiteral("+  ") + localized(QStringLiteral("New Schedule"));
        new_->setText(label);
        new_->setAccessibleName(label);
        hint_->setText(localized(QStringLiteral("Click an hour to add one. Sessions start on their own.")));
        refresh();
    });
}

const std::vector<Block>& SchedulesView::blocks() const {
    return readOrEmpty(services_.blocks);
}

std::optional<Block> SchedulesView::blockOf(const Uuid& id) const {
    for (const Block& block : blocks()) {
        if (block.id == id) {
            return block;
        }
    }
    return std::nullopt;
}

void SchedulesView::refresh() {
    new_->setEnabled(!blocks().empty());
    unsaved_->setVisible(services_.store != nullptr && services_.store->saveFailed());
    grid_->setSchedules(services_.store != nullptr ? services_.store->schedules() : std::vector<Schedule>{});
}

void SchedulesView::create(Weekday day, int hour) {
    const std::vector<Block>& blocks = this->blocks();
    if (blocks.empty()) {
        return;
    }
    const auto nonEmpty =
        std::find_if(blocks.begin(), blocks.end(), [](const Block& block) { return !block.isEmpty(); });
    const Block& picked = nonEmpty != blocks.end() ? *nonEmpty : blocks.front();
    openEditor(Schedule{.id = Uuid::random(),
                        .blockID = picked.id,
                        .tier = Tier::firm,
                        .weekdays = {day},
                        .start = {hour, 0},
                        .end = {(hour + 1) % 24, 0},
                        .enabled = true});
}

void SchedulesView::select(const Schedule& schedule) {
    if (services_.store == nullptr || !services_.store->isProtected(schedule.id)) {
        openEditor(schedule);
        return;
    }
    if (!services_.unlockSettings) {
        return;
    }
    const auto block = blockOf(schedule.blockID);
    const QPointer<SchedulesView> self(this);
    services_.unlockSettings(
        block ? std::optional<QString>(QString::fromStdString(block->name)) : std::nullopt, [self, schedule] {
            // Opened only when the unlock succeeded.
            if (self && !self->services_.store->isProtected(schedule.id)) {
                self->openEditor(schedule);
            }
        });
}

void SchedulesView::openEditor(const Schedule& schedule) {
    if (editor_) {
        return;
    }
    const bool isNew = services_.store == nullptr ||
                       std::none_of(services_.store->schedules().begin(), services_.store->schedules().end(),
                                    [&](const Schedule& stored) { return stored.id == schedule.id; });
    ScheduleEditorServices editorServices;
    editorServices.blocks = services_.blocks;
    editorServices.guardAvailable = services_.guardAvailable;
    ObservableSchedulesStore* store = services_.store;
    editorServices.upsert = [store](const Schedule& changed) {
        if (store != nullptr) {
            store->upsert(changed);
        }
    };
    editorServices.remove = [store](const Uuid& id) {
        if (store != nullptr) {
            store->remove(id);
        }
    };
    editorServices.isProtected = [store](const Uuid& id) {
        return store != nullptr && store->isProtected(id);
    };
    editor_ = new ScheduleEditor(std::move(editorServices), schedule, isNew,
                                 std::vector<Weekday>(mondayFirst.begin(), mondayFirst.end()), window());
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    editor_->open();
}

} // namespace halvenmoor
