#include "Halvenmoor/browser/BrowserProtectionCard.h"

#include <QVBoxLayout>

#include "Halvenmoor/browser/BrowserRows.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/DisplayText.h"
#include "Halvenmoor/ui/RowGroup.h"

namespace halvenmoor {

BrowserProtectionCard::BrowserProtectionCard(BrowserViewSource& source, QWidget* parent)
    : QWidget(parent), title_(new DisplayText(localized(QStringLiteral("Browsers")), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(title_, 0, Qt::AlignLeading);
    auto* group = new RowGroup(this);
    rows_ = new BrowserRows(source, group);
    group->addRow(rows_);
    column->addWidget(group);
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this,
            [this] { title_->setTitle(localized(QStringLiteral("Browsers"))); });
}

} // namespace halvenmoor
