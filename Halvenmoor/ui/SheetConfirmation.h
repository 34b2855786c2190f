#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

#include "Halvenmoor/ui/SheetButton.h"

class QHBoxLayout;

namespace halvenmoor {

class TextLabel;

// A question drawn like the app's sheets: a title, a message, and a row of
// buttons at the trailing end in the order they were added, so the cancel
// action can come first. Window modal over `parent`'s window; it deletes
// itself once closed, and Escape is its cancel.
class SheetConfirmation : public QDialog {
    Q_OBJECT

  public:
    SheetConfirmation(const QString& title, const QString& message, QWidget* parent);

    // The cancel action: closes the sheet, nothing more.
    SheetButton* addCancelButton(const QString& title);
    // An action that closes the sheet and is then its answer.
    SheetButton* addActionButton(const QString& title, bool prominent);

    QString title() const;
    QString message() const;
    QList<SheetButton*> buttons() const { return buttons_; }
    // The action button that closed the sheet; none after a cancel.
    SheetButton* clickedButton() const { return clicked_; }

  private:
    SheetButton* add(const QString& title, bool prominent);

    TextLabel* title_;
    TextLabel* message_;
    QHBoxLayout* row_;
    QList<SheetButton*> buttons_;
    QPointer<SheetButton> clicked_;
};

} // namespace halvenmoor
