#pragma once

#include <optional>
#include <vector>

#include <QIcon>
#include <QString>

#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// A browser about to be closed, as the browser blocker counts it down.
struct ClosingCountdown {
    QString browserName;
    qint64 seconds = 0;

    bool operator==(const ClosingCountdown&) const = default;
};

// The running timed open that ends first.
struct TimedOpenPass {
    QString name; // the block's name
    Date until;   // the end of the open

    bool operator==(const TimedOpenPass&) const = default;
};

// What the menu-bar item reads to choose its label.
struct MenuBarLabelInput {
    std::vector<ClosingCountdown> closing; // in the browser blocker's order
    std::optional<Session> session;        // the running session, from the daemon state
    std::optional<TimedOpenPass> pass;     // the open passes at the later of the two times below
    Date monitorNow;                       // the session monitor's last poll
    Date clockNow;                         // the current time
};

// The label of the menu-bar item: the most urgent countdown, or the logo.
struct MenuBarLabelContent {
    enum class Kind { closing, timedOpen, session, logo };

    Kind kind = Kind::logo;
    QString text;               // empty for the logo
    QString accessibilityLabel; // what a screen reader says
    double seconds = 0;         // the counted-down seconds (0 for the logo)

    bool operator==(const MenuBarLabelContent&) const = default;
};

// The first case that applies: a browser closing (the fewest seconds, the
// first on a tie), a timed open while no session runs (its name cut to 14
// characters), the running session's clock, else the logo.
MenuBarLabelContent menuBarLabel(const MenuBarLabelInput& input);

// The first `count` characters (grapheme clusters) of a text.
QString leadingCharacters(const QString& text, int count);

// The tray's picture of a label: the logo, or the countdown in short form
// ("25m", "1h", seconds alone under a minute) on a badge.
QIcon menuBarIcon(const MenuBarLabelContent& label);
// The short form of a countdown drawn in the tray picture.
QString compactCountdown(double seconds);
// The tray's tooltip: the label's text, and its spoken form when it says more.
QString menuBarToolTip(const MenuBarLabelContent& label);

} // namespace halvenmoor
