#include "Halvenmoor/browser/BrowserRowsContent.h"

#include <algorithm>

#include <QStringList>

#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

BrowserConnectButton BrowserConnectButton::of(const BrowserViewState& state, const Browser& browser) {
    QString title;
    if (state.connecting == browser.id) {
        title = localized(QStringLiteral("Asking…"));
    } else if (state.accessOf(browser.id) == BrowserBlocker::Access::denied) {
        title = localized(QStringLiteral("Fix"));
    } else {
        title = localized(QStringLiteral("Connect"));
    }
    return BrowserConnectButton{title, !state.connecting.has_value()};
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
        // Its extension reads the normal windows: connected, with a word on
        // the private ones.
        const bool normalWindowsOnly =
            limited != nullptr && limited->limit == BrowserBlocker::Limit::privateWindows;
        row.connected = state.accessOf(browser.id) == BrowserBlocker::Access::connected || normalWindowsOnly;
        row.divider = !content.rows.empty();
        if (row.connected) {
            row.status = state.running.contains(browser.id) ? localized(QStringLiteral("Connected"))
                                                            : localized(QStringLiteral("Not running"));
            if (normalWindowsOnly) {
                row.note = limitText(*limited);
            }
        } else {
            row.button = BrowserConnectButton::of(state, browser);
            // Why it can't be read says more than how the last connect went.
            if (limited != nullptr) {
                row.note = limitText(*limited);
            } else if (const auto note = state.notes.find(browser.id); note != state.notes.end()) {
                row.note = note->second;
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
