#pragma once

#include <QPointer>
#include <QWidget>

#include "Halvenmoor/ui/SheetConfirmation.h"

namespace halvenmoor {

class LockQuestions;
class SheetButton;
class TextLabel;
class Uninstaller;

// The "Uninstall" group, last on the settings page: what uninstalling does,
// or why it can't be done now, or the uninstaller's progress line; and the
// button that asks for confirmation and starts it. A copy that isn't an
// install tree (a build folder) can't remove itself, and the group says so
// instead of offering the button. The row and its confirmation follow the
// locks while shown; the uninstaller itself refuses whatever reaches it.
class UninstallSection : public QWidget {
    Q_OBJECT

  public:
    // Unavailable while something is locked (a block, or a firm or locked
    // session) as `locks` answers; none: never.
    UninstallSection(Uninstaller& uninstaller, const LockQuestions* locks, QWidget* parent = nullptr);

    TextLabel* label() const { return label_; }
    SheetButton* button() const { return button_; }
    // The confirmation while it shows, else null.
    SheetConfirmation* confirmation() const { return confirmation_; }

    void refresh();
    void confirm();

  private:
    bool unavailable() const;

    Uninstaller& uninstaller_;
    const LockQuestions* locks_;
    TextLabel* label_;
    SheetButton* button_;
    QPointer<SheetConfirmation> confirmation_;
};

} // namespace halvenmoor
