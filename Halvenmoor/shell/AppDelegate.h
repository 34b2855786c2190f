#pragma once

#include <QObject>

namespace halvenmoor {

// What the app does around its start, reopening and end: the termination
// handler, and the accessory policy (with the main window closed at once)
// in background mode. No state of its own.
class AppDelegate : public QObject {
    Q_OBJECT

  public:
    explicit AppDelegate(bool background, QObject* parent = nullptr)
        : QObject(parent), background_(background) {}

    // The event loop has started.
    void applicationDidFinishLaunching();
    // The user started the app again while it runs: it becomes a regular app
    // and the usual reopening follows.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // The app is about to quit.
    void applicationWillTerminate();

  private:
    bool background_;
};

} // namespace halvenmoor
