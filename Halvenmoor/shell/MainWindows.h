#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace halvenmoor {

// Main windows are told apart by an object name beginning with "main" (the
// first is "main"); dialogs, panels and the menu-bar panel are not main
// windows.
bool isMainWindow(const QWidget* widget);

// The application's main windows in the order the application lists its
// top-level widgets.
QList<QWidget*> mainWindows();

} // namespace halvenmoor
