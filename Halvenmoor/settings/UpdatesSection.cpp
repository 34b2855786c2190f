#include "Halvenmoor/settings/UpdatesSection.h"

#include <QVBoxLayout>

#include "Halvenmoor/settings/Updater.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/SettingsGroup.h"

namespace halvenmoor {

UpdatesSection::UpdatesSection(const Updater& updater, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(localized(QStringLiteral("About")), this);
    row_ = new FormRow(localized(QStringLiteral("Version %@"), {updater.displayVersion()}), false, nullptr,
                       group);
    group->addRow(row_);
    column->addWidget(group);
}

} // namespace halvenmoor
