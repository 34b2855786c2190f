#pragma once

#include <QMessageBox>

namespace halvenmoor {

// An alert that drops down as a sheet of `parent`'s window and deletes itself
// once closed; the caller gives it text and buttons, then opens it.
QMessageBox* newSheetAlert(QWidget* parent);

} // namespace halvenmoor
