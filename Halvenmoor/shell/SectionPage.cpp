#include "Halvenmoor/shell/SectionPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/DisplayText.h"

namespace halvenmoor {

SectionPage::SectionPage(AppSection section, QWidget* parent)
    : QWidget(parent), section_(section), column_(new QVBoxLayout(this)),
      title_(new DisplayText(appSectionTitle(section), this)) {
    column_->setContentsMargins(32, 32, 32, 32);
    column_->setSpacing(0);
    column_->addWidget(title_, 0, Qt::AlignLeading | Qt::AlignTop);
    column_->addStretch(1);
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this,
            [this] { title_->setTitle(appSectionTitle(section_)); });
}

void SectionPage::addContent(QWidget* content) {
    content->setParent(this);
    // Before the closing stretch, 24 points below what comes before it, on
    // the leading side at its own width. A row with a stretch rather than an
    // alignment: the row measures the height of wrapping text at the width
    // the view really gets.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(content);
    row->addStretch(1);
    column_->insertSpacing(column_->count() - 1, 24);
    column_->insertLayout(column_->count() - 1, row);
}

} // namespace halvenmoor
