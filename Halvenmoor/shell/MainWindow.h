#pragma once

#include <QMainWindow>

class QAction;

namespace halvenmoor {

// A main window of the app: its object name begins with "main", which is how
// the app finds its main windows; it has no title of its own, draws the
// `canvas` colour behind its content, and can't be made smaller than the
// content allows. Its content (the onboarding flow or the root view) is
// chosen by whoever makes it. Ctrl+Q quits the app from it.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(QWidget* parent = nullptr);

    // The size a main window opens at: Home whole (its status card, the
    // active blocks beside the browsers and the week's figures) in the
    // current language, whose lines may stand taller.
    static QSize defaultSize();

    // The window takes the content; the previous one is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return centralWidget(); }
    // "Quit Halven Moor" (Ctrl+Q).
    QAction* quitAction() const { return quitAction_; }

  private:
    void applyBackground();

    QAction* quitAction_;
};

} // namespace halvenmoor
