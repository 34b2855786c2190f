#pragma once

#include <QPointer>
#include <QWidget>

#include "Halvenmoor/ui/SheetButton.h"

namespace halvenmoor {

class FormRow;
class Updater;

// The "About" group of the settings: the running copy's version and, when
// the build can update itself (a valid key), "Check for updates", enabled
// while the updater can check.
class UpdatesSection : public QWidget {
    Q_OBJECT

  public:
    explicit UpdatesSection(Updater& updater, QWidget* parent = nullptr);
    FormRow* row() const { return row_; }
    // Null without a valid key.
    SheetButton* checkButton() const { return check_; }

  private:
    FormRow* row_;
    QPointer<SheetButton> check_;
};

} // namespace halvenmoor
