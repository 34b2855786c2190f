#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace halvenmoor {

// The app's one way to end, for SIGTERM and the Quit commands alike: the
// accessory policy, then every running event loop is left, main() returns 0
// and the services shut down in order. A running session is not ended by
// it: the daemon's state keeps it, and the login agent, when it is
// registered, waits behind this instance and carries on enforcing it at once.
void quitApplication();

// "Quit Halven Moor" with the platform's Quit shortcut (Ctrl+Q; Ctrl+Q too
// where the platform's key scheme has none) as an action
// of `window`, its shortcut working while that window is active; its text
// follows the app's language. Triggering it calls quitApplication().
QAction* addQuitAction(QWidget* window);

// Called once when the application has started: SIGTERM from then on sets
// the accessory policy and leaves the event loop with exit status 0 on the
// main thread (TerminationSignal must have caught the signal since main()
// began). In background mode it also watches main windows close: when the
// last visible one goes, the policy becomes accessory.
void installTerminationHandler(bool background);

// The watcher of closing main windows, on its own for tests.
class MainWindowCloseWatcher : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace halvenmoor
