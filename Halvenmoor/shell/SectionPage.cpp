#include "Halvenmoor/shell/SectionPage.h"

#include <QVBoxLayout>

#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/DisplayText.h"

namespace halvenmoor {

SectionPage::SectionPage(AppSection section, QWidget* parent)
    : QWidget(parent), section_(section), title_(new DisplayText(appSectionTitle(section), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addWidget(title_, 0, Qt::AlignLeading | Qt::AlignTop);
    column->addStretch(1);
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this,
            [this] { title_->setTitle(appSectionTitle(section_)); });
}

} // namespace halvenmoor
