// Pictures of the shared controls, in English and Arabic, dark and light.

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/AccentSwitch.h"
#include "Halvenmoor/ui/Card.h"
#include "Halvenmoor/ui/Chip.h"
#include "Halvenmoor/ui/DisplayText.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/Logo.h"
#include "Halvenmoor/ui/MenuField.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/PlainDateField.h"
#include "Halvenmoor/ui/PlainField.h"
#include "Halvenmoor/ui/PrimaryButton.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetHeader.h"
#include "Halvenmoor/ui/Shield.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "Halvenmoor/ui/ToggleRow.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using testing::allLooks;
using testing::Look;

class ScreensTest : public testing::ScreenTest {};

// Every shared control once, in a column.
QWidget* controlsGallery() {
    auto* gallery = new QWidget;
    gallery->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(gallery);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    column->addWidget(new SheetHeader(QStringLiteral("Block"), QStringLiteral("Deep work"), [] {}));
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new DisplayText(localized(QStringLiteral("Settings"))));
    titleRow->addStretch(1);
    titleRow->addWidget(new Logo(38, false, PaletteColor::ink));
    titleRow->addWidget(new Logo(38, true, PaletteColor::accent));
    titleRow->addWidget(new Shield(48, true));
    titleRow->addWidget(new Shield(48, false));
    column->addLayout(titleRow);

    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    chipRow->addWidget(new Chip(localized(QStringLiteral("Gentle")), Chip::Tone::neutral));
    chipRow->addWidget(new Chip(localized(QStringLiteral("Firm")), Chip::Tone::accent));
    chipRow->addWidget(new Chip(localized(QStringLiteral("Locked")), Chip::Tone::warn));
    chipRow->addWidget(new Chip(QStringLiteral("example.com"), Chip::Tone::strike));
    chipRow->addStretch(1);
    column->addWidget(new Card(16, chips));

    auto* group = new SettingsGroup(localized(QStringLiteral("Background")));
    auto* switchOn = new AccentSwitch(false);
    switchOn->setChecked(true);
    group->addRow(new FormRow(
        localized(QStringLiteral("Keep blocking when Halven Moor is closed")), false,
        new TextLabel(localized(QStringLiteral("Always on")), systemFont(13), PaletteColor::inkMuted)));
    group->addRow(new ToggleRow(localized(QStringLiteral("Keep blocking when Halven Moor is closed")),
                                localized(QStringLiteral("Also starts at login.")), true, true,
                                std::nullopt));
    group->addRow(new ToggleRow(localized(QStringLiteral("Keep blocking when Halven Moor is closed")),
                                localized(QStringLiteral("Can't be turned off while something is locked.")),
                                true, false, std::nullopt));
    group->addRow(
        new FormRow(localized(QStringLiteral("Ends %@"), {QStringLiteral("21:30")}), true, switchOn));
    const Date date = Date::fromUnix(1709649000);
    group->addRow(new FormRow(localized(QStringLiteral("Schedules")), true,
                              new PlainDateField(date, true, false, std::nullopt)));
    group->addRow(new FormRow(localized(QStringLiteral("Statistics")), true,
                              new PlainDateField(date, false, true, std::nullopt)));
    column->addWidget(group);

    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("example.com"));
    applyPlainFieldLook(field);
    column->addWidget(field);

    auto* menu = new MenuField(localized(QStringLiteral("Choose a block")), QIcon(), nullptr);
    column->addWidget(menu);
    std::vector<PillChoice::Option> durations{{localized(QStringLiteral("%lldm"), {25}), QVariant(1500.0)},
                                              {localized(QStringLiteral("%lldm"), {50}), QVariant(3000.0)},
                                              {localized(QStringLiteral("%lldh"), {2}), QVariant(7200.0)}};
    column->addWidget(new PillChoice(std::move(durations), QVariant(3000.0)));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(new SheetButton(localized(QStringLiteral("Cancel")), false, true, [] {}));
    buttons->addWidget(new SheetButton(localized(QStringLiteral("Export…")), false, false, [] {}));
    buttons->addWidget(new SheetButton(localized(QStringLiteral("Turn on")), true, true, [] {}));
    buttons->addWidget(new SheetButton(localized(QStringLiteral("Turn on")), true, false, [] {}));
    auto* small = new AccentSwitch(true);
    buttons->addWidget(small);
    auto* disabled = new AccentSwitch(true);
    disabled->setChecked(true);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(new PrimaryButton(localized(QStringLiteral("Start")), true, [] {}));
    column->addWidget(new PrimaryButton(localized(QStringLiteral("Start")), false, [] {}));
    column->addStretch(1);
    return gallery;
}

TEST_F(ScreensTest, SharedControls) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        std::unique_ptr<QWidget> gallery(controlsGallery());
        gallery->resize(520, 900);
        gallery->show();
        save(*gallery, QStringLiteral("controls-%1").arg(look.name()));
    }
}

} // namespace
} // namespace halvenmoor
