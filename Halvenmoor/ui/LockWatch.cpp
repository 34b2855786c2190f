#include "Halvenmoor/ui/LockWatch.h"

#include <QDialog>
#include <QTimer>

namespace halvenmoor {

void closeWhenLocked(QDialog* sheet, std::function<bool()> locked) {
    // The sheet's own timer: it ends with the sheet.
    auto* watch = new QTimer(sheet);
    watch->setInterval(1000);
    QObject::connect(watch, &QTimer::timeout, sheet, [sheet, watch, locked = std::move(locked)] {
        if (locked && locked()) {
            watch->stop();
            sheet->reject();
        }
    });
    watch->start();
}

} // namespace halvenmoor
