#include "Halvenmoor/browser/BrowserBlocker.h"

namespace halvenmoor {

void BrowserBlocker::setSession(std::optional<Session> session) {
    if (session == session_) {
        return;
    }
    session_ = std::move(session);
    emit sessionChanged();
}

} // namespace halvenmoor
