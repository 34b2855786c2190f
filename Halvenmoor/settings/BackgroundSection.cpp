#include "Halvenmoor/settings/BackgroundSection.h"

#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/LockWatch.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "Halvenmoor/ui/ToggleRow.h"

namespace halvenmoor {

namespace {

QString title() {
    return localized(QStringLiteral("Keep blocking when Halven Moor is closed"));
}

ToggleWarning lockedWarning() {
    return ToggleWarning{
        localized(QStringLiteral("Keep blocking when Halven Moor is closed?")),
        localized(QStringLiteral("Blocking keeps running after you quit Halven Moor, and it starts at login. "
                                 "Something is locked right now, so you won't be able to turn this off until "
                                 "every lock has ended.")),
        localized(QStringLiteral("Turn on")),
    };
}

} // namespace

BackgroundSection::Content BackgroundSection::content(bool keepAgentInstalled,
                                                      BackgroundKeeper::Status status,
                                                      const std::optional<QString>& error,
                                                      bool somethingLocked) {
    Content content;
    content.alwaysOn = keepAgentInstalled;
    content.isOn = keepAgentInstalled || status == BackgroundKeeper::Status::enabled;
    content.disabled = somethingLocked && content.isOn;
    content.warnsBeforeOn = somethingLocked;
    if (somethingLocked && content.isOn) {
        content.detail = localized(QStringLiteral("Can't be turned off while something is locked."));
    } else if (error) {
        content.detail = *error;
    } else if (status == BackgroundKeeper::Status::requiresApproval) {
        content.detail = localized(
            QStringLiteral("Allow Halven Moor in System Settings › General › Login Items & Extensions."));
    } else {
        content.detail = localized(QStringLiteral("Also starts at login."));
    }
    return content;
}

BackgroundSection::BackgroundSection(BackgroundKeeper& keeper, QWidget* parent)
    : QWidget(parent), keeper_(keeper) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(localized(QStringLiteral("Background")), this);
    layout->addWidget(group);

    alwaysOn_ = new FormRow(
        title(), false,
        new TextLabel(localized(QStringLiteral("Always on")), systemFont(13), PaletteColor::inkMuted));
    toggle_ = new ToggleRow(title(), std::nullopt, false, false, std::nullopt);
    group->addRow(alwaysOn_);
    group->addRow(toggle_);
    connect(toggle_, &ToggleRow::isOnChanged, this, [this](bool on) {
        // A refusal changes no status: the switch is set back from the keeper.
        keeper_.setEnabled(on);
        refresh();
    });
    connect(&keeper_, &BackgroundKeeper::statusChanged, this, [this] { refresh(); });
    connect(&keeper_, &BackgroundKeeper::errorChanged, this, [this] { refresh(); });
    followLocks(this, [this] { refresh(); });
    refresh();
}

void BackgroundSection::refresh() {
    const bool locked = keeper_.somethingLocked();
    const Content shown =
        content(keeper_.agent().keepAgentInstalled(), keeper_.status(), keeper_.error(), locked);
    alwaysOn_->setVisible(shown.alwaysOn);
    toggle_->setVisible(!shown.alwaysOn);
    toggle_->setOn(shown.isOn);
    toggle_->setDetail(shown.detail);
    toggle_->setWarning(shown.warnsBeforeOn ? std::optional<ToggleWarning>(lockedWarning()) : std::nullopt);
    toggle_->setEnabled(!shown.disabled);
}

void BackgroundSection::showEvent(QShowEvent* event) {
    keeper_.refreshStatus();
    refresh();
    QWidget::showEvent(event);
}

} // namespace halvenmoor
