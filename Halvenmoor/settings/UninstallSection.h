#pragma once

#include <functional>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "Halvenmoor/ui/SheetConfirmation.h"

namespace halvenmoor {

class SheetButton;
class TextLabel;
class Uninstaller;

// The "Uninstall" group, last on the settings page: what uninstalling does,
// or why it can't be done now, or the uninstaller's progress line; and the
// button that asks for confirmation and starts it. A copy that isn't an
// install tree (a build folder) can't remove itself, and the group says so
// instead of offering the button.
class UninstallSection : public QWidget {
    Q_OBJECT

  public:
    // `unavailable`: a block is locked or a firm or locked session runs.
    UninstallSection(Uninstaller& uninstaller, std::function<bool()> unavailable, QWidget* parent = nullptr);

    TextLabel* label() const { return label_; }
    SheetButton* button() const { return button_; }
    // The confirmation while it shows, else null.
    SheetConfirmation* confirmation() const { return confirmation_; }

    void refresh();
    void confirm();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    Uninstaller& uninstaller_;
    std::function<bool()> unavailable_;
    TextLabel* label_;
    SheetButton* button_;
    QPointer<SheetConfirmation> confirmation_;
    QTimer ticks_;
};

} // namespace halvenmoor
