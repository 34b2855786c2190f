#pragma once

#include <QObject>

namespace halvenmoor {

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
