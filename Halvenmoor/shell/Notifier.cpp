#include "Halvenmoor/shell/Notifier.h"

#include <algorithm>

#include "Halvenmoor/browser/BrowserStatusLine.h"
#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/Localized.h"
#include "platform/desktop/NotificationCenter.h"

namespace halvenmoor {

void Notifier::update(const DaemonState& state, bool exposed) {
    std::optional<Uuid> current;
    if (state.activeSession) {
        current = state.activeSession->id;
    }
    if (current != sessionID_) {
        sessionID_ = current;
        notified_.clear();
    }
    if (!state.activeSession) {
        return;
    }
    const Session& session = *state.activeSession;
    if (exposed && warnedID_ != session.id) {
        warnedID_ = session.id;
        post(localized(QStringLiteral("%@ isn't blocking websites"), {session.blockName}),
             localized(QStringLiteral("Open Halven Moor and connect a browser.")), QStringLiteral("exposed"));
    }
    for (const BlockedEvent& event : state.recentBlocked) {
        if (!notified_.insert(event.identifier).second) {
            continue;
        }
        const QString identifier = QString::fromStdString(event.identifier);
        post(localized(QStringLiteral("Blocked by Halven Moor")), blockedItemDisplayName(identifier),
             QStringLiteral("blocked-") + identifier);
    }
}

void Notifier::post(const QString& title, const QString& body, const QString& identifier) {
    center_.post(identifier, title, body);
}

void Notifier::guardClosed(const QString& name) {
    post(localized(QStringLiteral("Closed while locked.")), name, QStringLiteral("guard-") + name);
}

namespace {

QString closingIdentifier(const std::string& browser) {
    return QStringLiteral("closing-") + QString::fromStdString(browser);
}

} // namespace

void Notifier::closingWarning(const BrowserClosingCountdown& closing) {
    const QString detail = browserClosingDetail(closing);
    closingShown_[closing.browser.id] = detail;
    post(localized(QStringLiteral("%@ closes in %lld seconds"),
                   {QString::fromStdString(closing.browser.name), closing.seconds}),
         detail, closingIdentifier(closing.browser.id));
}

void Notifier::closingChanged(const std::vector<BrowserClosingCountdown>& closing) {
    for (const auto& countdown : closing) {
        const auto shown = closingShown_.find(countdown.browser.id);
        if (shown != closingShown_.end() && shown->second != browserClosingDetail(countdown)) {
            closingWarning(countdown);
        }
    }
    for (auto shown = closingShown_.begin(); shown != closingShown_.end();) {
        const bool counted = std::ranges::any_of(
            closing, [&](const BrowserClosingCountdown& c) { return c.browser.id == shown->first; });
        if (counted) {
            ++shown;
            continue;
        }
        center_.withdraw(closingIdentifier(shown->first));
        shown = closingShown_.erase(shown);
    }
}

} // namespace halvenmoor
