#include "Halvenmoor/browser/BrowserRowsContent.h"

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

BrowserRowsContent BrowserRowsContent::of(const BrowserViewState& state) {
    BrowserRowsContent content;
    for (const Browser& browser : state.installed) {
        BrowserRowContent row;
        row.browser = browser;
        row.connected = state.accessOf(browser.id) == BrowserBlocker::Access::connected;
        row.divider = !content.rows.empty();
        if (row.connected) {
            row.status = state.running.contains(browser.id) ? localized(QStringLiteral("Connected"))
                                                            : localized(QStringLiteral("Not running"));
        } else {
            row.button = BrowserConnectButton::of(state, browser);
            if (const auto note = state.notes.find(browser.id); note != state.notes.end()) {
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
    return content;
}

} // namespace halvenmoor
