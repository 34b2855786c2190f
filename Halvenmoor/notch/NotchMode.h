#pragma once

#include <optional>
#include <vector>

#include <QSizeF>
#include <QString>

#include "Halvenmoor/notch/NotchPlacement.h"
#include "Halvenmoor/notch/NotchPulse.h"
#include "HalvenmoorCore/stores/OpenDecisions.h"
#include "platform/browser/BrowserClosing.h"

namespace halvenmoor {

// What the island shows at a moment.
struct NotchMode {
    enum class Kind {
        pulse,           // the model's pulse
        hidden,          // nothing
        idle,            // nothing runs: a black island over the notch
        idleExpanded,    // idle and under the pointer: the quick start
        session,         // a session runs: ring and countdown beside the notch
        sessionExpanded, // the session under the pointer
        closing,         // a browser is about to be closed: ring and countdown
        closingExpanded, // the same under the pointer, or outside 16 ... 53 seconds
        pass,            // a timed open runs: ring and countdown
        passExpanded,    // the pass under the pointer
    };

    Kind kind = Kind::hidden;
    std::optional<NotchPulse> pulse; // with pulse only

    static NotchMode of(Kind kind) { return NotchMode{kind, std::nullopt}; }
    static NotchMode showing(NotchPulse pulse) { return NotchMode{Kind::pulse, std::move(pulse)}; }

    // The content's identity: a new identity brings new content with its
    // transition, the same identity updates the content in place.
    QString id() const;
    // The island hugs the notch (idle, session, closing, pass).
    bool isCompact() const;

    bool operator==(const NotchMode&) const = default;
};

// What the mode is chosen from.
struct NotchModeInputs {
    const std::vector<BrowserClosingCountdown>* closing = nullptr; // none: no browser closes
    std::optional<OpenPass> pass;                                  // the running pass that ends first
    std::optional<NotchPulse> pulse;
    bool hovering = false;
    bool sessionActive = false;
    NotchGeometry geometry;
    bool onAnyDisplay = false;   // "notchOnAnyDisplay"
    bool idleQuickStart = false; // "notchIdleQuickStart"
};

namespace NotchModes {

// A closing countdown first, whatever else shows; on a drawn notch without
// "notchOnAnyDisplay" only offers and passes; else the pulse, the session,
// the pass and, on a camera notch, the idle island.
NotchMode choose(const NotchModeInputs& inputs);

// The island's size in points; Arabic makes the expanded session shorter,
// as it leaves out the verse's English line.
QSizeF islandSize(const NotchMode& mode, const NotchGeometry& geometry, bool arabic);

// The browser that closes first; the first of equal ones.
std::optional<BrowserClosingCountdown> closingCandidate(const std::vector<BrowserClosingCountdown>& closing);

// The session's last minute.
bool isUrgent(bool sessionActive, double remaining);

} // namespace NotchModes

} // namespace halvenmoor
