#include "Halvenmoor/shell/MainWindow.h"

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/shell/TerminationHandler.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), quitAction_(addQuitAction(this)) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString());
    setAutoFillBackground(true);
    followLookAndLanguage(this, [this] { applyBackground(); });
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
