#include "Halvenmoor/shell/MainWindow.h"

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/shell/TerminationHandler.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), quitAction_(addQuitAction(this)) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString());
    setAutoFillBackground(true);
    followLookAndLanguage(this, [this] { applyBackground(); });
}

QSize MainWindow::defaultSize() {
    // Home at its fullest common sight: a running session, three blocks,
    // four browsers with a warning, and the week. Arabic lines stand taller.
    return AppLanguage::snapshot() == AppLanguage::Choice::arabic ? QSize(1000, 1100) : QSize(1000, 980);
}

void MainWindow::setContent(QWidget* content) {
    setCentralWidget(content);
    if (content != nullptr) {
        setMinimumSize(content->minimumSize());
    }
}

void MainWindow::applyBackground() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color(PaletteColor::canvas));
    setPalette(palette);
}

} // namespace halvenmoor
