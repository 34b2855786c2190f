#include "Halvenmoor/shell/MainWindows.h"

#include <QApplication>
#include <QWidget>

namespace halvenmoor {

bool isMainWindow(const QWidget* widget) {
    return widget != nullptr && widget->isWindow() && widget->objectName().startsWith(QLatin1String("main"));
}

QList<QWidget*> mainWindows() {
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (isMainWindow(widget)) {
            found.append(widget);
        }
    }
    return found;
}

} // namespace halvenmoor
