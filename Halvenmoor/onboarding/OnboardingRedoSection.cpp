#include "Halvenmoor/onboarding/OnboardingRedoSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingModel.h"
#include "Halvenmoor/onboarding/OnboardingScreens.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

OnboardingRedoSection::OnboardingRedoSection(QSettings& defaults, QWidget* parent) : QWidget(parent) {
    auto* row = new QWidget;
    row->setMinimumHeight(44);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new TextLabel(onboardingText(QStringLiteral("Go through it again")), systemFont(13),
                                   PaletteColor::ink));
    auto* detail = new TextLabel(
        onboardingText(QStringLiteral("Your blocks stay as they are until you turn on a plan.")),
        systemFont(12), PaletteColor::inkMuted);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    QSettings* store = &defaults;
    button_ = new SheetButton(onboardingText(QStringLiteral("Redo onboarding")), false, true, [this, store] {
        redo(*store);
        emit redone();
    });
    layout->addWidget(button_, 0, Qt::AlignVCenter);
    auto* group = new SettingsGroup(onboardingText(QStringLiteral("Onboarding")));
    group->addRow(row);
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
