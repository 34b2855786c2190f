#include "Halvenmoor/shell/TerminationHandler.h"

#include "Halvenmoor/shell/ActivationPolicy.h"
#include "Halvenmoor/shell/MainWindows.h"
#include "platform/TerminationSignal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

namespace halvenmoor {

namespace {

void terminate() {
    ActivationPolicy::shared().set(ActivationPolicy::Value::accessory);
    // Leaves every running event loop; main() then returns 0 and the
    // services shut down in order.
    QCoreApplication::exit(0);
}

} // namespace

bool MainWindowCloseWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        auto* closing = static_cast<QWidget*>(watched);
        if (isMainWindow(closing)) {
            bool otherVisible = false;
            for (QWidget* window : mainWindows()) {
                if (window != closing && window->isVisible()) {
                    otherVisible = true;
                    break;
                }
            }
            if (!otherVisible) {
                ActivationPolicy::shared().set(ActivationPolicy::Value::accessory);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void installTerminationHandler(bool background) {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    TerminationSignal::catchSignal();
    auto* app = QCoreApplication::instance();
    const int descriptor = TerminationSignal::readDescriptor();
    if (descriptor >= 0) {
        auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, app);
        QObject::connect(notifier, &QSocketNotifier::activated, app, [descriptor] {
            char drained[16];
            while (::read(descriptor, drained, sizeof drained) > 0) {
            }
            terminate();
        });
    } else {
        // No pipe could be made: look at the flag instead.
        auto* timer = new QTimer(app);
        QObject::connect(timer, &QTimer::timeout, app, [] {
            if (TerminationSignal::requested()) {
                terminate();
            }
        });
        timer->start(250);
    }
    if (background) {
        app->installEventFilter(new MainWindowCloseWatcher(app));
    }
}

} // namespace halvenmoor
