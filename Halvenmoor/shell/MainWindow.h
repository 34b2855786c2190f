#pragma once

#include <QMainWindow>

namespace halvenmoor {

// A main window of the app: its object name begins with "main", which is how
// the app finds its main windows; it has no title of its own, draws the
// `canvas` colour behind its content, and can't be made smaller than the
// content allows. Its content (the onboarding flow or the root view) is
// chosen by whoever makes it.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(QWidget* parent = nullptr);

    // The window takes the content; the previous one is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return centralWidget(); }

  private:
    void applyBackground();
};

} // namespace halvenmoor
