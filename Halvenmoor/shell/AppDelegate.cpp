#include "Halvenmoor/shell/AppDelegate.h"

#include <QTimer>
#include <QWidget>

#include "Halvenmoor/shell/ActivationPolicy.h"
#include "Halvenmoor/shell/MainWindows.h"
#include "Halvenmoor/shell/TerminationHandler.h"

namespace halvenmoor {

void AppDelegate::applicationDidFinishLaunching() {
    installTerminationHandler(background_);
    if (background_) {
        ActivationPolicy::shared().set(ActivationPolicy::Value::accessory);
        QTimer::singleShot(0, this, [] {
            for (QWidget* window : mainWindows()) {
                window->close();
            }
        });
    }
}

bool AppDelegate::applicationShouldHandleReopen(bool) {
    ActivationPolicy::shared().set(ActivationPolicy::Value::regular);
    return true;
}

void AppDelegate::applicationWillTerminate() {
    ActivationPolicy::shared().set(ActivationPolicy::Value::accessory);
}

} // namespace halvenmoor
