#include "Halvenmoor/enforcement/LockGuardSection.h"

#include <QSettings>
#include <QVBoxLayout>

#include "Halvenmoor/enforcement/LockGuard.h"
#include "Halvenmoor/text/Localized.h"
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

LockGuardSection::LockGuardSection(std::function<bool()> somethingLocked, QSettings& defaults,
                                   QWidget* parent)
    : QWidget(parent), somethingLocked_(std::move(somethingLocked)), defaults_(defaults) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(text("Close while something is locked"), this);
    settings_ = new ToggleRow(text("Close settings that could undo it"), std::nullopt, false,
                              stored(LockGuard::systemSettingsKey), std::nullopt, group);
    activity_ = new ToggleRow(text("Close Activity Monitor"), std::nullopt, true,
                              stored(LockGuard::activityMonitorKey), std::nullopt, group);
    group->addRow(settings_);
    group->addRow(activity_);
    column->addWidget(group);
    connect(settings_, &ToggleRow::isOnChanged, this,
            [this](bool on) { written(settings_, LockGuard::systemSettingsKey, on); });
    connect(activity_, &ToggleRow::isOnChanged, this,
            [this](bool on) { written(activity_, LockGuard::activityMonitorKey, on); });
    ticks_.setInterval(1000);
    connect(&ticks_, &QTimer::timeout, this, &LockGuardSection::refresh);
    refresh();
}

bool LockGuardSection::locked() const {
    return somethingLocked_ && somethingLocked_();
}

bool LockGuardSection::stored(const char* key) const {
    return defaults_.value(QLatin1String(key), false).toBool();
}

void LockGuardSection::refresh() {
    const bool isLocked = locked();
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
        const bool on = stored(each.key);
        const bool held = on && isLocked;
        each.row->setOn(on);
        each.row->setEnabled(!held);
        each.row->setDetail(
            held ? std::optional<QString>(text("Can't be turned off while something is locked."))
                 : each.detail);
        each.row->setWarning(isLocked ? std::optional<ToggleWarning>(each.warning) : std::nullopt);
    }
}

void LockGuardSection::written(ToggleRow* row, const char* key, bool on) {
    // The lock is asked again now, not as the last look saw it: a switch
    // that is on stays on while something is locked, whatever reached it.
    if (!on && locked() && stored(key)) {
        row->setOn(true);
        refresh();
        return;
    }
    defaults_.setValue(QLatin1String(key), on);
    refresh();
}

void LockGuardSection::showEvent(QShowEvent* event) {
    refresh();
    ticks_.start();
    QWidget::showEvent(event);
}

void LockGuardSection::hideEvent(QHideEvent* event) {
    ticks_.stop();
    QWidget::hideEvent(event);
}

} // namespace halvenmoor
