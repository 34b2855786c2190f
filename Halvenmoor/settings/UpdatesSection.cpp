#include "Halvenmoor/settings/UpdatesSection.h"

#include <QVBoxLayout>

#include "Halvenmoor/settings/Updater.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/SheetButton.h"

namespace halvenmoor {

UpdatesSection::UpdatesSection(Updater& updater, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(localized(QStringLiteral("About")), this);
    if (updater.keyValid()) {
        check_ = new SheetButton(localized(QStringLiteral("Check for updates")), false, updater.canCheck(),
                                 [&updater] { updater.checkForUpdates(); });
        connect(&updater, &Updater::canCheckChanged, check_,
                [this, &updater] { check_->setEnabled(updater.canCheck()); });
    }
    row_ = new FormRow(localized(QStringLiteral("Version %@"), {updater.displayVersion()}), false, check_,
                       group);
    group->addRow(row_);
    column->addWidget(group);
}

} // namespace halvenmoor
