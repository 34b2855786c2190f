#include "Halvenmoor/tour/TourSettingsSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/tour/TourModel.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

TourSettingsSection::TourSettingsSection(TourModel& model, QWidget* parent) : QWidget(parent) {
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(localized(QStringLiteral("Tour")), this);
    whole->addWidget(group);

    auto* row = new QWidget;
    row->setMinimumHeight(44);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new TextLabel(localized(QStringLiteral("See where everything is")), systemFont(13),
                                   PaletteColor::ink));
    auto* detail =
        new TextLabel(localized(QStringLiteral("A short look at each part of the app. Nothing is changed.")),
                      systemFont(12), PaletteColor::inkMuted);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    layout->addSpacing(12);
    take_ =
        new SheetButton(localized(QStringLiteral("Take the tour")), false, true, [&model] { model.start(); });
    layout->addWidget(take_, 0, Qt::AlignVCenter);
    group->addRow(row);
}

} // namespace halvenmoor
