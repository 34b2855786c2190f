#include "Halvenmoor/notch/IslandMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Halvenmoor/notch/IslandShapes.h"
#include "HalvenmoorCore/support/Timeline.h"

namespace halvenmoor {

namespace {

// The spring's swing, worked out once for a start: the displacement from
// the target is e^(−decay·t) · (d0 · cos(ω·t) + b · sin(ω·t)).
struct Swing {
    double decay;
    double omega;
    double d0;
    double b;

    Swing(const Spring& spring, double from, double velocity, double to) {
        const double natural = 2 * std::numbers::pi / spring.response;
        decay = spring.dampingFraction * natural;
        omega = natural * std::sqrt(1 - spring.dampingFraction * spring.dampingFraction);
        d0 = from - to;
        b = (velocity + decay * d0) / omega;
    }

    // Bounds every later displacement, times e^(−decay·t).
    double amplitude() const { return std::hypot(d0, b); }
};

// A time as the motion reads it: NaN is the start, the infinities far ends.
double motionTime(double t) {
    return std::max(clampedSceneTime(t), 0.0);
}

// SwiftUI's and CSS's "ease-in-out".
constexpr TimingCurve easeInOut{0.42, 0, 0.58, 1};

// How close each channel of a frame must come to its target for the island
// to be at rest: a tenth of a point for lengths, well under one step of
// 8-bit colour for opacities.
constexpr std::array<double, 5> frameTolerance{0.1, 0.1, 0.1, 0.002, 0.002};
constexpr double presenceTolerance = 0.002;

std::array<double, 5> channelsOf(const IslandFrame& frame) {
    return {frame.width, frame.height, frame.bottomRadius, frame.shadow, frame.opacity};
}

IslandFrame frameOf(const std::array<double, 5>& values) {
    return {values[0], values[1], values[2], values[3], values[4]};
}

} // namespace

double Spring::value(double from, double velocity, double to, double t) const {
    t = motionTime(t);
    const Swing swing(*this, from, velocity, to);
    return to + std::exp(-swing.decay * t) *
                    (swing.d0 * std::cos(swing.omega * t) + swing.b * std::sin(swing.omega * t));
}

double Spring::velocity(double from, double velocity, double to, double t) const {
    t = motionTime(t);
    const Swing swing(*this, from, velocity, to);
    const double c = std::cos(swing.omega * t);
    const double s = std::sin(swing.omega * t);
    return std::exp(-swing.decay * t) * ((swing.b * swing.omega - swing.decay * swing.d0) * c -
                                         (swing.decay * swing.b + swing.d0 * swing.omega) * s);
}

double Spring::settleTime(double from, double velocity, double to, double tolerance) const {
    const Swing swing(*this, from, velocity, to);
    const double amplitude = swing.amplitude();
    if (!(amplitude > tolerance)) {
        return 0;
    }
    return std::log(amplitude / tolerance) / swing.decay;
}

IslandFrame restingFrame(double width, double height, bool compact, bool hidden, double notchHeight) {
    if (hidden) {
        return {};
    }
    return {width, height, compact ? notchHeight / 2.5 : 20, compact ? 0 : 0.4, 1};
}

void IslandMorph::follow(const IslandFrame& frame, double t, bool animate) {
    requested_ = frame;
    IslandFrame wanted = frame;
    if (!animate) {
        target_ = wanted;
        from_ = to_ = channelsOf(wanted);
        velocity_ = {};
        start_ = settle_ = motionTime(t);
        return;
    }
    const IslandFrame now = at(t);
    Values speed{};
    for (std::size_t i = 0; i < channels; ++i) {
        speed[i] = islandSpring.velocity(from_[i], velocity_[i], to_[i], t - start_);
    }
    IslandFrame start = now;
    if (wanted.opacity == 0) {
        // Going hidden: it fades out in the shape it has.
        wanted = target_;
        wanted.opacity = 0;
    } else if (target_.opacity == 0) {
        // Coming out of hidden: in its new shape at once, fading in.
        start = wanted;
        start.opacity = now.opacity;
        speed = {0, 0, 0, 0, speed[4]};
    }
    target_ = wanted;
    from_ = channelsOf(start);
    velocity_ = speed;
    to_ = channelsOf(wanted);
    start_ = motionTime(t);
    double settle = 0;
    for (std::size_t i = 0; i < channels; ++i) {
        settle = std::max(settle, islandSpring.settleTime(from_[i], velocity_[i], to_[i], frameTolerance[i]));
    }
    settle_ = start_ + settle;
}

IslandFrame IslandMorph::at(double t) const {
    if (settledAt(t)) {
        return target_;
    }
    Values values{};
    for (std::size_t i = 0; i < channels; ++i) {
        values[i] = islandSpring.value(from_[i], velocity_[i], to_[i], t - start_);
    }
    IslandFrame frame = frameOf(values);
    // The overshoot of a size is drawn; an opacity past its ends is not.
    frame.shadow = clamp01(frame.shadow);
    frame.opacity = clamp01(frame.opacity);
    return frame;
}

ContentFade::ContentFade(double from, double to, double t)
    : from_(from), to_(to), start_(motionTime(t)),
      settle_(start_ + islandSpring.settleTime(from, 0, to, presenceTolerance)) {}

double ContentFade::presenceAt(double t) const {
    if (settledAt(t)) {
        return to_;
    }
    return islandSpring.value(from_, 0, to_, t - start_);
}

ContentLook ContentFade::lookAt(double t) const {
    const double presence = presenceAt(t);
    return {clamp01(presence), 1 - 0.03 * (1 - presence)};
}

void IslandShake::add(double t) {
    from_ = timesAt(t);
    to_ += 1;
    start_ = motionTime(t);
}

double IslandShake::timesAt(double t) const {
    const double progress = (motionTime(t) - start_) / duration;
    return from_ + (to_ - from_) * easeInOut(progress);
}

double IslandShake::offsetAt(double t) const {
    if (settledAt(t)) {
        return 0;
    }
    return IslandShapes::shakeOffset(timesAt(t));
}

} // namespace halvenmoor
