#include "Halvenmoor/enforcement/LockGuardSection.h"

#include <QVBoxLayout>

#include "Halvenmoor/enforcement/LockGuard.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/LockWatch.h"
#include "Halvenmoor/ui/SettingsGroup.h"

namespace halvenmoor {

namespace {

ToggleWarning settingsWarning() {
    return ToggleWarning{text("Close settings that could undo it?"),
                         text("Login Items, Date & Time, and Users & Groups will close as soon as you open "
                              "them. Something is locked right now, so you won't be able to turn this off "
                              "until every lock has ended."),
                         text("Turn on")};
}

ToggleWarning activityWarning() {
    return ToggleWarning{
        text("Close Activity Monitor?"),
        text("Activity Monitor will close as soon as you open it, so you can't use it to quit "
             "Halven Moor or check what's running. Something is locked right now, so you "
             "won't be able to turn this off until every lock has ended."),
        text("Turn on")};
}

} // namespace

LockGuardSection::LockGuardSection(LockGuardSwitches switches, QWidget* parent)
    : QWidget(parent), switches_(switches) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(text("Close while something is locked"), this);
    settings_ = new ToggleRow(text("Close settings that could undo it"), std::nullopt, false,
                              switches_.isOn(LockGuard::systemSettingsKey), std::nullopt, group);
    activity_ = new ToggleRow(text("Close Activity Monitor"), std::nullopt, true,
                              switches_.isOn(LockGuard::activityMonitorKey), std::nullopt, group);
    group->addRow(settings_);
    group->addRow(activity_);
    column->addWidget(group);
    connect(settings_, &ToggleRow::isOnChanged, this,
            [this](bool on) { written(LockGuard::systemSettingsKey, on); });
    connect(activity_, &ToggleRow::isOnChanged, this,
            [this](bool on) { written(LockGuard::activityMonitorKey, on); });
    followLocks(this, [this] { refresh(); });
    refresh();
}

void LockGuardSection::refresh() {
    const bool isLocked = switches_.somethingLocked();
    const struct {
        ToggleRow* row;
        const char* key;
        std::optional<QString> detail;
        ToggleWarning warning;
    } rows[] = {
        {settings_, LockGuard::systemSettingsKey, text("Login Items, Date & Time, and Users & Groups."),
         settingsWarning()},
        {activity_, LockGuard::activityMonitorKey, std::nullopt, activityWarning()},
    };
    for (const auto& each : rows) {
        const bool on = switches_.isOn(each.key);
        const bool held = on && isLocked;
        each.row->setOn(on);
        each.row->setEnabled(!held);
        each.row->setDetail(
            held ? std::optional<QString>(text("Can't be turned off while something is locked."))
                 : each.detail);
        each.row->setWarning(isLocked ? std::optional<ToggleWarning>(each.warning) : std::nullopt);
    }
}

void LockGuardSection::written(const char* key, bool on) {
    // A refusal writes nothing: the row is set back from what is stored.
    switches_.set(key, on);
    refresh();
}

} // namespace halvenmoor
