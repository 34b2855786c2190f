#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "Halvenmoor/browser/BrowserBlocker.h"

namespace halvenmoor {

// What the browser views show of the browser blocker: the browsers found,
// whether each is connected and running, the one being connected, the hints
// left by failed connects, the browsers about to be closed, why some
// running browsers can't be read, and what keeps each running browser's
// copies from being read (and kept each browser that stopped running so).
struct BrowserViewState {
    std::vector<Browser> installed{};
    std::map<std::string, BrowserBlocker::Access> access{}; // a missing entry: needsPermission
    std::set<std::string> running{};
    std::vector<Browser> unsupported{};
    std::optional<std::string> connecting{};
    std::map<std::string, QString> notes{};
    bool checked = false; // the first look for browsers has finished
    std::vector<BrowserBlocker::Closing> closing{};
    std::vector<BrowserBlocker::Limited> limits{}; // running browsers that can't be read, and why
    std::vector<BrowserAccount> accounts{};
    std::map<std::string, BrowserAccount> lastAccounts{};

    // The state as the blocker holds it now.
    static BrowserViewState of(const BrowserBlocker& blocker);

    BrowserBlocker::Access accessOf(const std::string& browser) const;
    // The account of a running browser; none when every copy of it is read.
    const BrowserAccount* accountOf(const std::string& browser) const;

    bool operator==(const BrowserViewState&) const = default;
};

// The one thing the browser views read and the one thing they do: the
// blocker's state, announced on every change, and fixing a browser (what its
// account calls for: connecting it, among others). All views of every window
// share one source.
class BrowserViewSource : public QObject {
    Q_OBJECT

  public:
    using Fix = std::function<void(const Browser&)>;

    explicit BrowserViewSource(QObject* parent = nullptr);
    BrowserViewSource(BrowserViewState state, Fix fix, QObject* parent = nullptr);

    // A source that follows a blocker for as long as both live, and fixes
    // browsers through it.
    static BrowserViewSource* following(BrowserBlocker& blocker, QObject* parent = nullptr);

    const BrowserViewState& state() const { return state_; }
    // Stores a new state; announces it only when it differs.
    void setState(BrowserViewState state);

    // A browser's button was pressed (Connect, Fix, Try again, Allow in
    // Incognito); the outcome shows in the state later.
    void fixBrowser(const Browser& browser) const;

  signals:
    void changed();

  private:
    BrowserViewState state_;
    Fix fix_;
};

} // namespace halvenmoor
