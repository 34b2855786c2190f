#pragma once

// How the island moves, as pure functions of a time in seconds on one
// monotonic clock: its outline springs from one mode's size to the next, its
// contents fade in and out as the mode changes identity, and a blocked site
// shakes it. The view only reads these at the time it draws; when motion is
// reduced every change is shown at once.

#include <array>

namespace halvenmoor {

// A damped spring. `response` is the period in seconds of its swing were it
// not damped; `dampingFraction` is the share, between 0 and 1 (both left
// out), of the damping that would bring it to rest without overshooting, so
// it overshoots a little and swings back.
struct Spring {
    double response;
    double dampingFraction;

    // Where a value stands `t` seconds after it set off from `from` at
    // `velocity` (units a second) towards `to`: `from` at 0 and before.
    double value(double from, double velocity, double to, double t) const;
    // How fast it then moves, in units a second.
    double velocity(double from, double velocity, double to, double t) const;
    // From when on it stays within `tolerance` of `to`; 0 when it already
    // does at the start.
    double settleTime(double from, double velocity, double to, double tolerance) const;
};

// The one spring of every change of the island's mode.
inline constexpr Spring islandSpring{0.38, 0.82};

// The island's outline as drawn at one moment: its size in points, the
// radius of its bottom corners, the opacity of its shadow and of the whole
// island. All of them move on the island's spring.
struct IslandFrame {
    double width = 0;
    double height = 0;
    double bottomRadius = 0;
    double shadow = 0;
    double opacity = 0;

    friend bool operator==(const IslandFrame&, const IslandFrame&) = default;
};

// The frame a mode's island comes to rest in. A compact island hugs the
// notch: bottom corners of the notch's height ÷ 2.5 and no shadow; an
// expanded one has corners of 20 points and a shadow at 0.4. A hidden island
// is none at all (opacity 0).
IslandFrame restingFrame(double width, double height, bool compact, bool hidden, double notchHeight);

// The island's outline on its way between the frames of its modes.
class IslandMorph {
  public:
    // Follows a new resting frame from `t` on. Animated, it sets off from
    // where it stands then, keeping its speed; an island coming out of hidden
    // takes its new shape at once and fades in, one going hidden keeps its
    // shape and fades out. Not animated (the first frame, reduced motion), it
    // shows the new frame at once.
    void follow(const IslandFrame& frame, double t, bool animate);

    IslandFrame at(double t) const;
    // Whether it has come to rest by `t`: from then on it shows target().
    bool settledAt(double t) const { return !(t < settle_); }
    // Where it goes: the frame last followed, but a hidden island keeps
    // its shape while it fades out.
    const IslandFrame& target() const { return target_; }
    // The frame last followed.
    const IslandFrame& requested() const { return requested_; }

  private:
    static constexpr std::size_t channels = 5;
    using Values = std::array<double, channels>;

    IslandFrame target_;
    IslandFrame requested_;
    Values from_{};
    Values velocity_{};
    Values to_{};
    double start_ = 0;
    double settle_ = 0;
};

// How a content looks while it comes in or goes out: its opacity, and its
// scale about the island's top centre (0.97 when gone, 1 when fully in).
struct ContentLook {
    double opacity = 1;
    double scale = 1;

    friend bool operator==(const ContentLook&, const ContentLook&) = default;
};

// A content's presence in the island, from 0 (gone) to 1 (fully in), on the
// island's spring: a new identity's content comes in from 0, the one it
// replaces goes out from wherever it stood.
class ContentFade {
  public:
    // Fully in, at rest: a content shown without motion.
    ContentFade() = default;
    // Sets off at `t` from `from` towards `to`.
    ContentFade(double from, double to, double t);

    double presenceAt(double t) const;
    ContentLook lookAt(double t) const;
    bool settledAt(double t) const { return !(t < settle_); }
    // Whether it is on its way out.
    bool leaving() const { return to_ == 0; }

  private:
    double from_ = 1;
    double to_ = 1;
    double start_ = 0;
    double settle_ = 0;
};

// The island's shakes: each blocked site adds one, which plays over 0.45 s,
// eased in and out; the island stands aside by IslandShapes::shakeOffset of
// the count so far, which is 0 at rest.
class IslandShake {
  public:
    static constexpr double duration = 0.45;

    // One more shake from `t` on, from wherever the count then stands.
    void add(double t);
    double timesAt(double t) const;
    // How far the island stands aside, in points, rightwards.
    double offsetAt(double t) const;
    bool settledAt(double t) const { return !(t < start_ + duration); }

  private:
    double from_ = 0;
    double to_ = 0;
    double start_ = -duration;
};

} // namespace halvenmoor
