#pragma once

// The arithmetic of the animated demonstrations (the onboarding's film, the
// tour's scenes). Each is a pure function of one time in seconds, built from
// clamped ramps, fixed easing curves and a fixed typing rhythm. Any time is a
// valid input, the infinities and NaN too: every function here holds the
// time to a finite range before it turns anything into a whole number.

#include <array>
#include <cstddef>
#include <cstdint>

namespace halvenmoor {

// Every scene has long ended (or not yet begun) this many seconds either side
// of its start, so a time beyond it shows the same frame as the limit itself.
inline constexpr double sceneTimeLimit = 1e9;

// The time held to ±sceneTimeLimit; NaN reads as 0, the first frame.
double clampedSceneTime(double seconds);

// x held to 0…1; NaN reads as 0.
double clamp01(double x);

// The largest whole number not above x, x first held as a scene time.
std::int64_t wholeNumberBelow(double x);

// Whether the whole number of periods in `seconds` (the fraction dropped) is
// even: a blinking caret shows in the even periods. `period` must be > 0.
bool inEvenPeriod(double seconds, double period);

// A timing curve: the cubic Bézier from (0, 0) to (1, 1) with the control
// points (x1, y1) and (x2, y2). At a progress p it gives 0 for p ≤ 0, 1 for
// p ≥ 1, and otherwise the curve's y where its x is p, found by 24 halvings of
// the curve's parameter range (so every platform eases alike, to the bit).
struct TimingCurve {
    double x1;
    double y1;
    double x2;
    double y2;

    double operator()(double progress) const;
};

// The pause before each keystroke of simulated typing, in seconds, taken in
// turn and from the start again after the last (1.30 s in all).
inline constexpr std::array<double, 12> typingDelays{0.09, 0.12, 0.08, 0.14, 0.10, 0.09,
                                                     0.13, 0.11, 0.07, 0.16, 0.09, 0.12};

// When the last of `characters` keystrokes falls if typing starts at `start`:
// start plus the first `characters` delays, summed in order. `start` for none.
double typingEnd(std::size_t characters, double start);

// How many of `characters` keystrokes, typing from `start`, have fallen by
// `time`: keystroke k (from 1) falls at typingEnd(k, start), so the count
// never goes down as time goes on, and reaches `characters` exactly at
// typingEnd(characters, start).
std::size_t keystrokesBy(double time, std::size_t characters, double start);

} // namespace halvenmoor
