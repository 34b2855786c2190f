#include "Halvenmoor/browser/BrowsersClosedByLock.h"

#include "Halvenmoor/browser/BrowserBlocker.h"

namespace halvenmoor {

QStringList browsersClosedByLock(const BrowserBlocker& blocker) {
    QStringList names;
    for (const auto& browser : blocker.installed()) {
        const auto access = blocker.access().find(browser.id);
        if (access == blocker.access().end() || access->second != BrowserBlocker::Access::connected) {
            names.append(QString::fromStdString(browser.name));
        }
    }
    for (const auto& browser : blocker.unsupported()) {
        names.append(QString::fromStdString(browser.name));
    }
    return names;
}

} // namespace halvenmoor
