#include "Halvenmoor/onboarding/OnboardingRedoSection.h"

#include <QVBoxLayout>

#include "Halvenmoor/onboarding/OnboardingModel.h"
#include "Halvenmoor/onboarding/ScreenPieces.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/SheetButton.h"

namespace halvenmoor {

OnboardingRedoSection::OnboardingRedoSection(QSettings& defaults, QWidget* parent) : QWidget(parent) {
    QSettings* store = &defaults;
    button_ = new SheetButton(onboardingText(QStringLiteral("Redo onboarding")), false, true, [this, store] {
        redo(*store);
        emit redone();
    });
    auto* group = new SettingsGroup(onboardingText(QStringLiteral("Onboarding")));
    group->addActionRow(
        onboardingText(QStringLiteral("Go through it again")),
        onboardingText(QStringLiteral("Your blocks stay as they are until you turn on a plan.")), button_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group);
}

void OnboardingRedoSection::redo(QSettings& defaults) {
    defaults.remove(QLatin1String(SettingsOnboardingProgress::answersKey));
    defaults.remove(QLatin1String(SettingsOnboardingProgress::stepKey));
    defaults.setValue(QLatin1String(OnboardingModel::redoKey), true);
    defaults.setValue(QLatin1String(OnboardingModel::completeKey), false);
}

} // namespace halvenmoor
