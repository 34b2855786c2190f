#include "Halvenmoor/settings/UninstallSection.h"

#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/settings/Uninstaller.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/LockWatch.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetConfirmation.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/model/LockQuestions.h"

namespace halvenmoor {

UninstallSection::UninstallSection(Uninstaller& uninstaller, const LockQuestions* locks, QWidget* parent)
    : QWidget(parent), uninstaller_(uninstaller), locks_(locks) {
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
    followLocks(this, [this] { refresh(); });
    refresh();
}

bool UninstallSection::unavailable() const {
    return locks_ != nullptr && locks_->isSomethingLocked();
}

void UninstallSection::refresh() {
    const bool installed = uninstaller_.installed();
    const bool unavailable = this->unavailable();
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
    if (confirmation_ != nullptr || unavailable()) {
        return;
    }
    confirmation_ = new SheetConfirmation(
        text("Uninstall Halven Moor?"),
        text("Every block, schedule and session record is deleted. This cannot be undone."), this);
    // "Cancel" first, as the question's actions go; Escape is "Cancel" too.
    confirmation_->addCancelButton(text("Cancel"));
    SheetButton* uninstall = confirmation_->addActionButton(text("Uninstall"), true);
    // A lock that begins while it asks takes the question back.
    closeWhenLocked(confirmation_, [this] { return unavailable(); });
    connect(confirmation_, &QDialog::finished, this, [this, uninstall] {
        const bool confirmed = confirmation_ != nullptr && confirmation_->clickedButton() == uninstall;
        confirmation_ = nullptr;
        if (confirmed) {
            uninstaller_.uninstall();
        }
    });
    confirmation_->open();
}

} // namespace halvenmoor
