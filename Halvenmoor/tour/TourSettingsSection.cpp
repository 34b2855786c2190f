/*
 * Builds the settings group with one action row, whose button starts the tour on the model; the
 * texts are looked up once, at construction.
 */
#include "Halvenmoor/tour/TourSettingsSection.h"

#include <QVBoxLayout>

#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/tour/TourModel.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/SheetButton.h"

namespace halvenmoor {

TourSettingsSection::TourSettingsSection(TourModel& model, QWidget* parent) : QWidget(parent) {
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(localized(QStringLiteral("Tour")), this);
    whole->addWidget(group);

    // The button's action holds a reference to the model, so the model must outlive the button.
    take_ =
        new SheetButton(localized(QStringLiteral("Take the tour")), false, true, [&model] { model.start(); });
    group->addActionRow(
        localized(QStringLiteral("See where everything is")),
        localized(QStringLiteral("A short look at each part of the app. Nothing is changed.")), take_);
}

} // namespace halvenmoor
