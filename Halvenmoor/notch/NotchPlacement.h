#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QRectF>
#include <QSizeF>

namespace halvenmoor {

// The notch the island is drawn around: a camera notch of the screen, or one
// the island draws itself on a screen without one.
struct NotchGeometry {
    double width = 0;
    double height = 0;
    bool isReal = false;

    bool operator==(const NotchGeometry&) const = default;
};

// One screen as the placement sees it, in the desktop's coordinates (y grows
// downwards).
struct NotchScreen {
    QRectF frame;
    QRectF available; // the frame less the desktop's panels
    // The height of a camera notch at the top; no screen on Linux reports
    // one, so it is 0 there.
    double safeTop = 0;
    // The widths of the areas left and right of a camera notch, when known.
    std::optional<double> leftArea;
    std::optional<double> rightArea;
};

// Where the island goes: the screen and its window, and what clicks it takes.
namespace NotchPlacement {

inline constexpr double panelWidth = 640;
inline constexpr double panelHeight = 320;
// Clicks this far beside the island still reach it.
inline constexpr double hitMargin = 12;
inline constexpr double drawnWidth = 160;

// The camera notch of a screen, none when it has none.
std::optional<NotchGeometry> measure(const NotchScreen& screen);

// The first screen with a camera notch, with its notch; else, when a drawn
// notch is allowed, the first screen (the primary) with a drawn notch 160
// wide and as high as its top panel, held to 24 ... 40; else none.
std::optional<std::pair<std::size_t, NotchGeometry>> locate(const std::vector<NotchScreen>& screens,
                                                            bool allowDrawn);

// The panel's frame at the top centre of a screen: 640 × 320, its left edge
// a whole number (halves away from zero).
QRectF panelFrame(const QRectF& screenFrame);

// The part of the panel whose clicks reach the island: the island, 12 more
// on each side, along the panel's top edge. Empty while the island has no
// size, so that every click falls through.
QRectF liveRect(const QSizeF& panel, const QSizeF& island);

} // namespace NotchPlacement

} // namespace halvenmoor
