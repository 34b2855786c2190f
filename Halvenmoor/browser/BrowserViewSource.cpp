#include "Halvenmoor/browser/BrowserViewSource.h"

#include <QPointer>

#include "Halvenmoor/text/AppLanguage.h"

namespace halvenmoor {

BrowserViewState BrowserViewState::of(const BrowserBlocker& blocker) {
    return BrowserViewState{blocker.installed(),   blocker.access(),      blocker.running(),
                            blocker.unsupported(), blocker.connecting(),  blocker.notes(),
                            blocker.checked(),     blocker.closing(),     blocker.limits(),
                            blocker.accounts(),    blocker.lastAccounts()};
}

const BrowserAccount* BrowserViewState::accountOf(const std::string& browser) const {
    return findAccount(accounts, browser);
}

BrowserBlocker::Access BrowserViewState::accessOf(const std::string& browser) const {
    const auto found = access.find(browser);
    return found == access.end() ? BrowserBlocker::Access::needsPermission : found->second;
}

BrowserViewSource::BrowserViewSource(QObject* parent) : QObject(parent) {}

BrowserViewSource::BrowserViewSource(BrowserViewState state, Fix fix, QObject* parent)
    : QObject(parent), state_(std::move(state)), fix_(std::move(fix)) {}

BrowserViewSource* BrowserViewSource::following(BrowserBlocker& blocker, QObject* parent) {
    QPointer<BrowserBlocker> guarded(&blocker);
    auto* source = new BrowserViewSource(
        BrowserViewState::of(blocker),
        [guarded](const Browser& browser) {
            if (guarded != nullptr) {
                guarded->fixBrowser(browser);
            }
        },
        parent);
    connect(&blocker, &BrowserBlocker::changed, source,
            [source, &blocker] { source->setState(BrowserViewState::of(blocker)); });
    // The blocker's notes are worded when they are read.
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, source,
            [source, &blocker] { source->setState(BrowserViewState::of(blocker)); });
    return source;
}

void BrowserViewSource::setState(BrowserViewState state) {
    if (state == state_) {
        return;
    }
    state_ = std::move(state);
    emit changed();
}

void BrowserViewSource::fixBrowser(const Browser& browser) const {
    if (fix_) {
        fix_(browser);
    }
}

} // namespace halvenmoor
