#include "Halvenmoor/browser/BrowserEnforcer.h"

#include <QMetaObject>

#include "Halvenmoor/browser/BrowserBlocker.h"

namespace halvenmoor {

BrowserEnforcer::BrowserEnforcer(EnforcerKind kind, std::shared_ptr<BrowserBlocker> blocker)
    : kind_(kind), blocker_(std::move(blocker)) {}

void BrowserEnforcer::apply(const EnforcementPayload& payload) {
    // The blocker is alive now, as this enforcer holds it; a call still
    // queued when it is destroyed is dropped with it.
    BrowserBlocker* blocker = blocker_.get();
    QMetaObject::invokeMethod(
        blocker, [blocker, session = payload.session]() mutable { blocker->setSession(std::move(session)); },
        Qt::QueuedConnection);
}

} // namespace halvenmoor
