#pragma once

// The motion the guided tour's scenes share. Every scene is a pure function
// of one time t in seconds that loops over the scene's period; its fades,
// slides and clicks are built from the ramps and curves here. Any time is a
// valid input, the infinities and NaN too (see Timeline.h).

#include <cstddef>
#include <string>
#include <string_view>

#include "HalvenmoorCore/support/Timeline.h"

namespace halvenmoor {

// Fast at first and slow at the end: 1 − (1 − p)³, p first held to 0…1.
double easeOut(double progress);
// Slow at both ends: p² × (3 − 2p), p first held to 0…1.
double smoothStep(double progress);
// Out past the end and back: 1 + 2.70158 (p − 1)³ + 1.70158 (p − 1)², p first
// held to 0…1; it reaches about 1.10 near p = 0.58 and settles at 1.
double backOut(double progress);

// A scene's opacity at t in its loop of `period` seconds: it fades in over
// the first 0.3 s and out over the last 0.4 s, so each loop begins and ends
// unseen; where the two ramps overlap the lower one wins.
double tourFade(double t, double period);

// The scene time `elapsed` seconds after a scene was first shown: the
// remainder of whole periods, so it lies in [0, period); a negative time
// counts as 0. `period` must be greater than 0.
double tourSceneTime(double elapsed, double period);

// When the last character (what a reader sees as one) of `text` is typed if
// typing starts at `start`, in the rhythm of typingDelays.
double typingEnd(std::string_view text, double start);
// The characters of `text` typed by `time` when typing starts at `start`:
// character k (from 0) shows from start plus the first k + 1 delays on.
std::string typedPrefix(std::string_view text, double time, double start);

// An offset from the centre of a view, in points: x rightwards, y downwards.
struct TourOffset {
    double x = 0;
    double y = 0;
    friend bool operator==(const TourOffset&, const TourOffset&) = default;
};

// The drawn pointer of a scene: how visible it is (0…1), how far it has
// moved from its start to its target (held to 0…1 when placed), and how far
// its click ring has grown (none at 0 or below).
struct TourPointer {
    double visible = 0;
    double travel = 0;
    double click = 0;
    friend bool operator==(const TourPointer&, const TourPointer&) = default;
};

// Where a pointer stands and what its click ring looks like.
struct TourPointerPlacement {
    TourOffset tip;        // the arrow's tip
    double opacity = 0;    // of the arrow (the ring has its own)
    bool ring = false;     // whether the click ring shows
    TourOffset ringCentre; // the target
    double ringSide = 0;   // 12 at the start of a click, 30 at its end
    double ringOpacity = 0;
};

// Places a pointer that moves from `from` to `at` (offsets from the centre
// of the view it acts on), easing in and out; in a right-to-left layout the
// offsets are mirrored, never the arrow itself.
TourPointerPlacement placePointer(const TourPointer& pointer, TourOffset from, TourOffset at,
                                  bool rightToLeft);

// How far the knob of a drawn switch of `height` sits from the switch's
// centre, rightwards: at the leading end when off (on = 0), at the trailing
// end when on (on = 1), mirrored in a right-to-left layout.
double switchKnobOffset(double on, double height, bool rightToLeft);

} // namespace halvenmoor
