#include "Halvenmoor/shell/TerminationHandler.h"

#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "Halvenmoor/shell/ActivationPolicy.h"
#include "Halvenmoor/shell/MainWindows.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "platform/TerminationSignal.h"

namespace halvenmoor {

void quitApplication() {
    ActivationPolicy::shared().set(ActivationPolicy::Value::accessory);
    // Leaves every running event loop; main() then returns 0 and the
    // services shut down in order.
    QCoreApplication::exit(0);
}

QAction* addQuitAction(QWidget* window) {
    auto* action = new QAction(window);
    // The platform's Quit; a desktop whose key scheme has none (or no
    // desktop: the offscreen platform) gets the usual Ctrl+Q.
    const QList<QKeySequence> platform = QKeySequence::keyBindings(QKeySequence::Quit);
    action->setShortcuts(platform.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)}
                                            : platform);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setMenuRole(QAction::QuitRole);
    QObject::connect(action, &QAction::triggered, window, [] { quitApplication(); });
    window->addAction(action);
    followLookAndLanguage(window,
                          [action] { action->setText(localized(QStringLiteral("Quit Halven Moor"))); });
    return action;
}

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
            quitApplication();
        });
    } else {
        // No pipe could be made: look at the flag instead.
        auto* timer = new QTimer(app);
        QObject::connect(timer, &QTimer::timeout, app, [] {
            if (TerminationSignal::requested()) {
                quitApplication();
            }
        });
        timer->start(250);
    }
    if (background) {
        app->installEventFilter(new MainWindowCloseWatcher(app));
    }
    // The loop runs (this is called from its first turn) and will answer a
    // SIGTERM from now on, one that came while starting too: the pipe holds it.
    TerminationSignal::answerOnEventLoop();
}

} // namespace halvenmoor
