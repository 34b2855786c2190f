#include "Halvenmoor/ui/SheetConfirmation.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

SheetConfirmation::SheetConfirmation(const QString& title, const QString& message, QWidget* parent)
    : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    title_ = new TextLabel(title, fonts::headline(), PaletteColor::ink, this);
    title_->setWordWrap(true);
    column->addWidget(title_);
    message_ = new TextLabel(message, fonts::body(), PaletteColor::inkMuted, this);
    message_->setWordWrap(true);
    column->addWidget(message_);
    column->addSpacing(8);
    row_ = new QHBoxLayout;
    row_->setSpacing(10);
    row_->addStretch(1);
    column->addLayout(row_);
}

SheetButton* SheetConfirmation::add(const QString& title, bool prominent) {
    auto* button = new SheetButton(title, prominent, true, {}, this);
    row_->addWidget(button);
    buttons_.append(button);
    return button;
}

SheetButton* SheetConfirmation::addCancelButton(const QString& title) {
    SheetButton* button = add(title, false);
    connect(button, &QAbstractButton::clicked, this, &QDialog::reject);
    return button;
}

SheetButton* SheetConfirmation::addActionButton(const QString& title, bool prominent) {
    SheetButton* button = add(title, prominent);
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        clicked_ = button;
        accept();
    });
    return button;
}

QString SheetConfirmation::title() const {
    return title_->text();
}

QString SheetConfirmation::message() const {
    return message_->text();
}

} // namespace halvenmoor
