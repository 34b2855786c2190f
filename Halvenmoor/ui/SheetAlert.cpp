#include "Halvenmoor/ui/SheetAlert.h"

namespace halvenmoor {

QMessageBox* newSheetAlert(QWidget* parent) {
    auto* alert = new QMessageBox(parent);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::NoIcon);
    return alert;
}

} // namespace halvenmoor
