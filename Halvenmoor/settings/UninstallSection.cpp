#include "Halvenmoor/settings/UninstallSection.h"

#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/settings/Uninstaller.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/SheetAlert.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

UninstallSection::UninstallSection(Uninstaller& uninstaller, std::function<bool()> unavailable,
                                   QWidget* parent)
    : QWidget(parent), uninstaller_(uninstaller), unavailable_(std::move(unavailable)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(text("Uninstall"), this);
    button_ = new SheetButton(
        text("Uninstall…"), false, true, [this] { confirm(); }, group);
    auto* row = new FormRow(QString(), false, button_, group);
    label_ = row->label();
    group->addRow(row);
    column->addWidget(group);
    connect(&uninstaller_, &Uninstaller::progressChanged, this, &UninstallSection::refresh);
    ticks_.setInterval(1000);
    connect(&ticks_, &QTimer::timeout, this, &UninstallSection::refresh);
    refresh();
}

void UninstallSection::refresh() {
    const bool installed = uninstaller_.installed();
    const bool unavailable = unavailable_ && unavailable_();
    if (const auto& progress = uninstaller_.progress()) {
        label_->setText(*progress);
    } else if (!installed) {
        label_->setText(text("This copy runs from its build folder, so it can't remove itself."));
    } else {
        label_->setText(unavailable ? text("Unavailable while a block or session is locked")
                                    : text("Deletes all blocks, schedules and history"));
    }
    button_->setVisible(installed);
    button_->setEnabled(!unavailable);
}

void UninstallSection::confirm() {
    if (confirmation_ != nullptr || (unavailable_ && unavailable_())) {
        return;
    }
    confirmation_ = newSheetAlert(this);
    confirmation_->setText(text("Uninstall Halven Moor?"));
    confirmation_->setInformativeText(
        text("Every block, schedule and session record is deleted. This cannot be undone."));
    QPushButton* cancel = confirmation_->addButton(text("Cancel"), QMessageBox::RejectRole);
    QPushButton* uninstall = confirmation_->addButton(text("Uninstall"), QMessageBox::DestructiveRole);
    confirmation_->setDefaultButton(cancel);
    confirmation_->setEscapeButton(cancel);
    connect(confirmation_, &QMessageBox::finished, this, [this, uninstall] {
        const bool confirmed = confirmation_ != nullptr && confirmation_->clickedButton() == uninstall;
        confirmation_ = nullptr;
        if (confirmed) {
            uninstaller_.uninstall();
        }
    });
    confirmation_->open();
}

void UninstallSection::showEvent(QShowEvent* event) {
    refresh();
    ticks_.start();
    QWidget::showEvent(event);
}

void UninstallSection::hideEvent(QHideEvent* event) {
    ticks_.stop();
    QWidget::hideEvent(event);
}

} // namespace halvenmoor
