/*
 * Builds the switch rows and keeps them in step with the settings. A flipped row writes its key
 * through NotchSettings, whose changed signal runs refresh, which sets the rows again from the
 * stored values. A change written elsewhere through the same object takes that path too.
 */
#include "Halvenmoor/notch/NotchSection.h"

#include <QVBoxLayout>

#include "Halvenmoor/notch/NotchSettings.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/ToggleRow.h"

namespace halvenmoor {

NotchSection::NotchSection(NotchSettings& settings, bool hasNotchedScreen, std::optional<QString> unavailable,
                           QWidget* parent)
    : QWidget(parent), settings_(settings), hasNotch_(hasNotchedScreen),
      unavailable_(std::move(unavailable)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(text("Notch"), this);
    // The connection keeps the key pointer itself, not a copy of the text, so a key passed here
    // must outlive the section, as the static constants do.
    auto row = [&](const char* title, bool divider, const char* key) {
        auto* toggle =
            new ToggleRow(text(title), std::nullopt, divider, settings_.flag(key), std::nullopt, group);
        group->addRow(toggle);
        connect(toggle, &ToggleRow::isOnChanged, this, [this, key](bool on) { settings_.setValue(key, on); });
        return toggle;
    };
    if (!hasNotch_) {
        onAnyDisplay_ = row("Draw one on displays without a notch", false, NotchSettings::onAnyDisplayKey);
    }
    // The divider is drawn only when the display row stands above this one.
    enabled_ = row("Show sessions in the notch", !hasNotch_, NotchSettings::enabledKey);
    pulses_ = row("Expand when something is blocked", true, NotchSettings::pulsesKey);
    idleQuickStart_ = row("Hover to start your last session", true, NotchSettings::idleQuickStartKey);
    column->addWidget(group);
    connect(&settings_, &NotchSettings::changed, this, &NotchSection::refresh);
    // The rows already show their flags; this first call adds their details and greying.
    refresh();
}

void NotchSection::refresh() {
    const bool onAnyDisplay = settings_.onAnyDisplay();
    // With no notch and onAnyDisplay off this is false: the three other rows grey out but still
    // show their stored state.
    const bool usable = hasNotch_ || onAnyDisplay;
    const bool enabled = settings_.enabled();
    if (onAnyDisplay_) {
        onAnyDisplay_->setOn(onAnyDisplay);
        onAnyDisplay_->setDetail(
            onAnyDisplay ? std::nullopt
                         : std::optional(text("This Mac has no notch. The options below need this.")));
    }
    enabled_->setOn(enabled);
    // A desktop that can't place the island says so on its switch.
    enabled_->setDetail(unavailable_);
    pulses_->setOn(settings_.pulses());
    idleQuickStart_->setOn(settings_.idleQuickStart());
    enabled_->setEnabled(usable);
    pulses_->setEnabled(enabled && usable);
    idleQuickStart_->setEnabled(enabled && usable);
}

} // namespace halvenmoor
