#include "Halvenmoor/browser/BrowserRowsContent.h"

#include <algorithm>

#include <QStringList>

#include "Halvenmoor/browser/BrowserStatusLine.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

std::optional<BrowserConnectButton> BrowserConnectButton::of(const BrowserViewState& state,
                                                             const Browser& browser) {
    using Fix = BrowserAccount::Fix;
    Fix fix = Fix::connect;
    if (const BrowserAccount* account = state.accountOf(browser.id)) {
        fix = account->fix();
    } else if (const auto limited = std::ranges::find(
                   state.limits, browser.id, [](const BrowserBlocker::Limited& l) { return l.browser.id; });
               limited != state.limits.end()) {
        fix = limited->limit == BrowserBlocker::Limit::privateWindows ? Fix::allowPrivateWindows : Fix::none;
    }
    std::optional<QString> title =
        browserFixTitle(fix, state.accessOf(browser.id) == BrowserBlocker::Access::denied);
    if (!title) {
        return std::nullopt;
    }
    if (state.connecting == browser.id) {
        title = localized(QStringLiteral("Asking…"));
    }
    return BrowserConnectButton{*title, !state.connecting.has_value()};
}

QString BrowserRowsContent::limitText(const BrowserBlocker::Limited& limited) {
    const QString name = QString::fromStdString(limited.browser.name);
    switch (limited.limit) {
    case BrowserBlocker::Limit::privateWindows:
        return localized(
            QStringLiteral("%@ keeps its private windows from Halven Moor. Open the extension's details "
                           "and turn on Allow in Incognito."),
            {name});
    case BrowserBlocker::Limit::flatpak:
        return localized(
            QStringLiteral("%@ runs as a Flatpak, whose sandbox keeps Halven Moor's extension out, so "
                           "it's closed while something is locked. Install it from your system's "
                           "packages to connect it."),
            {name});
    case BrowserBlocker::Limit::snap:
        return localized(
            QStringLiteral("%@ runs as a Snap, whose sandbox keeps Halven Moor's extension out, so "
                           "it's closed while something is locked. Install it from your system's "
                           "packages to connect it."),
            {name});
    }
    return {};
}

BrowserRowsContent BrowserRowsContent::of(const BrowserViewState& state) {
    BrowserRowsContent content;
    auto limitOf = [&](const std::string& id) -> const BrowserBlocker::Limited* {
        const auto found = std::ranges::find(
            state.limits, id, [](const BrowserBlocker::Limited& limited) { return limited.browser.id; });
        return found == state.limits.end() ? nullptr : &*found;
    };
    for (const Browser& browser : state.installed) {
        BrowserRowContent row;
        row.browser = browser;
        const auto* limited = limitOf(browser.id);
        const bool running = state.running.contains(browser.id);
        const BrowserAccount* account = running ? state.accountOf(browser.id) : nullptr;
        // Its extension reads the normal windows in every copy: connected,
        // with the fix for the private ones.
        const bool normalWindowsOnly =
            account != nullptr
                ? hidesOnlyPrivateWindows(*account)
                : limited != nullptr && limited->limit == BrowserBlocker::Limit::privateWindows;
        const bool refused = state.accessOf(browser.id) == BrowserBlocker::Access::denied;
        row.connected =
            (state.accessOf(browser.id) == BrowserBlocker::Access::connected && account == nullptr) ||
            normalWindowsOnly;
        row.divider = !content.rows.empty();
        if (row.connected && !normalWindowsOnly) {
            row.status =
                running ? localized(QStringLiteral("Connected")) : localized(QStringLiteral("Not running"));
        } else if (row.connected) {
            row.button = BrowserConnectButton::of(state, browser);
            row.note = account != nullptr ? browserAccountNote(*account) : limitText(*limited);
        } else {
            row.button = BrowserConnectButton::of(state, browser);
            // What keeps its copies from being read says more than how the
            // last connect went.
            if (account != nullptr) {
                row.note = browserAccountNote(*account);
            }
            if (!row.note && limited != nullptr) {
                row.note = limitText(*limited);
            }
            if (const auto note = state.notes.find(browser.id); !row.note && note != state.notes.end()) {
                row.note = note->second;
            }
            if (!row.note && !running && refused) {
                const auto last = state.lastAccounts.find(browser.id);
                row.note = browserLastAccountNote(
                    last != state.lastAccounts.end() ? std::optional(last->second) : std::nullopt);
            }
        }
        content.rows.push_back(std::move(row));
    }
    if (state.installed.empty() && state.checked) {
        content.noneFound = localized(QStringLiteral("No supported browser found. Use Safari or Chrome."));
    }
    if (!state.unsupported.empty()) {
        QStringList names;
        for (const Browser& browser : state.unsupported) {
            names << QString::fromStdString(browser.name);
        }
        content.unsupported =
            localized(QStringLiteral("%@ can't be blocked yet. Closed while something is locked."),
                      {formattedList(names)});
    }
    for (const auto& limited : state.limits) {
        const bool hasRow = std::ranges::any_of(
            state.installed, [&](const Browser& browser) { return browser.id == limited.browser.id; });
        if (!hasRow) {
            content.limits.push_back(limitText(limited));
        }
    }
    return content;
}

} // namespace halvenmoor
